// The REST API on both stores: the core operations, the access rules, and the once-only rules
// under concurrency.
#include <atomic>
#include <thread>

#include "server/store/sql_text.h"
#include "tests/server/test_backend.h"

namespace server::test {
namespace {

using json = nlohmann::json;

// Builds a complete entry that a client may create. The counters it lists are 0, because a client
// that sends one already set is refused. Tests pass different texts to tell their entries apart.
json Caption(const std::string& speech) {
  return {{"Guid", "guid-1"}, {"ThemeWord", "月曜日"}, {"Speech", speech}, {"ShotGenre", "samurai"},
          {"ShotName", "samurai_01"}, {"Grade", 3}, {"PlayerLevel", 2}, {"FontSize", 28}, {"IsBold", false},
          {"ZuraIndex", 0}, {"PlayerName", "見習い 名無し"}, {"NumWin1", 0}, {"NumWin2", 0}, {"NumWin3", 0},
          {"NumWin4", 0}, {"NumLose1", 0}, {"NumAnswer", 0}, {"BuildVersion", 10520}, {"IsPreferedBuild", false}};
}

// A relative change in Parse's notation. The server does the adding, so clients can count at the
// same time without reading the value first.
json Inc(int amount) { return {{"__op", "Increment"}, {"amount", amount}}; }

// The parameter names the store behind the server. Each test runs once per store and has to give
// the same answers on both.
class ApiTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ApiTest, CreateFetchChangeDeleteAndNotFound) {
  TestBackend backend(GetParam());
  Rest rest(backend.Port());
  std::string token = rest.SignUp();

  Reply created = rest.Call("POST", "/1/classes/ContestData", Caption("寿司が逃げた"), token);
  ASSERT_EQ(created.status, 201) << created.text;
  std::string id = created.body["objectId"];
  EXPECT_EQ(id.size(), 10u);
  int64_t millis;
  EXPECT_TRUE(ParseIsoDate(created.body["createdAt"].get<std::string>(), &millis));

  Reply fetched = rest.Get("/1/classes/ContestData/" + id, token);
  ASSERT_EQ(fetched.status, 200) << fetched.text;
  EXPECT_EQ(fetched.body["Speech"], "寿司が逃げた");
  EXPECT_EQ(fetched.body["FontSize"], 28);
  EXPECT_EQ(fetched.body["IsBold"], false);
  EXPECT_EQ(fetched.body["createdAt"], created.body["createdAt"]);
  EXPECT_TRUE(fetched.body.contains("updatedAt"));

  // A verdict from another install: increments and an append, in one change.
  Rest judge(backend.Port());
  // A second install is needed because the author of an entry may not judge it.
  std::string judgeToken = judge.SignUp();
  Reply verdict = judge.Call("PUT", "/1/classes/ContestData/" + id,
                             {{"NumAnswer", Inc(1)}, {"NumWin2", Inc(1)},
                              {"ZuraArray", {{"__op", "Add"}, {"objects", {7}}}}},
                             judgeToken);
  ASSERT_EQ(verdict.status, 200) << verdict.text;
  EXPECT_TRUE(verdict.body.contains("updatedAt"));
  Reply tally = rest.Get("/1/classes/ContestData/" + id, token);
  // Both counters started at 0 in the caption. ZuraArray was not in it at all, so the append had
  // to create the array.
  EXPECT_EQ(tally.body["NumAnswer"], 1);
  EXPECT_EQ(tally.body["NumWin2"], 1);
  EXPECT_EQ(tally.body["ZuraArray"], json::array({7}));
  EXPECT_EQ(tally.body["Speech"], "寿司が逃げた");

  // Operators change plain fields and delete.
  Reply set = rest.Call("PUT", "/1/classes/ContestData/" + id, {{"Speech", "直した"}}, "", true);
  ASSERT_EQ(set.status, 200) << set.text;
  EXPECT_EQ(rest.Get("/1/classes/ContestData/" + id, token).body["Speech"], "直した");
  EXPECT_EQ(rest.Call("DELETE", "/1/classes/ContestData/" + id, nullptr, "", true).status, 200);

