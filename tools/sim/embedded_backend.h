#pragma once
// The local contest of a game started without a backend address: the contest backend inside this
// process on a loopback port with its SQLite store in the player's data folder, and a few simulated
// players (a child process, ended with the game) that seed an empty pool and judge the player's
// captions. The build settings in use are pointed at the local backend. With an address set,
// nothing runs.
#include <memory>
#include <string>
#include <sys/types.h>

namespace tools {

class EmbeddedBackend {
 public:
  struct Options {
    std::string dataDir;     // holds contest.db and the children's logs
    std::string programDir;  // where sushi-server and sushi-sim are; "" = next to this program
    int players = 3;         // 0: the backend alone
    int seed = 200;          // captions an empty pool is filled up to
    double judgeEverySeconds = 4;
    double writeEverySeconds = 120;
  };

  EmbeddedBackend();
  ~EmbeddedBackend();
  EmbeddedBackend(const EmbeddedBackend&) = delete;
  EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

  // False only when the local backend was needed and did not start (logged).
  bool StartIfNeeded(const Options& options);
  bool Running() const { return m_server != nullptr; }
  // "http://127.0.0.1:<port>/1" while running.
  const std::string& Address() const { return m_address; }
  pid_t PlayersPid() const { return m_players; }
  // Ends the players, then the backend (which finishes its queued writes), and gives the settings
  // in use back their empty address.
  void Stop();

 private:
  struct LocalServer;
  std::unique_ptr<LocalServer> m_server;
  pid_t m_players = -1;
  std::string m_address;
  bool m_settingsChanged = false;
};

}  // namespace tools
