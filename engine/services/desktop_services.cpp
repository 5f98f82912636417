/*
 * Builds the desktop's services, hands out plain pointers to them and delivers due notifications.
 * Members are built in the order the class declares them: the data folder comes first because the
 * store and the outbox take their paths from it, and the outbox precedes the three services that
 * refer to it. Pointers from View are valid only while this object lives.
 */
#include "engine/services/desktop_services.h"

#include "engine/services/simulated_audio.h"

namespace engine {

DesktopServices::DesktopServices(const DesktopServiceOptions& options)
    : m_data(options.application, options.dataDir),
      m_store(std::make_unique<FileKeyValueStore>(m_data.File("prefs.json"))),
      m_audio(options.audio ? CreateAudio() : std::make_unique<SimulatedAudio>()),
      m_platform(options.quit),
      m_reachability(options.backendAddress),
      m_outbox(m_data.Subfolder("log")),
      m_notifications(m_outbox),
      m_share(m_outbox),
      m_attribution(m_outbox),
      m_capture(options.capture) {}

DesktopServices::~DesktopServices() {
  // Clears the published services only if they are still this object's, so another set published
  // since then stays in place.
  if (CurrentServices().store == m_store.get()) SetCurrentServices({});
}

Services DesktopServices::View() {
  Services services;
  services.audio = m_audio.get();
  services.store = m_store.get();
  services.dataFolder = &m_data;
  services.platform = &m_platform;
  services.reachability = &m_reachability;
  services.notifications = &m_notifications;
  services.share = &m_share;
  services.attribution = &m_attribution;
  services.capture = &m_capture;
  services.ads = &m_ads;
  return services;
}

void DesktopServices::Update() { m_notifications.Update(); }

}  // namespace engine
