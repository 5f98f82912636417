// Kept apart from the catalogue's headers: the sound manager's singleton bases and the
// catalogue's data-asset base share a name.
#include "game/screens/screen_util.h"
#include "game/toolkit/sound_manager.h"

namespace Screens {

void PlaySe(const std::string& name) {
  if (Zuno::SoundManager::HasInstance()) Zuno::SoundManager::Instance()->PlaySe(name);
}

void PlayBgm(const std::string& name, int bpm) {
  if (Zuno::SoundManager::HasInstance()) Zuno::SoundManager::Instance()->PlayBgm(name, bpm);
}

}  // namespace Screens
