#include "game/toolkit/singletons.h"

#include <atomic>

namespace Util {
namespace {
std::atomic<bool> g_quitting{false};
}
void SetApplicationQuitting(bool quitting) { g_quitting = quitting; }
bool IsApplicationQuitting() { return g_quitting; }
}  // namespace Util

namespace Zuno::detail {

// Only a root node can move to the persistent scene; a singleton deeper in a tree takes its root along.
void DontDestroyOnLoad(engine::Node& node) {
  engine::SceneManager* scenes = engine::SceneManager::Current();
  if (!scenes) return;
  engine::Node* root = &node;
  while (root->Parent()) root = root->Parent();
  if (root->GetScene() == scenes->Persistent()) return;
  if (root->GetScene()) scenes->DontDestroyOnLoad(root);
}

}  // namespace Zuno::detail
