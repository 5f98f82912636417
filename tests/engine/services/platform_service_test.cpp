/*
 * Tests the desktop versions of the platform services: opening addresses, locale and quitting,
 * backend reachability, notifications, sharing, install records, and the bundle that ties them
 * together. Outside programs are replaced by a script that records its arguments, and the network
 * by sockets on the loopback address. The outbox tests pass in their own clock and read back the
 * log files, which hold one JSON object per line. Several build a second set of objects on the
 * same folder to act out a restart of the game.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/services/desktop_outbox.h"
#include "engine/services/platform.h"

namespace fs = std::filesystem;

namespace {

// Every test uses its own name, so logs and recorded arguments from one cannot show up in another;
// a rerun under the same process id starts clean.
fs::path FreshFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / ("sushi-platform-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A missing file gives an empty list. A line that is not complete JSON makes parse throw, which
// fails the test.
std::vector<nlohmann::json> ReadLines(const fs::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A stand-in opener or notifier: a script that appends its arguments to a file.
fs::path RecordingProgram(const fs::path& folder, const fs::path& record) {
  fs::path program = folder / "record-args";
  // Quoting "$@" keeps each argument whole and prints it on a line of its own, so one argument
  // with odd characters can be told from several. Output is appended, so a second launch would
  // show as extra lines.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

// The recording script may still be running when the call that launched it returns. This polls for
// up to 500 * 10 ms = 5 s, then waits 20 ms more for the writing to finish. If the file never
// appears the result is an empty string, and the caller's comparison fails.
std::string WaitForFile(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i) ::usleep(10000);
  ::usleep(20000);
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DesktopPlatform, OpensOnlyAddressesAndPassesThemAsOneArgument) {
  fs::path folder = FreshFolder("open");
  engine::DesktopPlatform platform;
  platform.SetOpener(RecordingProgram(folder, folder / "opened").string());
  // One example for each kind of refusal: a plain path, a file scheme, something the opener would
  // take as an option, a script scheme, and an address containing a space.
  const char* refused[] = {"/etc/passwd", "file:///etc/passwd", "--help", "javascript:alert(1)",
                           "https://example.invalid/a b"};
  for (const char* address : refused) {
    engine::log::LogCapture capture;
    EXPECT_FALSE(platform.OpenAddress(address)) << address;
    EXPECT_EQ(capture.Count("Not an address to open"), 1u) << address;
  }
  // The & and $(...) must arrive unchanged, which shows that no shell interprets the address on
  // its way to the opener. The final line break comes from the recording script.
  EXPECT_TRUE(platform.OpenAddress("https://example.invalid/store?id=1&x=$(reboot)"));
  EXPECT_EQ(WaitForFile(folder / "opened"), "https://example.invalid/store?id=1&x=$(reboot)\n");

  platform.SetOpener("no-such-opener-program");
  engine::log::LogCapture capture;
  EXPECT_FALSE(platform.OpenAddress("mailto:chef@example.invalid"));
  EXPECT_EQ(capture.Count("No program to open"), 1u);
}

TEST(DesktopPlatform, LanguageComesFromTheLocaleAndQuitCallsTheApp) {
  struct Case {
    const char* locale;
    const char* language;
  };
  // The language is the part before the underscore, so territory, encoding and modifier all drop
  // away: "pt_BR.utf8@euro" gives "pt". Locales that name no language fall back to "en".
  for (Case c : {Case{"ja_JP.UTF-8", "ja"}, Case{"en_US", "en"}, Case{"C", "en"}, Case{"POSIX", "en"},
                 Case{"", "en"}, Case{"pt_BR.utf8@euro", "pt"}}) {
    EXPECT_EQ(engine::LanguageOfLocale(c.locale), c.language) << c.locale;
  }
  int quits = 0;
  engine::DesktopPlatform platform([&] { ++quits; });
  platform.Quit();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(platform.PlatformName(), "Linux");
}

TEST(BackendReachability, ConnectsToTheBackendPortWithinItsTimeout) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero so that the system picks a free one at bind; getsockname then reads
  // back which one it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening is enough for the test, because the system completes connections into the backlog
  // without a call to accept.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  int open_port = ntohs(address.sin_port);

  // A port that was free a moment ago: bound, then closed.
  int closed = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in other = address;
  // The copy still holds the listener's port, so it is reset to have the system choose another.
  other.sin_port = 0;
  ::bind(closed, reinterpret_cast<sockaddr*>(&other), sizeof other);
  // getsockname treats the length as both input and output, so it is set again before the next
  // call.
  length = sizeof other;
  ::getsockname(closed, reinterpret_cast<sockaddr*>(&other), &length);
  int closed_port = ntohs(other.sin_port);
  ::close(closed);

  using engine::NetworkReachability;
  // The path after the port must not disturb the parsing of host and port.
  EXPECT_EQ(engine::BackendReachability("http://127.0.0.1:" + std::to_string(open_port) + "/1/").Reachability(),
            NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(engine::BackendReachability("http://127.0.0.1:" + std::to_string(closed_port)).Reachability(),
            NetworkReachability::NotReachable);
  EXPECT_EQ(engine::BackendReachability("").Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  engine::log::LogCapture capture;
  EXPECT_EQ(engine::BackendReachability("ftp://host").Reachability(), NetworkReachability::NotReachable);
  EXPECT_EQ(capture.Count("not an http address"), 1u);
  ::close(listener);

  std::string host;
  int port = 0;
  // The brackets around an IPv6 host are removed, and the port comes from the https scheme since
  // the address names none.
  ASSERT_TRUE(engine::SplitHostPort("https://[::1]/x", host, port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, 443);
}

TEST(DesktopOutbox, NotificationsAreLoggedWhenScheduledAndDeliveredWhenDue) {
  fs::path folder = FreshFolder("notify");
  double now = 1000.0;
  engine::DesktopOutbox outbox(folder / "log", [&] { return now; });
  outbox.SetNotifier(RecordingProgram(folder, folder / "notified").string());
  engine::DesktopNotifications notifications(outbox);
  notifications.Schedule(1, "Sushi", "notification_result", 60);
  notifications.Schedule(2, "Sushi", "notification_full", 120);
  // Scheduling an id again replaces the pending one, moving its due time from 1060 to 1090. At
  // 1100 it is therefore due, while id 2 still waits for 1120.
  notifications.Schedule(1, "Sushi", "notification_result", 90);  // replaces the first
  notifications.Update();
  EXPECT_EQ(notifications.PendingCount(), 2u);
  now += 100;
  notifications.Update();
  EXPECT_EQ(notifications.PendingCount(), 1u);
  notifications.CancelAll();
  now += 100;
  notifications.Update();

  auto lines = ReadLines(folder / "log/notifications.log");
  std::vector<std::string> events;
  for (auto& line : lines) events.push_back(line["event"].get<std::string>() + std::to_string(line["id"].get<int>()));
  // The replacement shows as a second "scheduled1" without a cancel before it. Nothing follows
  // "cancelled2", although the clock then passes the time at which id 2 was due.
  EXPECT_EQ(events, (std::vector<std::string>{"scheduled1", "scheduled2", "scheduled1", "delivered1", "cancelled2"}));
  EXPECT_EQ(lines[3]["desktop"], true);
  // The leading "--" ends option parsing in the notifier, so a title or text that starts with a
  // dash is still taken as text.
  EXPECT_EQ(WaitForFile(folder / "notified"), "--\nSushi\nnotification_result\n");
}

TEST(DesktopOutbox, ANotificationDueWhileTheGameIsClosedIsDeliveredAtTheNextStart) {
  fs::path folder = FreshFolder("restart-notify");
  double now = 1000.0;
  {
    engine::DesktopOutbox outbox(folder / "log", [&] { return now; });
    outbox.SetNotifier("no-such-notifier");
    engine::DesktopNotifications notifications(outbox);
    // Due at 1000 + 3600 = 4600, so it is overdue when the second half of the test starts at 6000.
    notifications.Schedule(1, "Sushi", "notification_result", 3600);
    notifications.Schedule(2, "Sushi", "notification_full", 7200);
    notifications.Cancel(2);
  }
  now += 5000;  // the game was closed meanwhile
  engine::DesktopOutbox outbox(folder / "log", [&] { return now; });
  outbox.SetNotifier("no-such-notifier");
  engine::DesktopNotifications notifications(outbox);
  // These objects are new, so the pending entry must have been restored from the log folder. The
  // cancelled id 2 is not counted.
  EXPECT_EQ(notifications.PendingCount(), 1u);
  notifications.Update();
  EXPECT_EQ(notifications.PendingCount(), 0u);
  auto lines = ReadLines(folder / "log/notifications.log");
  ASSERT_FALSE(lines.empty());
  // Delivery is recorded even though the notifier program does not exist, so a missing program
  // does not leave the notification pending forever.
  EXPECT_EQ(lines.back()["event"], "delivered");
  EXPECT_EQ(lines.back()["id"], 1);
  EXPECT_EQ(lines.back()["late"], true);
  EXPECT_EQ(engine::DesktopNotifications(outbox).PendingCount(), 0u);  // not delivered twice
}

TEST(DesktopOutbox, ASharedPictureIsKeptAndAMissingOneFailsThroughTheCallback) {
  fs::path folder = FreshFolder("share");
  engine::DesktopOutbox outbox(folder / "log", [] { return 5.0; });
  outbox.SetNotifier("no-such-notifier");
  engine::DesktopShareSheet share(outbox);
  std::ofstream(folder / "shot.png") << "picture";
  bool ok = false;
  share.Share("my caption", folder / "shot.png", [&](bool success, const std::string&) { ok = success; });
  // The callback has run before Share returns, which is why ok can be checked without waiting.
  EXPECT_TRUE(ok);
  auto lines = ReadLines(folder / "log/shares.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["text"], "my caption");
  std::ifstream kept(lines[0]["image"].get<std::string>());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "picture");

  std::string error;
  share.Share("again", folder / "missing.png", [&](bool success, const std::string& e) {
    ok = success;
    error = e;
  });
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  // A failed share adds no line, so the log still holds only the first one.
  EXPECT_EQ(ReadLines(folder / "log/shares.log").size(), 1u);
}

TEST(DesktopOutbox, TheInstallIsRecordedOncePerDataFolderAndTheKeyIsNeverWritten) {
  fs::path folder = FreshFolder("attribution");
  const std::string key = "SECRET-ATTRIBUTION-KEY";
  // Each pass builds new objects on the same folder, like two launches of the game. Start is
  // called twice in each, yet leaves one line: "install" the first time and "launch" the next.
  for (int launch = 0; launch < 2; ++launch) {
    engine::DesktopOutbox outbox(folder / "log", [] { return 7.0; });
    engine::DesktopAttribution attribution(outbox);
    attribution.Start(key);
    attribution.Start(key);
    attribution.TrackEvent("tutorial_complete", {{"step", "3"}});
  }
  auto lines = ReadLines(folder / "log/attribution.log");
  std::vector<std::string> events;
  for (auto& line : lines) events.push_back(line["event"]);
  EXPECT_EQ(events, (std::vector<std::string>{"install", "tutorial_complete", "launch", "tutorial_complete"}));
  EXPECT_EQ(lines[1]["values"]["step"], "3");
  std::ifstream in(folder / "log/attribution.log");
  // The raw text is searched instead of the parsed fields, so the key would be found wherever in
  // the file it had been written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find(key), std::string::npos);
}

#include "engine/services/desktop_services.h"
#include "engine/services/services.h"

TEST(DesktopServices, EveryServiceLivesInTheDataFolderGivenOnTheCommandLine) {
  fs::path folder = FreshFolder("all");
  std::string joined = "--data-dir=" + (folder / "player").string();
  const char* argv[] = {"sushi", joined.c_str()};
  int quits = 0;
  {
    engine::DesktopServiceOptions options;
    options.dataDir = engine::DataDirFromArguments(2, argv);
    options.quit = [&] { ++quits; };
    // The test has no use for sound, so it does without a device.
    options.audio = false;
    engine::DesktopServices services(options);
    // This makes the services reachable through a global. They live only to the end of the block,
    // and the check after it shows that the global is cleared with them.
    engine::SetCurrentServices(services.View());
    engine::Services& current = engine::CurrentServices();
    ASSERT_NE(current.store, nullptr);
    current.store->SetInt("isNeverReview", 1);
    EXPECT_TRUE(current.store->Save());
    // With a delay of 0 the notification is due at the Update below, which gives the two log lines
    // counted at the end: scheduled and delivered.
    current.notifications->Schedule(7, "Sushi", "notification_full", 0);
    services.Update();
    current.platform->Quit();
    EXPECT_EQ(current.reachability->Reachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_FALSE(current.capture->CaptureToFile(folder / "none.png"));  // no capture was given
  }
  EXPECT_EQ(engine::CurrentServices().store, nullptr);  // not left pointing at freed services
  EXPECT_EQ(quits, 1);
  // Reading the file after the services are gone shows that the store was placed under the folder
  // named on the command line.
  EXPECT_EQ(engine::FileKeyValueStore(folder / "player/prefs.json").GetInt("isNeverReview"), 1);
  EXPECT_EQ(ReadLines(folder / "player/log/notifications.log").size(), 2u);
}
