/*
 * Brings up the server stack inside the test process: a fresh SQLite folder or PostgreSQL
 * database, a store opened on it, the API over that store and an HTTP server passing requests to
 * the API. The data's location belongs to a separate object that outlives each opened store, so a
 * restart finds the same data. A location that could not be set up records a test failure and
 * keeps an empty link, which yields a null store and then an exception at startup.
 */
#include "tests/server/test_backend.h"

#include <libpq-fe.h>

#include <filesystem>
#include <fstream>

#include "server/api/schema.h"

namespace server::test {

namespace {

std::string SchemaPath() { return std::string(SUSHI_SOURCE_ASSETS) + "/../server/schema/game.json"; }

// Only a statement that returns no rows counts as success: a SELECT would end in another status
// and be reported as a failure.
bool AdminExec(const std::string& link, const std::string& sql) {
  PGconn* conn = PQconnectdb(link.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(conn, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
    PQclear(r);
  } else {
    ADD_FAILURE() << "cannot reach PostgreSQL at " << link << ": " << PQerrorMessage(conn);
  }
  PQfinish(conn);
  return ok;
}

}  // namespace

// Returns the rest of the first matching line exactly as written, or an empty string when the file
// cannot be opened or has no such line.
std::string LinkInStateFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "export SUSHI_TEST_POSTGRES=";
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

// A variable that is set but empty counts as unset, so the state file is read then too.
std::string PostgresAdminLink() {
  if (const char* env = std::getenv("SUSHI_TEST_POSTGRES"); env && *env) return env;
  return LinkInStateFile(std::string(SUSHI_BUILD_ASSETS) + "/../test-postgres.env");
}

TestStore::TestStore(const std::string& kind) : kind_(kind) {
  std::string unique = RandomId(12);
  if (kind == "sqlite") {
    folder_ = (std::filesystem::temp_directory_path() / ("sushi-server-test-" + unique)).string();
    std::filesystem::create_directories(folder_);
    link_ = "sqlite:" + folder_ + "/store.db";
    return;
  }
  std::string admin = PostgresAdminLink();
  // Never pass silently without PostgreSQL: the fixture or the CI script provides it.
  if (admin.empty()) {
    ADD_FAILURE() << "no PostgreSQL for the tests: set SUSHI_TEST_POSTGRES or run the server_postgres fixture";
    return;
  }
  database_ = "t_" + unique;
  // PostgreSQL folds unquoted names to lower case in CREATE DATABASE but takes the name in a link
  // literally, so both must already be lower case.
  std::transform(database_.begin(), database_.end(), database_.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!AdminExec(admin, "CREATE DATABASE " + database_)) return;
  // Swaps the database name after the last slash: a link ending in "/postgres" ends in "/t_ab12"
  // instead.
  link_ = admin.substr(0, admin.rfind('/') + 1) + database_;
}

TestStore::~TestStore() {
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
  // The name is set even if creation failed, hence IF EXISTS; FORCE ends sessions that would
  // otherwise block the drop.
  if (!database_.empty()) AdminExec(PostgresAdminLink(), "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
}

std::unique_ptr<Store> TestStore::Open(const StoreOptions& options) {
  if (link_.empty()) return nullptr;
  std::string error;
  auto store = OpenStore(link_, options, &error);
  EXPECT_TRUE(store) << error;
  return store;
}

ApiLimits TestBackend::NoLimits() {
  ApiLimits limits;
  limits.createsPerSecondPerSession = 0;
  limits.createsPerSecondPerAddress = 0;
  limits.signUpsPerSecondPerAddress = 0;
  return limits;
}

TestBackend::TestBackend(const std::string& kind, ApiLimits limits, std::function<int64_t()> clock)
    : kind_(kind), limits_(limits), clock_(std::move(clock)), location_(kind) {
  Start();
}

// The null checks matter after a Restart whose Start threw, which can leave these pointers empty.
TestBackend::~TestBackend() {
  if (http_) http_->Stop();
  if (store_) store_->Close();
  http_.reset();
  api_.reset();
  store_.reset();
}

void TestBackend::Start() {
  store_ = location_.Open();
  if (!store_) throw std::runtime_error("no store");
  std::string error;
  auto schema = Schema::Load(SchemaPath(), {}, &error);
  if (!schema) throw std::runtime_error(error);
  ApiOptions options;
  options.appId = kAppId;
  options.restKey = kRestKey;
  options.masterKey = kMasterKey;
  options.limits = limits_;
  options.requestLogLevel = "debug";
  options.clock = clock_;
  api_ = std::make_unique<Api>(*store_, std::move(*schema), options);
  // The handler reads api_ on each request, so api_ must be in place before the server starts and
  // until it stops.
  http_ = std::make_unique<HttpServer>(HttpServerOptions{}, [this](HttpRequest&& request, HttpResponder respond) {
    api_->Handle(std::move(request), std::move(respond));
  });
  if (!http_->Start(&error)) throw std::runtime_error(error);
}

void TestBackend::Restart() {
  http_->Stop();
  store_->Close();
  http_.reset();
  api_.reset();
  store_.reset();
  Start();
}

Reply Rest::Call(const std::string& method, const std::string& target, const nlohmann::json& body,
                 const std::string& token, bool master) {
  std::vector<std::pair<std::string, std::string>> headers{{"X-Parse-Application-Id", kAppId}};
  if (master) {
    headers.emplace_back("X-Parse-Master-Key", kMasterKey);
  } else {
    headers.emplace_back("X-Parse-REST-API-Key", kRestKey);
  }
  if (!token.empty()) headers.emplace_back("X-Parse-Session-Token", token);
  // A null body is sent as empty text, not as the JSON word "null".
  HttpResponse response = client_.Send(method, target, body.is_null() ? "" : body.dump(), headers);
  // With exceptions off, a reply that is not JSON gives a discarded value; its text stays readable
  // beside it.
  Reply reply{response.status, nlohmann::json::parse(response.body, nullptr, false), response.body};
  return reply;
}

std::string Rest::SignUp(const std::string& anonymousId) {
  std::string id = anonymousId.empty() ? RandomId(24) : anonymousId;
  Reply reply = Call("POST", "/1/users", {{"authData", {{"anonymous", {{"id", id}}}}}});
  EXPECT_TRUE(reply.status == 201 || reply.status == 200) << reply.text;
  return reply.body.value("sessionToken", "");
}

Reply Rest::Raw(const std::string& bytes) {
  HttpResponse response = client_.SendRaw(bytes);
  return {response.status, nlohmann::json::parse(response.body, nullptr, false), response.body};
}

std::string Where(const nlohmann::json& where) { return "where=" + UrlEncode(where.dump()); }

}  // namespace server::test