  // These requests carry the operator's rights, so the 404 comes from the missing object and not
  // from an access rule. Reading, changing and deleting answer alike.
  for (const auto& [method, body] : std::vector<std::pair<std::string, json>>{
           {"GET", nullptr}, {"PUT", {{"Speech", "x"}}}, {"DELETE", nullptr}}) {
    Reply gone = rest.Call(method, "/1/classes/ContestData/" + id, body, "", true);
    EXPECT_EQ(gone.status, 404) << method;
    EXPECT_EQ(gone.body["code"], 101) << method;
  }
  // An id that never existed answers just like a deleted one, with status 404 and code 101.
  Reply never = rest.Get("/1/classes/ContestData/NoSuchId00", token);
  EXPECT_EQ(never.status, 404);
  EXPECT_EQ(never.body["code"], 101);
}

TEST_P(ApiTest, QueriesFilterOrderAndLimit) {
  int64_t now = 1767225600000;  // a fixed clock: equal createdAt values fall back to objectId
  // The server reads its time through the reference, so changing now in the test moves the
  // server's clock. now is declared first because it has to outlive the backend.
  TestBackend backend(GetParam(), TestBackend::NoLimits(), [&now] { return now; });
  Rest rest(backend.Port());
  std::string token = rest.SignUp();
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    // Entries 0 to 2 share one creation time, and entries 3 to 5 share another one second later.
    if (i == 3) now += 1000;
    Reply r = rest.Call("POST", "/1/classes/ContestData", Caption("c" + std::to_string(i)), token);
    ASSERT_EQ(r.status, 201) << r.text;
    ids.push_back(r.body["objectId"]);
  }
  std::vector<std::string> older(ids.begin(), ids.begin() + 3), newer(ids.begin() + 3, ids.end());
  // Sorting through reverse iterators gives descending order. With -createdAt, entries of equal
  // time come back by descending objectId, so each group is prepared that way.
  std::sort(older.rbegin(), older.rend());
  std::sort(newer.rbegin(), newer.rend());

  auto idsOf = [](const Reply& r) {
    std::vector<std::string> out;
    for (const auto& o : r.body["results"]) out.push_back(o["objectId"]);
    return out;
  };
  Reply newest = rest.Get("/1/classes/ContestData?order=-createdAt&limit=4", token);
  ASSERT_EQ(newest.status, 200) << newest.text;
  // A limit of 4 cuts inside the older group, so the result is right only if ties are ordered
  // before the limit is applied.
  EXPECT_EQ(idsOf(newest), (std::vector<std::string>{newer[0], newer[1], newer[2], older[0]}));

  // This is exactly the creation time of the newer three. $lt is strict, so they drop out and only
  // the older group is left.
  std::string before = FormatIsoDate(now);
  Reply earlier = rest.Get("/1/classes/ContestData?order=-createdAt&limit=30&" +
                               Where({{"createdAt", {{"$lt", {{"__type", "Date"}, {"iso", before}}}}}}),
                           token);
  ASSERT_EQ(earlier.status, 200) << earlier.text;
  EXPECT_EQ(idsOf(earlier), older);
  // One millisecond earlier, the same time lets the newer three through $gt. This also shows that
  // times are compared to the millisecond.
  Reply later = rest.Get("/1/classes/ContestData?" + Where({{"createdAt", {{"$gt", {{"__type", "Date"}, {"iso", FormatIsoDate(now - 1)}}}}}}), token);
  EXPECT_EQ(later.body["results"].size(), 3u);

