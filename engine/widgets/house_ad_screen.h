#pragma once
// The house advert screen of the desktop's advertising service: a full-screen panel over everything,
// a countdown, and a close button that works once the countdown is over. It also drives the
// service's clock, once a frame.
#include <string>

#include "engine/core/component.h"

namespace engine {

class HouseAdService;
class SceneManager;
class Node;
class Text;
class Button;

class HouseAdScreen : public Component {
 public:
  // Builds the screen on a root node of the persistent scene and ties it to the service.
  static HouseAdScreen* Install(SceneManager& scenes, HouseAdService& service);

  std::string title = "PR";
  std::string message = "ご覧いただきありがとうございます";
  std::string closeLabel = "×";
  std::string bannerText = "PR  おすしのお店";

  void Update(float deltaTime) override;
  Node* Overlay() const { return m_overlay; }
  Node* Banner() const { return m_banner; }
  Button* CloseButton() const { return m_close; }
  Text* CountdownText() const { return m_countdown; }

 private:
  void Build();
  HouseAdService* m_service = nullptr;
  Node* m_overlay = nullptr;
  Node* m_banner = nullptr;
  Text* m_bannerText = nullptr;
  Text* m_countdown = nullptr;
  Button* m_close = nullptr;
  Text* m_title = nullptr;
  Text* m_message = nullptr;
};

}  // namespace engine
