// The operators' tool: gift codes and the shared counter objects, through the backend's REST API
// with the master key.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tools {

struct AdminTarget {
  std::string host = "127.0.0.1";
  int port = 1337;
  std::string appId;
  std::string masterKey;
};

// Runs one command ("gift-create CODE AMOUNT", "gift-list", "counters-create FILE...",
// "counters-show FILE..."); prints to out, errors to err; returns the process exit code.
int RunAdmin(const AdminTarget& target, const std::vector<std::string>& command, std::ostream& out, std::ostream& err);

}  // namespace tools
