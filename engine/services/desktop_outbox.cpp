/*
 * Records notifications, shares and attribution events as JSON lines in log files, all through a
 * DesktopOutbox that also supplies the time and the desktop message. DesktopNotifications holds
 * its pending list in memory and rewrites its file after changes, so that the constructor can pick
 * up what an earlier run scheduled. Nothing is delivered until Update is called. The other classes
 * keep a reference to the outbox, so it must outlive them.
 */
#include "engine/services/desktop_outbox.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/services/file_key_value_store.h"
#include "engine/services/platform.h"

namespace engine {
namespace {

// Wall-clock time rather than a steady clock, because due times are saved and must mean the same
// in the next run.
double EpochSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// An empty clock selects EpochSeconds; passing one lets the caller control time. A folder that
// cannot be created is not reported here, but Append then warns that it cannot write.
DesktopOutbox::DesktopOutbox(std::filesystem::path logFolder, WallClock clock)
    : m_folder(std::move(logFolder)), m_clock(clock ? std::move(clock) : WallClock(EpochSeconds)) {
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
}

void DesktopOutbox::Append(const std::string& file, const std::string& jsonLine) const {
  // Append mode keeps the lines of earlier runs, and the file is closed again after each line.
  std::ofstream out(m_folder / file, std::ios::app);
  out << jsonLine << '\n';
  if (!out) log::Warning("Cannot write " + (m_folder / file).string());
}

bool DesktopOutbox::Notify(const std::string& title, const std::string& body) const {
  if (FindProgram(m_notifier).empty()) return false;
  // The "--" ends the options, so a title that begins with a dash is still taken as text.
  return SpawnDetached(m_notifier, {"--", title, body});
}

// ---- notifications ----

namespace {
constexpr const char* kPendingFile = "notifications-pending.json";
}

DesktopNotifications::DesktopNotifications(DesktopOutbox& outbox) : m_outbox(outbox) {
  std::ifstream in(m_outbox.Folder() / kPendingFile);
  if (!in) return;
  nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
  // Broken JSON comes back as a discarded value, which is not an array either, so this one test
  // covers both cases.
  if (!saved.is_array()) {
    log::Warning("Pending notifications are not readable; none are kept");
    return;
  }
  for (const auto& entry : saved) {
    if (!entry.is_object()) continue;
    auto id = entry.find("id"), title = entry.find("title"), body = entry.find("body"), due = entry.find("due");
    if (id == entry.end() || title == entry.end() || body == entry.end() || due == entry.end()) continue;
    // The types are checked first because get would throw on a mismatch. A bad entry is skipped
    // without losing the others, and it disappears from the file at the next Persist.
    if (!id->is_number_integer() || !title->is_string() || !body->is_string() || !due->is_number()) continue;
    m_pending.push_back({id->get<int>(), title->get<std::string>(), body->get<std::string>(), due->get<double>()});
  }
}

void DesktopNotifications::Persist() const {
  nlohmann::json saved = nlohmann::json::array();
  for (const Pending& p : m_pending) saved.push_back({{"id", p.id}, {"title", p.title}, {"body", p.body}, {"due", p.due}});
  // Replacing the file in one step means a crash leaves the old list or the new one, not half of
  // one.
  WriteFileAtomically(m_outbox.Folder() / kPendingFile, saved.dump() + "\n");
}

void DesktopNotifications::Schedule(int id, const std::string& title, const std::string& body, double delaySeconds) {
  // Removing the old entry first keeps each scheduled id at one entry, so a second Schedule for id
  // 7 leaves only the newer text and time.
  std::erase_if(m_pending, [id](const Pending& p) { return p.id == id; });
  // Kept as an absolute time so that it survives a restart: scheduled at 1000 with a delay of
  // 3600, it is due at 4600 in whichever run sees it. A delay of zero or less falls due at the
  // next Update.
  double due = m_outbox.Now() + delaySeconds;
  m_pending.push_back({id, title, body, due});
  m_outbox.Append("notifications.log", nlohmann::json{{"event", "scheduled"}, {"time", m_outbox.Now()}, {"id", id},
                                                      {"title", title}, {"body", body}, {"due", due}}
                                           .dump());
  Persist();
}

void DesktopNotifications::Cancel(int id) {
  auto removed = std::erase_if(m_pending, [id](const Pending& p) { return p.id == id; });
  // An unknown id leaves both the log and the pending file untouched.
  if (removed) {
    m_outbox.Append("notifications.log",
                    nlohmann::json{{"event", "cancelled"}, {"time", m_outbox.Now()}, {"id", id}}.dump());
    Persist();
  }
}

void DesktopNotifications::CancelAll() {
  for (const Pending& p : m_pending) {
    m_outbox.Append("notifications.log",
                    nlohmann::json{{"event", "cancelled"}, {"time", m_outbox.Now()}, {"id", p.id}}.dump());
  }
  m_pending.clear();
  Persist();
}

void DesktopNotifications::Update() {
  double now = m_outbox.Now();
  std::vector<Pending> due;
  // The test copies each due entry out as it removes it, so delivery follows the order of the list
  // and not the due times. An entry due exactly now is included.
  std::erase_if(m_pending, [&](const Pending& p) {
    if (p.due > now) return false;
    due.push_back(p);
    return true;
  });
  for (const Pending& p : due) {
    bool shown = m_outbox.Notify(p.title, p.body);
    // More than 60 seconds counts as late: for a due time of 1000, delivery at 1060 is on time and
    // at 1061 is late.
    m_outbox.Append("notifications.log", nlohmann::json{{"event", "delivered"}, {"time", now}, {"id", p.id},
                                                        {"title", p.title}, {"body", p.body}, {"desktop", shown},
                                                        {"late", now - p.due > 60.0}}
                                             .dump());
  }
  // Saved after delivery, so a run that stops in between shows them again next time instead of
  // losing them.
  if (!due.empty()) Persist();
}

// ---- share ----

void DesktopShareSheet::Share(const std::string& text, const std::filesystem::path& image,
                              std::function<void(bool, const std::string&)> done) {
  std::string kept;
  if (!image.empty()) {
    std::error_code ec;
    std::filesystem::path folder = m_outbox.Folder() / "shares";
    std::filesystem::create_directories(folder, ec);
    // The whole second separates runs, whose counters start again, and the counter separates
    // shares within one second. The first share of a .png at 1000.7 becomes "1000-1.png".
    std::filesystem::path copy =
        folder / (std::to_string(static_cast<long long>(m_outbox.Now())) + "-" + std::to_string(++m_count) +
                  image.extension().string());
    std::filesystem::copy_file(image, copy, std::filesystem::copy_options::overwrite_existing, ec);
    // A failed copy ends the share: the callback gets the error, and nothing goes into shares.log
    // or to the notifier.
    if (ec) {
      std::string error = "Cannot share " + image.string() + ": " + ec.message();
      log::Warning(error);
      if (done) done(false, error);
      return;
    }
    kept = copy.string();
  }
  m_outbox.Append("shares.log",
                  nlohmann::json{{"event", "shared"}, {"time", m_outbox.Now()}, {"text", text}, {"image", kept}}.dump());
  // The result is ignored, so a share succeeds without a notifier. The callback below runs before
  // Share returns.
  m_outbox.Notify("Shared", text);
  if (done) done(true, "");
}

// ---- attribution ----

void DesktopAttribution::Start(const std::string& apiKey) {
  // Later calls in the same run do nothing, so one run logs one install or launch at most.
  if (m_started) return;
  m_started = true;
  std::filesystem::path marker = m_outbox.Folder() / "attribution-installed";
  std::error_code ec;
  // The marker file carries this across runs: the run that finds none logs "install" and creates
  // it, and later runs find it and log "launch".
  bool first = !std::filesystem::exists(marker, ec);
  if (first) std::ofstream(marker) << m_outbox.Now() << '\n';
  m_outbox.Append("attribution.log", nlohmann::json{{"event", first ? "install" : "launch"},
                                                    {"time", m_outbox.Now()},
                                                    {"keySet", !apiKey.empty()}}
                                         .dump());
}

void DesktopAttribution::TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) {
  m_outbox.Append("attribution.log",
                  nlohmann::json{{"event", name}, {"time", m_outbox.Now()}, {"values", values}}.dump());
}

}  // namespace engine
