// sushi-server: the contest backend. Every option can also come from a settings file (--config).
#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/api/api.h"
#include "server/api/schema.h"
#include "server/api/shared_objects.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace {

// Set by the signal handler and polled by main; the handler does nothing else, since very little
// is allowed inside one.
std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

// Prefers XDG_DATA_HOME, then HOME, then the current folder, and treats an empty variable like an
// unset one. With only HOME=/home/u the result is
// "sqlite:/home/u/.local/share/sushi-server/store.db".
std::string DefaultStore() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder = dataHome && *dataHome ? std::filesystem::path(dataHome)
                                 : home && *home        ? std::filesystem::path(home) / ".local" / "share"
                                                        : std::filesystem::path(".");
  return "sqlite:" + (folder / "sushi-server" / "store.db").string();
}

}  // namespace

// Brings the parts up in order of need: options, schema, store, shared objects, HTTP server. Exit
// code 2 means bad settings or an unreadable schema or shop file, 3 a store or bootstrap failure,
// 4 that the server could not start, and 0 an orderly stop; the option parser returns codes of its
// own.
int main(int argc, char** argv) {
  CLI::App app{"sushi-server: the contest backend (Parse-style REST under /1/)"};
  app.set_config("--config", "", "settings file (INI/TOML: one `name = value` line per option below)");
  // Defaults apply only to options added afterwards, so this must stay ahead of them. --bootstrap
  // overrides it below, because there each value counts.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // a later value wins

  std::string listen = "127.0.0.1:1337";
  std::string storeLink = DefaultStore();
  std::string schemaPath = std::string(SUSHI_SOURCE_ASSETS) + "/../server/schema/game.json";
  std::string shopPath;
  std::vector<std::string> bootstrap;
  server::ApiOptions api;
  server::StoreOptions storeOptions;
  server::HttpServerOptions http;
  std::string logLevel = "info";
  // Starts from the server's own default, so the help text shows it, and is copied back into
  // `http` after parsing.
  std::size_t bodyLimit = http.bodyLimit;

  app.add_option("--listen", listen, "address:port to listen on (loopback unless you mean otherwise)")->capture_default_str();
  app.add_option("--store", storeLink, "sqlite:FILE or postgres://user@host:port/db")->capture_default_str();
  app.add_option("--schema", schemaPath, "access rules (JSON)")->capture_default_str();
  // The environment variable is used when the option is not on the command line, and it satisfies
  // "required" as well.
  app.add_option("--app-id", api.appId, "application id clients send as X-Parse-Application-Id")
      ->envname("SUSHI_APP_ID")->required();
  app.add_option("--rest-key", api.restKey, "client key, X-Parse-REST-API-Key")->envname("SUSHI_REST_KEY")->required();
  app.add_option("--master-key", api.masterKey, "operators' key, X-Parse-Master-Key (empty: no operator access)")
      ->envname("SUSHI_MASTER_KEY");
  app.add_option("--shop", shopPath, "shop catalogue: caps a TitleDiamond increment at its dearest diamond price");
  app.add_option("--bootstrap", bootstrap,
                 "create the missing shared objects named by this file at start-up (shot catalogue, build settings, "
                 "or a JSON list of {class, objectId}); may repeat")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--threads", http.threads, "HTTP threads")->capture_default_str();
  app.add_option("--readers", storeOptions.readers, "reading connections")->capture_default_str();
  app.add_option("--writers", storeOptions.writers, "writing connections (PostgreSQL)")->capture_default_str();
  app.add_option("--batch", storeOptions.maxBatch, "most writes in one group commit")->capture_default_str();
  app.add_option("--group-commit-us", storeOptions.groupCommitMicros, "extra wait to gather a group commit (µs)")
      ->capture_default_str();
  app.add_option("--log-limit", storeOptions.logLimitBytes,
                 "SQLite: bytes of write-ahead log after which it starts over (each time the writer pauses)")
      ->capture_default_str();
  app.add_option("--body-limit", bodyLimit, "largest request body in bytes")->capture_default_str();
  app.add_option("--idle-timeout", http.idleTimeoutSeconds, "seconds before an idle connection closes")->capture_default_str();
  app.add_option("--max-string-length", api.limits.maxStringLength, "cap of string fields without their own")
      ->capture_default_str();
  app.add_option("--max-query-limit", api.limits.maxQueryLimit, "operators' cap on a query limit")->capture_default_str();
  app.add_option("--create-rate", api.limits.createsPerSecondPerSession, "creates a second per session (0: off)")
      ->capture_default_str();
  app.add_option("--create-burst", api.limits.createBurstPerSession, "burst of creates per session")->capture_default_str();
  app.add_option("--address-create-rate", api.limits.createsPerSecondPerAddress, "creates a second per address (0: off)")
      ->capture_default_str();
  app.add_option("--address-create-burst", api.limits.createBurstPerAddress, "burst of creates per address")
      ->capture_default_str();
  app.add_option("--signup-rate", api.limits.signUpsPerSecondPerAddress, "anonymous sign-ups a second per address (0: off)")
      ->capture_default_str();
  app.add_option("--signup-burst", api.limits.signUpBurstPerAddress, "burst of sign-ups per address")->capture_default_str();
  app.add_option("--found-seconds", api.limits.foundSeconds, "how long a found gift code may be deleted by its finder")
      ->capture_default_str();
  app.add_option("--log-level", logLevel, "trace, debug, info, warning, error, off")->capture_default_str();
  app.add_option("--request-log-level", api.requestLogLevel, "level of the one line logged per request")
      ->capture_default_str();
  // Leaves main on --help or a bad option, before a file or the store is opened.
  CLI11_PARSE(app, argc, argv);

  // Logs go to stderr, which keeps stdout free for the "listening on" line that ServerProcess
  // reads.
  spdlog::set_default_logger(spdlog::stderr_color_mt("sushi-server"));
  spdlog::set_level(spdlog::level::from_str(logLevel == "warning" ? "warn" : logLevel));
  if (api.requestLogLevel == "warning") api.requestLogLevel = "warn";
  http.bodyLimit = bodyLimit;

  std::size_t colon = listen.rfind(':');
  if (colon == std::string::npos) {
    spdlog::error("--listen wants address:port, got {}", listen);
    return 2;
  }
  http.address = listen.substr(0, colon);
  // Port 0 asks the system for a free port, which is why the line printed below uses
  // httpServer.Port() and not this value.
  http.port = static_cast<uint16_t>(std::atoi(listen.c_str() + colon + 1));

  std::string error;
  std::map<std::string, double> constants;
  // Must come before the schema is loaded, since the price goes in as a constant that
  // "$dearestDiamondPrice" can refer to. Without --shop a constant of that name in the schema file
  // stays in force.
  if (!shopPath.empty()) {
    auto dearest = server::DearestDiamondPrice(shopPath, &error);
    if (!dearest) {
      spdlog::error("{}", error);
      return 2;
    }
    constants["dearestDiamondPrice"] = *dearest;
  }
  auto schema = server::Schema::Load(schemaPath, constants, &error);
  if (!schema) {
    spdlog::error("{}", error);
    return 2;
  }
  // rfind at position 0 tests for the prefix, and substr(7) drops it. SQLite creates a missing
  // file but not its folders, so they are made here: "sqlite:/tmp/a/store.db" needs /tmp/a, while
  // a bare "store.db" needs none.
  if (storeLink.rfind("sqlite:", 0) == 0) {
    std::filesystem::path file = storeLink.substr(7);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  }
  auto store = server::OpenStore(storeLink, storeOptions, &error);
  if (!store) {
    spdlog::error("{}", error);
    return 3;
  }
  // Done before the server listens, so that the first request already finds the shared objects. A
  // file that can't be read and a store failure both become -1 and take the same way out.
  for (const auto& path : bootstrap) {
    auto objects = server::LoadSharedObjects(path, &error);
    int created = objects ? server::EnsureSharedObjects(*store, *objects, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                              std::chrono::system_clock::now().time_since_epoch())
                                                                              .count(),
                                                        &error)
                          : -1;
    if (created < 0) {
      spdlog::error("bootstrap {}: {}", path, error);
      return 3;
    }
    spdlog::info("bootstrap {}: {} shared objects created", path, created);
  }

  // Declared after the store and before the server, because locals are destroyed in reverse order:
  // the server goes first, then the handler it calls by reference, then the store. The schema is
  // moved in and must not be used afterwards.
  server::Api handler(*store, std::move(*schema), api);
  server::HttpServer httpServer(http, [&handler](server::HttpRequest&& request, server::HttpResponder respond) {
    handler.Handle(std::move(request), std::move(respond));
  });
  if (!httpServer.Start(&error)) {
    spdlog::error("{}", error);
    return 4;
  }
  // Installed before the line below is printed, so a parent that sends SIGTERM as soon as it reads
  // that line gets an orderly stop.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The line the tests and tools wait for: the bound port.
  std::printf("listening on %s:%u\n", http.address.c_str(), httpServer.Port());
  // Output to a pipe is buffered in full, so without the flush the line would stay in memory and
  // ServerProcess::Start would keep waiting for it.
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The server stops before the store closes, so that requests don't arrive at a closed store. The
  // loop above notices a signal within about 100 ms.
  httpServer.Stop();
  store->Close();
  spdlog::info("stopped");
  return 0;
}
