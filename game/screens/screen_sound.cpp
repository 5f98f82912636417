// Sound through the toolkit's sound manager, when the scene has one.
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
