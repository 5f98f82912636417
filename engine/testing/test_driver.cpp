/*
 * Turns test actions into input events for a headless app, then runs frames so the app can handle
 * them before the call returns. Input goes through Send, which drops the event when the app has no
 * headless backend, while the frames still run. Image comparison is separate and needs no app.
 */
#include "engine/testing/test_driver.h"

#include "engine/core/log.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/pixel_image.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

TestDriver::TestDriver(App& app) : m_app(app) {
  if (!app.Headless()) log::Error("TestDriver: the app is not headless; injected input is lost");
}

void TestDriver::Send(InputEvent event) {
  if (m_app.Headless()) m_app.Headless()->Inject(event);
}

bool TestDriver::Tap(std::string_view path) {
  Node* node = m_app.Scenes().Find(path);
  if (!node || !node->ActiveInHierarchy()) {
    log::Error("TestDriver: no active node at '" + std::string(path) + "' to tap");
    return false;
  }
  Vec2 corners[4];
  node->Rect().WorldCorners(corners);
  TapAt((corners[0] + corners[2]) * 0.5f);
  return true;
}

void TestDriver::TapAt(Vec2 point) {
  // Down and up arrive in the same frame, unlike a PointerDown and PointerUp pair, which spans
  // two.
  Send({InputEvent::Type::PointerDown, point, {}, 0});
  Send({InputEvent::Type::PointerUp, point, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::PointerDown(Vec2 point) {
  Send({InputEvent::Type::PointerDown, point, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::PointerMove(Vec2 point) {
  Send({InputEvent::Type::PointerMove, point, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::PointerUp(Vec2 point) {
  Send({InputEvent::Type::PointerUp, point, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::Drag(Vec2 from, Vec2 to, int steps) {
  steps = std::max(1, steps);
  Send({InputEvent::Type::PointerDown, from, {}, 0});
  m_app.RunFrames(1);
  for (int i = 1; i <= steps; ++i) {
    // Counting from 1 makes the last move land on `to`: 5 steps over 100 units stop at 20, 40, 60,
    // 80 and 100, and the whole drag takes 7 frames.
    Send({InputEvent::Type::PointerMove, Vec2::Lerp(from, to, static_cast<float>(i) / steps), {}, 0});
    m_app.RunFrames(1);
  }
  Send({InputEvent::Type::PointerUp, to, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::PressBack() {
  Send({InputEvent::Type::Back, {}, {}, 0});
  m_app.RunFrames(1);
}

void TestDriver::TypeText(const std::string& text) {
  Send({InputEvent::Type::Text, {}, text, 0});
  m_app.RunFrames(1);
}

void TestDriver::Compose(const std::string& composition, int cursor) {
  Send({InputEvent::Type::TextEditing, {}, composition, cursor});
  m_app.RunFrames(1);
}

void TestDriver::PressKey(InputEvent::Key key) {
  InputEvent event;
  event.type = InputEvent::Type::TextKey;
  event.key = key;
  Send(event);
  m_app.RunFrames(1);
}

ImageDiff CompareImages(const PixelImage& a, const PixelImage& b, int tolerance) {
  ImageDiff diff;
  // Images of different size keep the defaults, the worst possible result: fraction 1 and
  // difference 255.
  if (a.width != b.width || a.height != b.height) return diff;
  diff.sameSize = true;
  diff.worst = 0;
  size_t bad = 0;
  const size_t pixels = static_cast<size_t>(a.width) * a.height;
  for (size_t i = 0; i < pixels; ++i) {
    int largest = 0;
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(a.rgba[i * 4 + c] - b.rgba[i * 4 + c]));
    diff.worst = std::max(diff.worst, largest);
    // A pixel counts once however many channels differ: one bad pixel in a 2x2 image gives 0.25. A
    // difference equal to the tolerance passes.
    if (largest > tolerance) ++bad;
  }
  diff.badFraction = pixels ? static_cast<double>(bad) / pixels : 0;
  return diff;
}

}  // namespace engine
