#pragma once
// The desktop's stand-ins for the phone's notifications, share sheet and install attribution.
// Each writes what the game asked for as JSON lines in a log folder under the data folder, and
// hands notifications and shares to the desktop's notifier when one is installed.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  // Schedules a notification `delaySeconds` from now; a notification of the same id replaces it.
  virtual void Schedule(int id, const std::string& title, const std::string& body, double delaySeconds) = 0;
  virtual void Cancel(int id) = 0;
  virtual void CancelAll() = 0;
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Shares a text with an optional picture; the callback gets success and an error text.
  virtual void Share(const std::string& text, const std::filesystem::path& image,
                     std::function<void(bool ok, const std::string& error)> done) = 0;
};

class InstallAttribution {
 public:
  virtual ~InstallAttribution() = default;
  virtual void Start(const std::string& apiKey) = 0;
  virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
};

// Appends JSON lines to files of one log folder and reaches the desktop notifier.
class DesktopOutbox {
 public:
  using WallClock = std::function<double()>;  // seconds since the epoch
  explicit DesktopOutbox(std::filesystem::path logFolder, WallClock clock = {});

  void Append(const std::string& file, const std::string& jsonLine) const;
  // Shows a message with the desktop's notifier ("notify-send") if there is one; false otherwise.
  bool Notify(const std::string& title, const std::string& body) const;
  double Now() const { return m_clock(); }
  const std::filesystem::path& Folder() const { return m_folder; }
  void SetNotifier(std::string program) { m_notifier = std::move(program); }

 private:
  std::filesystem::path m_folder;
  WallClock m_clock;
  std::string m_notifier = "notify-send";
};

// Pending notifications are kept in "notifications-pending.json" of the log folder, so one that
// falls due while the game is closed is delivered (late) at the next start, as a phone would show it.
class DesktopNotifications : public LocalNotifications {
 public:
  explicit DesktopNotifications(DesktopOutbox& outbox);
  void Schedule(int id, const std::string& title, const std::string& body, double delaySeconds) override;
  void Cancel(int id) override;
  void CancelAll() override;
  // Delivers the notifications that are due (called once a frame, or at start).
  void Update();
  size_t PendingCount() const { return m_pending.size(); }

 private:
  struct Pending {
    int id;
    std::string title, body;
    double due;
  };
  void Persist() const;
  DesktopOutbox& m_outbox;
  std::vector<Pending> m_pending;
};

class DesktopShareSheet : public ShareSheet {
 public:
  explicit DesktopShareSheet(DesktopOutbox& outbox) : m_outbox(outbox) {}
  // The picture is copied into "shares/" of the log folder beside the line.
  void Share(const std::string& text, const std::filesystem::path& image,
             std::function<void(bool ok, const std::string& error)> done) override;

 private:
  DesktopOutbox& m_outbox;
  int m_count = 0;
};

class DesktopAttribution : public InstallAttribution {
 public:
  explicit DesktopAttribution(DesktopOutbox& outbox) : m_outbox(outbox) {}
  // The first start on this data folder records the install. The key itself is never written.
  void Start(const std::string& apiKey) override;
  void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override;

 private:
  DesktopOutbox& m_outbox;
  bool m_started = false;
};

}  // namespace engine
