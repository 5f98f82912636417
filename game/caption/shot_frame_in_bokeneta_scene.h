#pragma once
// A shot view in the collection lists: the panel, how often it was used, and a cover while the
// shot is still locked.
#include "engine/core/component.h"

#include <string>

namespace engine {
class Node;
class Text;
}  // namespace engine
class ShotController;

class ShotFrameInBokenetaScene : public engine::Behaviour {
 public:
  // Child names of the use count and the cover (the defaults match the list's asset).
  std::string numTextName = "NumText";
  std::string blockObjName = "Block";

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;

  void Set(const std::string& genre_name, const std::string& shot_name, int num, bool is_open);
  ShotController* ShotCtrl() const { return shotCtrl; }

 private:
  void findParts();

  bool partsFound = false;
  ShotController* shotCtrl = nullptr;
  engine::Text* numText = nullptr;
  engine::Node* blockObj = nullptr;
};
