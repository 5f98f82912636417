// The operators' tool against a live backend: gift codes and the shared counters of the catalogue.
#include <sstream>

#include "tests/server/test_backend.h"
#include "tools/admin/admin.h"

namespace server::test {
namespace {

TEST(AdminTest, GiftCodesAndSharedCountersFromTheCatalogue) {
  TestBackend backend("sqlite");
  tools::AdminTarget target{"127.0.0.1", backend.Port(), kAppId, kMasterKey};
  // Runs one command and returns its exit code. Standard output and errors are joined in out,
  // which is replaced on each call, so a failed check prints what the tool said in that run.
  auto run = [&](std::vector<std::string> command, std::string* out) {
    std::ostringstream o, e;
    int code = tools::RunAdmin(target, command, o, e);
    *out = o.str() + e.str();
    return code;
  };
  std::string out;
  EXPECT_EQ(run({"gift-create", "HARU2026", "30"}, &out), 0) << out;
  EXPECT_EQ(run({"gift-list"}, &out), 0) << out;
  EXPECT_NE(out.find("\tHARU2026\t30\t"), std::string::npos) << out;
  // A negative amount gives exit code 2, unlike the 1 below for a request the server refuses.
  EXPECT_EQ(run({"gift-create", "X", "-1"}, &out), 2);

  std::string shots = std::string(SUSHI_SOURCE_ASSETS) + "/data/shots.json";
  std::string settings = std::string(SUSHI_SOURCE_ASSETS) + "/settings.json";
  EXPECT_EQ(run({"counters-create", shots, settings}, &out), 0) << out;
  EXPECT_NE(out.find("created RankCounter/wp8LkjWabPUyIsB1"), std::string::npos) << out;
  EXPECT_NE(out.find("created UsingCounter/"), std::string::npos) << out;
  // Creating the counters again is not an error: existing ones are reported and left, and the exit
  // code stays 0.
  EXPECT_EQ(run({"counters-create", settings}, &out), 0) << out;  // a second run finds them
  EXPECT_NE(out.find("exists  RankCounter/wp8LkjWabPUyIsB1"), std::string::npos) << out;

  Rest rest(backend.Port());
  std::string token = rest.SignUp();
  // A player's session, not the master key, makes this change. The new counter has no Rank0 yet,
  // so the increment starts from zero and shows as 1.
  ASSERT_EQ(rest.Call("PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", {{"Rank0", {{"__op", "Increment"}, {"amount", 1}}}}, token).status, 200);
  EXPECT_EQ(run({"counters-show", settings}, &out), 0) << out;
  EXPECT_NE(out.find("RankCounter/wp8LkjWabPUyIsB1 Rank0=1"), std::string::npos) << out;

  // run is bound to target, so the wrong key goes into a copy and the tool is called directly.
  tools::AdminTarget wrong = target;
  wrong.masterKey = "nope";
  std::ostringstream o, e;
  EXPECT_EQ(tools::RunAdmin(wrong, {"gift-list"}, o, e), 1);
  EXPECT_NE(e.str().find("unauthorized"), std::string::npos) << e.str();
}

}  // namespace
}  // namespace server::test