  // Operators query numbers and strings with equality, $lt and $gt.
  for (int score : {10, 30, 20}) {
    // The scores are created as 10, 30, 20, in neither rising nor falling order, so a sorted
    // result cannot come from the order of insertion.
    json fine = Caption("f" + std::to_string(score));
    fine.erase("NumAnswer");
    fine["Score"] = score;
    fine["DateInt"] = 700;
    ASSERT_EQ(rest.Call("POST", "/1/classes/VeryFineData", fine, token).status, 201);
  }
  // An empty order leaves the parameter out of the request, which is enough where a single row
  // matches.
  struct Case {
    json where;
    std::string order;
    std::vector<int> scores;
  };
  // Bounds are exclusive: above 10 and below 30 leaves just 20. Text compares character by
  // character, so "f10" and "f20" come before "f3" while "f30", which is longer, does not.
  for (const auto& c : std::vector<Case>{{{{"Score", {{"$gt", 10}}}}, "-Score", {30, 20}},
                                         {{{"Score", {{"$lt", 30}, {"$gt", 10}}}}, "Score", {20}},
                                         {{{"Speech", {{"$lt", "f3"}}}}, "Speech", {10, 20}},
                                         {{{"Speech", "f30"}}, "", {30}},
                                         {{{"DateInt", 700}}, "-Score", {30, 20, 10}}}) {
    std::string target = "/1/classes/VeryFineData?" + Where(c.where) + (c.order.empty() ? "" : "&order=" + c.order);
    Reply r = rest.Call("GET", target, nullptr, "", true);
    ASSERT_EQ(r.status, 200) << r.text;
    std::vector<int> scores;
    for (const auto& o : r.body["results"]) scores.push_back(o["Score"]);
    EXPECT_EQ(scores, c.scores) << c.where.dump();
  }
  // A client may run this equality query too. Three rows match and the limit returns two.
  Reply client = rest.Get("/1/classes/VeryFineData?order=-Score&limit=2&" + Where({{"DateInt", 700}}), token);
  ASSERT_EQ(client.status, 200) << client.text;
  EXPECT_EQ(client.body["results"].size(), 2u);
}

