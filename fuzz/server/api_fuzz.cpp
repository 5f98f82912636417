// Fuzzes the API with outside input: request bodies and `where` clauses on every route, as a
// client and as an operator, against a real SQLite store. Every answer must be a 2xx-4xx with a
// JSON body; a 5xx or a crash is a finding.
//
// Input: first byte chooses the route and the caller, then `where` text up to the first newline,
// then the body.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/api.h"
#include "server/api/schema.h"
#include "server/http/http_client.h"
#include "server/store/store.h"

namespace {

// The state shared by all inputs of one process. The token and the two object ids come from rows
// made in Setup, so the routes can address a real session and real objects. Rows written by one
// input stay for the next, so a finding can depend on the inputs before it.
struct Fixture {
  std::unique_ptr<server::Store> store;
  std::unique_ptr<server::Api> api;
  std::string token, entry, code;

  // Hands a request directly to the Api, without a socket, and turns its callback into a return
  // value. The callback refers to the local promise, so this frame has to wait for it: get()
  // blocks until an answer arrives, and a request that is never answered shows up as a hang.
  server::HttpResponse Call(const std::string& method, const std::string& target, const std::string& body, bool master,
                            const std::string& session) {
    server::HttpRequest request;
    request.method = method;
    request.target = target;
    request.body = body;
    request.remoteAddress = "127.0.0.1";
    request.headers = {{"x-parse-application-id", "app"}};
    // Exactly one key goes along, which decides whether the call is made as operator or as client.
    request.headers.emplace_back(master ? "x-parse-master-key" : "x-parse-rest-api-key", master ? "master" : "rest");
    if (!session.empty()) request.headers.emplace_back("x-parse-session-token", session);
    std::promise<server::HttpResponse> answer;
    auto future = answer.get_future();
    api->Handle(std::move(request), [&answer](server::HttpResponse response) { answer.set_value(std::move(response)); });
    return future.get();
  }
};

// Builds the fixture in dependency order: store and schema first, then the Api on top of them,
// then the rows, which are created through the Api itself.
Fixture* Setup() {
  auto* f = new Fixture;
  // The random suffix gives each process its own database, so parallel runs do not share rows.
  auto folder = std::filesystem::temp_directory_path() / ("sushi-api-fuzz-" + server::RandomId(8));
  std::filesystem::create_directories(folder);
  std::string error;
  f->store = server::OpenStore("sqlite:" + (folder / "store.db").string(), {}, &error);
  auto schema = server::Schema::Load(std::string(SUSHI_SOURCE_ASSETS) + "/../server/schema/game.json", {}, &error);
  if (!f->store || !schema) {
    std::fprintf(stderr, "fuzz setup: %s\n", error.c_str());
    std::abort();
  }
  server::ApiOptions options;
  options.appId = "app";
  options.restKey = "rest";
  options.masterKey = "master";
  options.limits.createsPerSecondPerSession = options.limits.createsPerSecondPerAddress = 0;
  options.limits.signUpsPerSecondPerAddress = 0;
  options.requestLogLevel = "trace";
  f->api = std::make_unique<server::Api>(*f->store, std::move(*schema), options);
  auto user = nlohmann::json::parse(f->Call("POST", "/1/users", R"({"authData":{"anonymous":{"id":"fuzz"}}})", false, "").body);
  // Converting a missing field to a string throws, so a sign-up that returned no token ends the
  // run here instead of fuzzing without a session.
  f->token = user["sessionToken"];
  auto entry = nlohmann::json::parse(f->Call("POST", "/1/classes/ContestData", R"({"Speech":"a","NumAnswer":0})", true, "").body);
  f->entry = entry["objectId"];
  // Created under a fixed id because the RankCounter route below addresses exactly this object.
  f->Call("POST", "/1/classes/RankCounter", R"({"objectId":"wp8LkjWabPUyIsB1"})", true, "");
  auto code = nlohmann::json::parse(f->Call("POST", "/1/classes/GiftCode", R"({"Code":"C","Amount":1})", true, "").body);
  f->code = code["objectId"];
  // std::atexit takes a plain function pointer, so the lambda cannot capture and reaches the
  // folder and fixture through statics. The store is closed before its folder is removed.
  static std::filesystem::path made = folder;
  static Fixture* fixture = f;
  std::atexit([] {
    fixture->store->Close();
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* f = Setup();
  if (size == 0) return 0;
  uint8_t selector = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // Without a newline the whole text is the where clause and the body is empty.
  std::size_t newline = rest.find('\n');
  std::string where = newline == std::string::npos ? rest : rest.substr(0, newline);
  std::string body = newline == std::string::npos ? "" : rest.substr(newline + 1);
  bool master = selector & 0x80;
  // Encoding keeps an & or # in the clause from ending the parameter early. The low three bits
  // give a limit of 0 to 7.
  std::string query = "?where=" + server::UrlEncode(where) + "&order=-createdAt&limit=" + std::to_string(selector & 7);
  struct Route {
    const char* method;
    std::string target;
  };
  const Route routes[] = {
      {"POST", "/1/classes/ContestData"},
      {"PUT", "/1/classes/ContestData/" + f->entry},
      {"GET", "/1/classes/ContestData" + query},
      {"GET", "/1/classes/GiftCode" + query},
      {"GET", "/1/classes/VeryFineData" + query},
      {"PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1"},
      {"POST", "/1/users"},
      {"POST", "/1/classes/DiamondData"},
      {"DELETE", "/1/classes/GiftCode/" + f->code},
      {"POST", "/1/classes/" + server::UrlEncode(where)},
      {"GET", "/1/classes/ContestData/" + server::UrlEncode(where)},
      {"POST", "/1/classes/VeryFineData"},
  };
  // The route index uses bits 3 to 7, which include the two caller bits. Selector 0x4A is a client
  // without a session and limit 2; 0x4A >> 3 = 9 picks the POST to a class named by the where
  // text.
  const Route& route = routes[(selector >> 3) % (sizeof routes / sizeof routes[0])];
  server::HttpResponse response = f->Call(route.method, route.target, body, master, (selector & 0x40) ? "" : f->token);
  // Parsing with exceptions off returns a discarded value for bad JSON, so an empty body counts as
  // a finding as well.
  if (response.status < 200 || response.status >= 500 || nlohmann::json::parse(response.body, nullptr, false).is_discarded()) {
    std::fprintf(stderr, "finding: %s %s -> %d %s\n", route.method, route.target.c_str(), response.status, response.body.c_str());
    std::abort();
  }
  return 0;
}
