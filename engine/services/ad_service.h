#pragma once
// Advertising: banner, interstitial and rewarded video, each loaded and then shown, with the events
// a real advertising service raises. On this desktop the HouseAdService shows our own advert screen
// with a countdown instead.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class AdKind { Banner = 0, Interstitial = 1, RewardedVideo = 2 };
enum class AdEventType { Loaded, Failed, Opened, Closed, Rewarded };

struct AdEvent {
  AdKind kind = AdKind::Interstitial;
  AdEventType type = AdEventType::Loaded;
  std::string placement;
  std::string message;  // why a load or show failed
};

class AdService {
 public:
  using Listener = std::function<void(const AdEvent&)>;
  virtual ~AdService() = default;
  virtual void Load(AdKind kind, const std::string& placement) = 0;
  virtual bool IsLoaded(AdKind kind) const = 0;
  // Shows a loaded advert. Showing one that is not loaded raises Failed and returns false.
  virtual bool Show(AdKind kind) = 0;
  virtual void HideBanner() = 0;
  // Every event goes to every listener, on the main thread, in order.
  virtual int AddListener(Listener listener) = 0;
  virtual void RemoveListener(int id) = 0;
};

// The desktop's advertising: loads succeed after a short delay (unless told to fail), and a shown
// interstitial or rewarded video is a house advert that counts down before it may be closed. A
// rewarded video closed after its countdown pays (Rewarded, then Closed); closed earlier, it does not.
class HouseAdService : public AdService {
 public:
  struct Settings {
    double loadSeconds = 0.5;
    double interstitialSeconds = 3.0;
    double rewardedSeconds = 5.0;
  };
  HouseAdService() = default;
  explicit HouseAdService(Settings settings) : m_settings(settings) {}

  void Load(AdKind kind, const std::string& placement) override;
  bool IsLoaded(AdKind kind) const override { return Slot(kind).loaded; }
  bool Show(AdKind kind) override;
  void HideBanner() override;
  int AddListener(Listener listener) override;
  void RemoveListener(int id) override;

  // Moves loads and the countdown on; once a frame.
  void Update(double deltaTime);
  // The player closes the advert on screen.
  void Close();

  // What the advert screen shows.
  bool IsShowing() const { return m_showing.has_value(); }
  AdKind ShowingKind() const { return m_showing.value_or(AdKind::Interstitial); }
  double Countdown() const { return m_countdown; }
  bool CanClose() const { return IsShowing() && m_countdown <= 0.0; }
  bool IsBannerShown() const { return m_bannerShown; }

  // Loads fail with this message until cleared (no fill, no network).
  void SetLoadFailure(std::string message) { m_loadFailure = std::move(message); }

 private:
  struct KindSlot {
    bool loading = false;
    bool loaded = false;
    double wait = 0.0;
    std::string placement;
  };
  KindSlot& Slot(AdKind kind) { return m_slots[static_cast<int>(kind)]; }
  const KindSlot& Slot(AdKind kind) const { return m_slots[static_cast<int>(kind)]; }
  void Raise(AdKind kind, AdEventType type, const std::string& message = "");

  Settings m_settings;
  KindSlot m_slots[3];
  std::optional<AdKind> m_showing;
  double m_countdown = 0.0;
  bool m_bannerShown = false;
  std::string m_loadFailure;
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> m_listeners;
  int m_nextListener = 1;
};

}  // namespace engine
