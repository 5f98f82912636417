// sushi-admin: gift codes and shared counters of the contest backend (master key).
#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/admin/admin.h"

// Turns the command line into an AdminTarget plus a word list and returns RunAdmin's exit code.
// The verb and its arguments are not checked here.
int main(int argc, char** argv) {
  CLI::App app{"sushi-admin: operators' tool for the contest backend"};
  tools::AdminTarget target;
  std::string server = "127.0.0.1:1337";
  std::vector<std::string> command;
  app.add_option("--server", server, "backend address host:port (IPv4)")->capture_default_str();
  app.add_option("--app-id", target.appId, "application id")->envname("SUSHI_APP_ID")->required();
  app.add_option("--master-key", target.masterKey, "master key (better from $SUSHI_MASTER_KEY)")
      ->envname("SUSHI_MASTER_KEY")->required();
  // A positional vector takes the verb and the words after it, in order.
  app.add_option("command", command,
                 "gift-create CODE AMOUNT | gift-list | counters-create FILE... | counters-show FILE...\n"
                 "FILE: assets/data/shots.json (UsingCounter, TitleDiamond[_Dev] per genre), assets/settings.json "
                 "(RankCounter[_Dev]) or a JSON list of {\"class\", \"objectId\"}")
      ->required();
  // The macro returns from main itself for --help or a parse error, so the code below sees
  // complete options.
  CLI11_PARSE(app, argc, argv);
  std::size_t colon = server.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << "--server wants host:port\n";
    return 2;
  }
  target.host = server.substr(0, colon);
  target.port = std::atoi(server.c_str() + colon + 1);
  return tools::RunAdmin(target, command, std::cout, std::cerr);
}
