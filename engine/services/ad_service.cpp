/*
 * Simulates adverts with timers: Load starts a wait for one kind, Update runs it down and raises
 * Loaded or Failed, Show opens the advert and Close ends a full-screen one. Interstitial and
 * rewarded video share m_showing and one countdown, so only one of them is open at a time, while
 * the banner is a separate flag. Without calls to Update, loads never finish and the countdown
 * stands still.
 */
#include "engine/services/ad_service.h"

#include "engine/core/log.h"

namespace engine {

int HouseAdService::AddListener(Listener listener) {
  m_listeners.push_back({m_nextListener, std::move(listener)});
  return m_nextListener++;
}

void HouseAdService::RemoveListener(int id) {
  std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
}

void HouseAdService::Raise(AdKind kind, AdEventType type, const std::string& message) {
  AdEvent event{kind, type, Slot(kind).placement, message};
  auto listeners = m_listeners;  // a listener may add or remove listeners
  for (auto& entry : listeners) {
    if (entry.fn) entry.fn(event);
  }
}

void HouseAdService::Load(AdKind kind, const std::string& placement) {
  KindSlot& slot = Slot(kind);
  slot.placement = placement;
  // A repeated call changes only the placement that later events carry; it does not restart the
  // wait.
  if (slot.loaded || slot.loading) return;
  slot.loading = true;
  slot.wait = m_settings.loadSeconds;
}

bool HouseAdService::Show(AdKind kind) {
  KindSlot& slot = Slot(kind);
  if (!slot.loaded) {
    Raise(kind, AdEventType::Failed, "not loaded");
    return false;
  }
  // The banner stays loaded after it is shown, so it can be hidden and shown again without another
  // Load.
  if (kind == AdKind::Banner) {
    m_bannerShown = true;
    Raise(kind, AdEventType::Opened);
    return true;
  }
  if (m_showing) {
    Raise(kind, AdEventType::Failed, "another advert is showing");
    return false;
  }
  slot.loaded = false;  // a full-screen advert is used up by showing it
  m_showing = kind;
  m_countdown = kind == AdKind::RewardedVideo ? m_settings.rewardedSeconds : m_settings.interstitialSeconds;
  log::Info(std::string("House advert shown: ") + (kind == AdKind::RewardedVideo ? "rewarded video" : "interstitial"));
  Raise(kind, AdEventType::Opened);
  return true;
}

void HouseAdService::HideBanner() { m_bannerShown = false; }

void HouseAdService::Update(double deltaTime) {
  for (int i = 0; i < 3; ++i) {
    KindSlot& slot = m_slots[i];
    if (!slot.loading) continue;
    // With a wait of 0.5 and frames of 0.2 seconds this goes 0.3, 0.1, -0.1, so the third Update
    // ends the load.
    slot.wait -= deltaTime;
    if (slot.wait > 0.0) continue;
    slot.loading = false;
    if (m_loadFailure.empty()) {
      slot.loaded = true;
      Raise(static_cast<AdKind>(i), AdEventType::Loaded);
    } else {
      Raise(static_cast<AdKind>(i), AdEventType::Failed, m_loadFailure);
    }
  }
  if (m_showing && m_countdown > 0.0) m_countdown = std::max(0.0, m_countdown - deltaTime);
}

void HouseAdService::Close() {
  if (!m_showing) return;
  AdKind kind = *m_showing;
  bool finished = m_countdown <= 0.0;
  // Cleared before the events go out, so a listener can already Show the next loaded full-screen
  // advert.
  m_showing.reset();
  if (kind == AdKind::RewardedVideo && finished) Raise(kind, AdEventType::Rewarded);
  Raise(kind, AdEventType::Closed);
}

}  // namespace engine
