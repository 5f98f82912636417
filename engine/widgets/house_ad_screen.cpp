/*
 * Builds a banner and a full-screen advert out of plain nodes, then mirrors the advertising
 * service's state onto them every frame. Install creates the root, hands over the service and
 * builds the nodes once, both parts hidden. From then on Update advances the service first and
 * reads its state afterwards, so what is shown matches the clock of the same frame. The close
 * button only asks the service to close; the overlay disappears when Update next sees that nothing
 * is showing.
 */
#include "engine/widgets/house_ad_screen.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/services/ad_service.h"
#include "engine/text/text.h"

namespace engine {
namespace {

// Above every screen of the game.
constexpr int kSortingOrder = 30000;

Node* Panel(Node* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color) {
  Node* node = parent->CreateChild(name);
  node->Rect().Anchor(anchor).Position(position).SizeDelta(size);
  node->AddComponent<Image>()->color = color;
  return node;
}

Text* Label(Node* parent, const std::string& name, float size, Color color) {
  Node* node = parent->CreateChild(name);
  node->Rect().Stretch();
  Text* text = node->AddComponent<Text>();
  text->SetFontSize(size);
  text->alignment = TextAlignment::MiddleCenter;
  text->color = color;
  // The label stretches over its whole parent, so it must not catch the taps meant for the button
  // or panel behind it.
  text->raycastTarget = false;
  return text;
}

}  // namespace

HouseAdScreen* HouseAdScreen::Install(SceneManager& scenes, HouseAdService& service) {
  Node* root = scenes.Persistent()->CreateRoot("HouseAdScreen");
  root->Rect().Stretch();
  root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
  auto* screen = root->AddComponent<HouseAdScreen>();
  // Only a plain pointer is kept and it is used every frame, so the service must outlive the
  // screen.
  screen->m_service = &service;
  screen->Build();
  return screen;
}

void HouseAdScreen::Build() {
  // A banner strip along the bottom edge, as a banner service places one.
  m_banner = Panel(&GetNode(), "Banner", {0.5f, 1}, {0, -80}, {1080, 160}, {0.16f, 0.2f, 0.3f, 1});
  m_bannerText = Label(m_banner, "Text", 56, Color::White());
  m_banner->SetActive(false);

  m_overlay = GetNode().CreateChild("Overlay");
  m_overlay->Rect().Stretch();
  // The dimmed backdrop takes every tap, so nothing under the advert reacts.
  m_overlay->AddComponent<Image>()->color = {0.05f, 0.04f, 0.06f, 0.92f};

  Node* card = Panel(m_overlay, "Card", {0.5f, 0.5f}, {0, 0}, {900, 1200}, {0.98f, 0.94f, 0.86f, 1});
  // The offset is half the height (110 of 220), as with the banner (80 of 160), so change both
  // together to keep the strip on its edge.
  Node* band = Panel(card, "Band", {0.5f, 0}, {0, 110}, {900, 220}, {0.78f, 0.16f, 0.14f, 1});
  m_title = Label(band, "Title", 96, Color::White());
  Node* body = Panel(card, "Body", {0.5f, 0.5f}, {0, 40}, {760, 520}, {1, 1, 1, 1});
  m_message = Label(body, "Message", 44, {0.2f, 0.15f, 0.1f, 1});
  Node* dial = Panel(card, "Countdown", {0.5f, 1}, {0, -170}, {200, 200}, {0.2f, 0.2f, 0.22f, 1});
  m_countdown = Label(dial, "Seconds", 96, Color::White());

  Node* close = Panel(m_overlay, "Close", {1, 0}, {-110, 110}, {150, 150}, {0.2f, 0.2f, 0.22f, 1});
  m_close = close->AddComponent<Button>();
  // The label is read once, here; a later change to closeLabel does not reach the button, while
  // the other texts are set again in Update.
  Label(close, "Label", 96, Color::White())->SetText(closeLabel);
  m_close->AddListener([this] {
    if (m_service && m_service->CanClose()) m_service->Close();
  });
  m_overlay->SetActive(false);
}

void HouseAdScreen::Update(float deltaTime) {
  if (!m_service) return;
  m_service->Update(deltaTime);
  bool banner = m_service->IsBannerShown();
  if (m_banner->ActiveSelf() != banner) m_banner->SetActive(banner);
  if (banner) m_bannerText->SetText(bannerText);
  bool showing = m_service->IsShowing();
  if (m_overlay->ActiveSelf() != showing) m_overlay->SetActive(showing);
  if (!showing) return;
  m_title->SetText(title);
  m_message->SetText(message);
  // Rounded up, so 2.1 seconds left reads 3 and the dial reaches 0 only when the countdown is
  // over.
  int seconds = static_cast<int>(std::ceil(m_service->Countdown()));
  m_countdown->SetText(seconds > 0 ? std::to_string(seconds) : "0");
  m_close->interactable = m_service->CanClose();
}

}  // namespace engine
