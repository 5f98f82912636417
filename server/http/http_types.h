// Plain request and response values passed between the HTTP layer and the API; no Beast here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
  std::string method;   // "GET", "POST", ...
  std::string target;   // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string remoteAddress;

  // The value of a header (name in lower case), or "" when absent.
  std::string_view Header(std::string_view lowerName) const {
    for (const auto& [name, value] : headers) {
      if (name == lowerName) return value;
    }
    return {};
  }
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
};

}  // namespace server