// Requests that break a rule: each gets its Parse error and changes nothing.
TEST_P(ApiTest, AccessRulesRefuseAndChangeNothing) {
  TestBackend backend(GetParam());
  Rest rest(backend.Port());
  // Three installs with different standing: author owns the entry and the wallet, judge spends its
  // one verdict during the set-up, and other has done nothing yet.
  std::string author = rest.SignUp();
  std::string judge = rest.SignUp();
  std::string other = rest.SignUp();
  std::string entry = rest.Call("POST", "/1/classes/ContestData", Caption("original"), author).body["objectId"];
  std::string wallet =
      rest.Call("POST", "/1/classes/DiamondData", {{"Guid", "g-a"}, {"PaidDiamond", 3}, {"PaidCoin", 0}, {"Version", "A1.5.20"}},
                author)
          .body["objectId"];
  for (const auto& [cls, id] : std::vector<std::pair<std::string, std::string>>{
           {"RankCounter", "wp8LkjWabPUyIsB1"}, {"TitleDiamond", "A2nkKeL94i"}, {"UsingCounter", "JnkU6Bgkdf"}}) {
    // The operator creates these counters under fixed ids that clients address directly. They
    // start without any rank or month fields.
    ASSERT_EQ(rest.Call("POST", "/1/classes/" + cls, {{"objectId", id}}, "", true).status, 201);
  }
  ASSERT_EQ(rest.Call("POST", "/1/classes/GiftCode", {{"Code", "FREE10"}, {"Amount", 10}}, "", true).status, 201);
  // The one accepted verdict. It makes a second one from judge illegal, and it is why NumAnswer
  // and NumLose1 must still be 1 after all the refusals.
  ASSERT_EQ(rest.Call("PUT", "/1/classes/ContestData/" + entry, {{"NumAnswer", Inc(1)}, {"NumLose1", Inc(1)}}, judge).status, 200);

  // status is the HTTP status, and code is the Parse error number expected in the body. An empty
  // token means the request carries no session.
  struct Case {
    const char* what;
    std::string method, target;
    json body;
    std::string token;
    int status, code;
  };
  // Each of these bodies is a valid caption with one thing wrong, so the refusal can have no other
  // cause.
  json counterSet = Caption("x");
  counterSet["NumWin4"] = 5;
  json undeclared = Caption("x");
  undeclared["Secret"] = 1;
  json tooLong = Caption(std::string(101, 'a'));
  std::string e = "/1/classes/ContestData/" + entry;
  // Breaking an access rule gives 403 with code 119, and a request that is wrong in itself gives
  // 400 with a code for its kind. Another player's wallet answers 404 with code 101, as if it did
  // not exist, so the reply does not reveal that the id is in use.
  std::vector<Case> cases{
      {"a caption with a counter set", "POST", "/1/classes/ContestData", counterSet, author, 403, 119},
      {"an undeclared field", "POST", "/1/classes/ContestData", undeclared, author, 400, 105},
      {"an undeclared class", "POST", "/1/classes/Secrets", {{"a", 1}}, author, 400, 103},
      {"a caption too long", "POST", "/1/classes/ContestData", tooLong, author, 400, 142},
      {"a wrong type", "POST", "/1/classes/ContestData", json{{"FontSize", "big"}}, author, 400, 111},
      {"changing the text", "PUT", e, {{"Speech", "rewritten"}}, judge, 403, 119},
      {"changing the author", "PUT", e, {{"PlayerName", "me"}}, author, 403, 119},
      {"setting a counter", "PUT", e, {{"NumWin4", 100}}, other, 403, 119},
      {"a second verdict of one install", "PUT", e, {{"NumAnswer", Inc(1)}, {"NumWin2", Inc(1)}}, judge, 403, 119},
      {"a verdict on one's own entry", "PUT", e, {{"NumAnswer", Inc(1)}, {"NumWin2", Inc(1)}}, author, 403, 119},
      {"a verdict by two", "PUT", e, {{"NumAnswer", Inc(2)}, {"NumWin4", Inc(2)}}, other, 403, 119},
      {"a verdict of two ratings", "PUT", e, {{"NumAnswer", Inc(1)}, {"NumWin3", Inc(1)}, {"NumWin4", Inc(1)}}, other, 403, 119},
      {"a rating without NumAnswer", "PUT", e, {{"NumWin4", Inc(1)}}, other, 403, 119},
      {"counting NumWin1", "PUT", e, {{"NumAnswer", Inc(1)}, {"NumWin1", Inc(1)}}, other, 403, 119},
      {"deleting an entry", "DELETE", e, nullptr, author, 403, 119},
      {"a rank by two", "PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", {{"Rank3", Inc(2)}}, other, 403, 119},
      {"a rank by zero", "PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", {{"Rank3", Inc(0)}}, other, 403, 119},
      {"a rank field outside the pattern", "PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", {{"RankX", Inc(1)}}, other, 400, 105},
      {"diamonds above the dearest price", "PUT", "/1/classes/TitleDiamond/A2nkKeL94i", {{"202601", Inc(101)}}, other, 403, 119},
      {"negative diamonds", "PUT", "/1/classes/TitleDiamond/A2nkKeL94i", {{"202601", Inc(-5)}}, other, 403, 119},
      {"a usage counter by two", "PUT", "/1/classes/UsingCounter/JnkU6Bgkdf", {{"202601", Inc(2)}}, other, 403, 119},
      {"listing gift codes", "GET", "/1/classes/GiftCode", nullptr, other, 403, 119},
      {"gift codes by $gt", "GET", "/1/classes/GiftCode?" + Where({{"Code", {{"$gt", ""}}}}), nullptr, other, 403, 119},
      {"gift codes, limit 2", "GET", "/1/classes/GiftCode?limit=2&" + Where({{"Code", "FREE10"}}), nullptr, other, 400, 102},
      {"creating a gift code", "POST", "/1/classes/GiftCode", {{"Code", "MINE"}, {"Amount", 1000}}, other, 403, 119},
      {"reading another's wallet", "GET", "/1/classes/DiamondData/" + wallet, nullptr, other, 404, 101},
      {"writing another's wallet", "PUT", "/1/classes/DiamondData/" + wallet, {{"PaidDiamond", 999}}, other, 404, 101},
      {"changing the wallet's Guid", "PUT", "/1/classes/DiamondData/" + wallet, {{"Guid", "g-b"}}, author, 403, 119},
      {"reading the ledger", "GET", "/1/classes/DiamondLog", nullptr, author, 403, 119},
      {"a where of the wrong type", "GET", "/1/classes/ContestData?" + Where({{"createdAt", {{"$lt", 5}}}}), nullptr, author, 400, 102},
      {"a where that is not an object", "GET", "/1/classes/ContestData?where=%5B1%5D", nullptr, author, 400, 102},
      {"a where that is not JSON", "GET", "/1/classes/ContestData?where=%7Bnope", nullptr, author, 400, 107},
      {"an unsupported where operator", "GET", "/1/classes/ContestData?" + Where({{"createdAt", {{"$regex", "a"}}}}), nullptr, author, 400, 102},
      {"a query above the class's cap", "GET", "/1/classes/ContestData?limit=51", nullptr, author, 400, 102},
      {"no session", "POST", "/1/classes/ContestData", Caption("x"), "", 403, 209},
      {"an unknown session", "POST", "/1/classes/ContestData", Caption("x"), "r:forged", 400, 209},
  };
  // The cases share one backend and run in order. That works because a refused request leaves
  // nothing behind for the next case, which the checks after the loop confirm.
  for (const auto& c : cases) {
    Reply r = rest.Call(c.method, c.target, c.body, c.token);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    // A reply without a code reads as 0, which matches no case and so fails the check.
    EXPECT_EQ(r.body.value("code", 0), c.code) << c.what << ": " << r.text;
    EXPECT_TRUE(r.body.contains("error")) << c.what;
  }
  // Read as the operator, so the comparison with the set-up does not depend on a player's rights.
  Reply after = rest.Call("GET", e, nullptr, "", true);
  EXPECT_EQ(after.body["Speech"], "original");
  EXPECT_EQ(after.body["PlayerName"], "見習い 名無し");
  EXPECT_EQ(after.body["NumAnswer"], 1);
  EXPECT_EQ(after.body["NumLose1"], 1);
  EXPECT_EQ(after.body["NumWin2"], 0);
  EXPECT_EQ(after.body["NumWin4"], 0);
  // The counter may be missing or 0, but it must not have been raised.
  EXPECT_FALSE(after.body.contains("NumWin1") && after.body["NumWin1"] != 0);
  Reply rank = rest.Call("GET", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", nullptr, "", true);
  // The field did not exist before, so its absence shows that neither the increment by two nor the
  // one by zero created it.
  EXPECT_FALSE(rank.body.contains("Rank3"));
  EXPECT_EQ(rest.Call("GET", "/1/classes/DiamondData/" + wallet, nullptr, author).body["PaidDiamond"], 3);
  EXPECT_EQ(rest.Call("GET", "/1/classes/GiftCode?" + Where({{"Code", "MINE"}}), nullptr, "", true).body["results"].size(), 0u);

  // What the rules allow on the same objects.
  EXPECT_EQ(rest.Call("PUT", "/1/classes/RankCounter/wp8LkjWabPUyIsB1", {{"Rank2", Inc(-1)}, {"Rank3", Inc(1)}}, other).status, 200);
  // 100 is accepted where 101 was refused above, so the highest price itself is still allowed.
  EXPECT_EQ(rest.Call("PUT", "/1/classes/TitleDiamond/A2nkKeL94i", {{"202601", Inc(100)}}, other).status, 200);
  // Sending the Guid along is fine as long as it keeps its value; only a different one is refused.
  // The owner sets PaidDiamond outright, here from 3 to 1, without an increment.
  EXPECT_EQ(rest.Call("PUT", "/1/classes/DiamondData/" + wallet, {{"Guid", "g-a"}, {"PaidDiamond", 1}}, author).status, 200);
  EXPECT_EQ(rest.Call("GET", "/1/classes/DiamondData/" + wallet, nullptr, author).body["PaidDiamond"], 1);
  // A player may add to the ledger although reading it was refused above.
  EXPECT_EQ(rest.Call("POST", "/1/classes/DiamondLog", {{"Guid", "g-a"}, {"ActionType", "CONSUME_FOR_SLOT"}, {"AddDiamond", -2}}, author).status, 201);
}

TEST_P(ApiTest, KeysBodiesAndMalformedRequests) {
  TestBackend backend(GetParam());
  Rest rest(backend.Port());
  // Sends just the headers given in each case, so that keys can be wrong or left out.
  HttpClient raw("127.0.0.1", backend.Port());
  std::string token = rest.SignUp();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int status, code;
  };
  // The key cases carry a well-formed body and the body cases carry valid keys and a session, so
  // each request has one fault. The huge body is blank and would not parse either, so getting 116
  // and not 107 shows that size is judged before content.
  std::vector<Case> cases{
      {"a wrong application id", {{"X-Parse-Application-Id", "nope"}, {"X-Parse-REST-API-Key", kRestKey}}, "{}", 403, 119},
      {"a wrong REST key", {{"X-Parse-Application-Id", kAppId}, {"X-Parse-REST-API-Key", "nope"}}, "{}", 403, 119},
      {"a wrong master key", {{"X-Parse-Application-Id", kAppId}, {"X-Parse-Master-Key", "nope"}}, "{}", 403, 119},
      {"no keys", {}, "{}", 403, 119},
      {"malformed JSON", {{"X-Parse-Application-Id", kAppId}, {"X-Parse-REST-API-Key", kRestKey}, {"X-Parse-Session-Token", token}}, "{\"Speech\":", 400, 107},
      {"a JSON array", {{"X-Parse-Application-Id", kAppId}, {"X-Parse-REST-API-Key", kRestKey}, {"X-Parse-Session-Token", token}}, "[1,2]", 400, 107},
      {"a huge body", {{"X-Parse-Application-Id", kAppId}, {"X-Parse-REST-API-Key", kRestKey}, {"X-Parse-Session-Token", token}}, std::string(200000, ' '), 413, 116},
  };
  for (const auto& c : cases) {
    HttpResponse r = raw.Send("POST", "/1/classes/ContestData", c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(json::parse(r.body, nullptr, false).value("code", 0), c.code) << c.what << ": " << r.body;
  }
  // Bytes that are not a request at all still get an HTTP answer.
  EXPECT_EQ(rest.Raw("NOT HTTP AT ALL\r\n\r\n").status, 400);
  // The server still serves.
  EXPECT_EQ(rest.Call("POST", "/1/classes/ContestData", Caption("still here"), token).status, 201);
  EXPECT_EQ(rest.Get("/health").status, 200);
  // One result means that of all the requests above only the last create stored an entry.
  EXPECT_EQ(rest.Call("GET", "/1/classes/ContestData", nullptr, "", true).body["results"].size(), 1u);
}

TEST_P(ApiTest, AnonymousSessionsAreOncePerInstallAndRateLimited) {
  ApiLimits limits = TestBackend::NoLimits();
  // At 0.001 per second a new allowance takes 1000 s to build up, so during the test the burst is
  // the whole budget.
  limits.signUpsPerSecondPerAddress = 0.001;
  limits.signUpBurstPerAddress = 2;  // the first sign-up and its repeat
  limits.createsPerSecondPerSession = 0.001;
  limits.createBurstPerSession = 2;
  TestBackend backend(GetParam(), limits);
  Rest rest(backend.Port());
  json anon{{"authData", {{"anonymous", {{"id", "install-1"}}}}}};
  // The same install id twice gives 201 and then 200, with the same user and session. A client
  // that lost the first reply can repeat the request and keep its account.
  Reply first = rest.Call("POST", "/1/users", anon);
  Reply again = rest.Call("POST", "/1/users", anon);
  EXPECT_EQ(first.status, 201);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(first.body["sessionToken"], again.body["sessionToken"]);
  EXPECT_EQ(first.body["objectId"], again.body["objectId"]);
  std::string token = first.body["sessionToken"];
  EXPECT_EQ(rest.Get("/1/users/me", token).body["objectId"], first.body["objectId"]);
  // The sign-up burst is already used up, yet this answers 252 and not the limit's 155, so an
  // unsupported kind of sign-up is turned away before the limit applies.
  EXPECT_EQ(rest.Call("POST", "/1/users", {{"username", "a"}, {"password", "b"}}).body["code"], 252);
  // A new install id from the same address goes past the burst of two, as the repeat above counted
  // as well.
  Reply limited = rest.Call("POST", "/1/users", {{"authData", {{"anonymous", {{"id", "install-2"}}}}}});
  EXPECT_EQ(limited.status, 429) << limited.text;
  EXPECT_EQ(limited.body["code"], 155);

  EXPECT_EQ(rest.Call("POST", "/1/classes/ContestData", Caption("1"), token).status, 201);
  EXPECT_EQ(rest.Call("POST", "/1/classes/ContestData", Caption("2"), token).status, 201);
  // The third create of the session exceeds its burst of two. Session creates have their own
  // limit, apart from the one on sign-ups.
  Reply slow = rest.Call("POST", "/1/classes/ContestData", Caption("3"), token);
  EXPECT_EQ(slow.status, 429);
  EXPECT_EQ(slow.body["code"], 155);
}

TEST_P(ApiTest, GiftCodeIsRedeemedOnceUnderConcurrentDeletes) {
  TestBackend backend(GetParam());
  Rest op(backend.Port());
  Reply code = op.Call("POST", "/1/classes/GiftCode", {{"Code", "SPRING"}, {"Amount", 50}}, "", true);
  ASSERT_EQ(code.status, 201);
  std::string id = code.body["objectId"];
  // The clients prepare one after another: each signs up and finds the code by its exact text. The
  // finding matters, because a session that has not found the code may not delete it. Only the
  // deletes then race.
  constexpr int kClients = 100;
  std::vector<std::unique_ptr<Rest>> clients;
  std::vector<std::string> tokens;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Rest>(backend.Port()));
    tokens.push_back(clients.back()->SignUp());
    Reply found = clients.back()->Get("/1/classes/GiftCode?limit=1&" + Where({{"Code", "SPRING"}}), tokens.back());
    ASSERT_EQ(found.status, 200) << found.text;
    ASSERT_EQ(found.body["results"].size(), 1u);
    ASSERT_EQ(found.body["results"][0]["Amount"], 50);
  }
  // A client that never found it may not delete it.
  Rest stranger(backend.Port());
  // Answers 403 and not 404, and the code has to stay in place for the race below.
  EXPECT_EQ(stranger.Call("DELETE", "/1/classes/GiftCode/" + id, nullptr, stranger.SignUp()).status, 403);

  std::atomic<int> ok{0}, notFound{0}, other{0};
  // Holds the threads back until they have all been started, so that the deletes reach the server
  // as close together as possible.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Each thread has its own client and token, so nothing is shared on this side but the
      // counters and the gate.
      Reply r = clients[i]->Call("DELETE", "/1/classes/GiftCode/" + id, nullptr, tokens[i]);
      if (r.status == 200) {
        ++ok;
      } else if (r.status == 404 && r.body.value("code", 0) == 101) {
        ++notFound;
      } else {
        ++other;
      }
    });
  }
  go = true;
  // The threads use locals of this test by reference, so they must be joined before the totals are
  // read or the function returns.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 1);
  // One delete wins and the other 99 must see the object as gone. Any other answer, such as a
  // server error from a conflict, lands in other and fails the test.
  EXPECT_EQ(notFound, kClients - 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(op.Get("/1/classes/GiftCode?" + Where({{"Code", "SPRING"}}), tokens[0]).body["results"].size(), 0u);
}

