// Kills a process that keeps saving at random moments; every following load must succeed and hold
// the last acknowledged state or the one being written when the kill came, never anything else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "tests/game/state/state_fixture.h"

namespace {

// Starts the writer program again and again on one folder, kills it and loads what it left behind.
// Spawn returns the child's pid with the read end of its stdout, over which the "ready" and
// "saved" lines arrive. The number in acknowledged carries the last known coin count from round to
// round. Within a round the order matters: kill, wait for the child to end, drain the pipe, and
// only then load and compare.
struct Writer {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Writer Spawn(const std::string& program, const std::string& folder) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, ::fdopen(fds[0], "r")};
}

}  // namespace

TEST_F(StateTest, KillsDuringSavesNeverLoseMoreThanTheSaveInFlight) {
  const char* program = std::getenv("SUSHI_CRASH_WRITER");
  ASSERT_NE(program, nullptr);
  save.InitializeAndSave();
  int acknowledged = save.data.coinNum;
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> delay_us(0, 12000);
  int kills = 0, progressed = 0;
  for (int round = 0; round < 220; ++round) {
    Writer writer = Spawn(program, folder.string());
    ASSERT_NE(writer.out, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, writer.out), nullptr) << "writer did not start";
    int ready = -1;
    ASSERT_EQ(std::sscanf(line, "ready %d", &ready), 1) << line;
    ASSERT_TRUE(ready == acknowledged || ready == acknowledged + 1) << ready << " after " << acknowledged;
    acknowledged = ready;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(writer.pid, SIGKILL);
    int status = 0;
    ::waitpid(writer.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself: " << status;
    ++kills;
    // The pipe still holds what the child printed before it died, so acknowledged is final only
    // after this loop. It ends because Spawn closed the parent's write end; otherwise fgets would
    // wait for ever.
    while (std::fgets(line, sizeof line, writer.out)) {
      int saved = 0;
      if (std::sscanf(line, "saved %d", &saved) == 1) {
        EXPECT_EQ(saved, acknowledged + 1);
        acknowledged = saved;
      }
    }
    std::fclose(writer.out);

    SaveData loaded;
    Attach(loaded, folder);
    ASSERT_EQ(loaded.Load(false), SaveManager::SUCCESS) << "round " << round;
    int value = loaded.data.coinNum;
    // One more is allowed because the kill can land after a save reached the disk but before its
    // line was printed: after "saved 41" the folder may hold 41 or 42.
    ASSERT_TRUE(value == acknowledged || value == acknowledged + 1)
        << "round " << round << ": loaded " << value << ", acknowledged " << acknowledged;
    // The writer derives the name's length from the coins, so a mixture of two saves would show:
    // 100 coins give 100 % 97 = 3, and 3 * 7 = 21 characters.
    EXPECT_EQ(loaded.data.playerName.size(), static_cast<size_t>(value % 97) * 7);
    progressed += value > ready;
    acknowledged = value;
  }
  EXPECT_GE(kills, 200);
  // Most kills land after some saves went through, so the copies really were being replaced.
  EXPECT_GT(progressed, 100);
}