// Many installs judge a hot entry and a few others at once: every acknowledged increment counts,
// and nothing else does.
TEST_P(ApiTest, ConcurrentVerdictsLoseNoIncrement) {
  TestBackend backend(GetParam());
  Rest author(backend.Port());
  std::string authorToken = author.SignUp();
  std::vector<std::string> entries;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(author.Call("POST", "/1/classes/ContestData", Caption("e" + std::to_string(i)), authorToken).body["objectId"]);
  }
  constexpr int kThreads = 16, kInstallsPerThread = 8;
  // Counts the accepted verdicts per entry, with NumWin3 in slot 0 and NumLose1 in slot 1. The
  // slots are atomic because sixteen threads add to them, and the vector gets its final size here
  // because atomics cannot be moved.
  std::vector<std::array<std::atomic<int>, 2>> acked(entries.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Rest rest(backend.Port());
      for (int k = 0; k < kInstallsPerThread; ++k) {
        // Signing up again makes the same connection act as a new install, which may judge each
        // entry once.
        std::string token = rest.SignUp();
        for (std::size_t e = 0; e < entries.size(); ++e) {
          // Neighbouring installs and entries alternate between the two ratings, so each entry
          // gets 64 of each kind and both counters are under contention.
          bool premium = (t + k + e) % 2 == 0;
          json verdict{{"NumAnswer", Inc(1)}, {premium ? "NumWin3" : "NumLose1", Inc(1)}};
          // Only verdicts the server acknowledged are counted, and the stored totals are compared
          // with these counts.
          if (rest.Call("PUT", "/1/classes/ContestData/" + entries[e], verdict, token).status == 200) {
            ++acked[e][premium ? 0 : 1];
          }
          // The same install again: refused.
          EXPECT_EQ(rest.Call("PUT", "/1/classes/ContestData/" + entries[e], verdict, token).status, 403);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t e = 0; e < entries.size(); ++e) {
    Reply r = author.Get("/1/classes/ContestData/" + entries[e], authorToken);
    // 16 * 8 = 128 installs judged each entry, and none of their first verdicts may have been
    // refused because of the load.
    EXPECT_EQ(acked[e][0] + acked[e][1], kThreads * kInstallsPerThread);
    // A lost update would leave the stored number below the acknowledged one, and a refused repeat
    // that was applied anyway would push it above.
    EXPECT_EQ(r.body["NumAnswer"], acked[e][0] + acked[e][1]);
    EXPECT_EQ(r.body["NumWin3"], acked[e][0].load());
    EXPECT_EQ(r.body["NumLose1"], acked[e][1].load());
  }
}

TEST_P(ApiTest, AcknowledgedWritesSurviveARestart) {
  TestBackend backend(GetParam());
  // Token and id are kept outside the block, while the clients inside it are gone before the
  // server restarts.
  std::string token, id;
  {
    Rest rest(backend.Port());
    token = rest.SignUp("install-r");
    id = rest.Call("POST", "/1/classes/ContestData", Caption("kept"), token).body["objectId"];
    Rest judge(backend.Port());
    ASSERT_EQ(judge.Call("PUT", "/1/classes/ContestData/" + id, {{"NumAnswer", Inc(1)}, {"NumWin4", Inc(1)}}, judge.SignUp()).status, 200);
  }
  backend.Restart();
  // A new client asks for the port after the restart, so nothing relies on the old connection or
  // on the port staying the same.
  Rest rest(backend.Port());
  Reply r = rest.Get("/1/classes/ContestData/" + id, token);  // the session survives too
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["Speech"], "kept");
  EXPECT_EQ(r.body["NumWin4"], 1);
}

TEST(IsoDateTest, FormatsMillisecondsAsUtcAndReadsThemBack) {
  // The values sit on edges: -1 has to round down to the last millisecond of the day before, not
  // towards zero, 951782400007 falls on a leap day and needs its milliseconds padded to 007, and
  // the last two lie on either side of the step to a five-digit year.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1700000000123, "2023-11-14T22:13:20.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400007, "2000-02-29T00:00:00.007Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "10000-01-01T00:00:00.000Z"},
  };
  for (const auto& [millis, text] : cases) {
    EXPECT_EQ(FormatIsoDate(millis), text) << millis;
    int64_t back = 0;
    // The five-digit year is checked for formatting only and is not read back.
    if (millis < 253402300800000) {
      EXPECT_TRUE(ParseIsoDate(text, &back)) << text;
      EXPECT_EQ(back, millis) << text;
    }
  }
}

// The second argument names each run after its store, so a failure reads like
// Stores/ApiTest.QueriesFilterOrderAndLimit/sqlite instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server::test
