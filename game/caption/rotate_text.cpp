/*
 * Turns the quad of each character by 90° about its own centre and then nudges a few characters by
 * a fraction of the font size. The static ModifyQuads does the geometry on plain quads. The member
 * of the same name copies the engine's quads into m_quads, runs the static one with y pointing
 * down, and copies the corners back. Settings come from Load, first from a named data file and
 * then from the component's own fields. Update only keeps a remembered copy of the text, which the
 * drawing path does not read.
 */
#include "game/caption/rotate_text.h"

#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "game/caption/shot_text_layout.h"

#include <algorithm>

namespace {

bool Contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// The centre is that of the quad's bounding box, so corner order does not matter. With yAxisUp = 1
// a corner offset of (1, 2) becomes (-2, 1); with -1 it becomes (2, -1).
void TurnUpright(RotateText::Quad& quad, float yAxisUp) {
  float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
  for (const auto& p : quad) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
  const float k = RotateText::kCos90;
  const float s = yAxisUp;  // sine of the turn in this frame
  for (auto& p : quad) {
    const float dx = p.x - cx, dy = p.y - cy;
    p = {cx + dx * k - dy * s, cy + dx * s + dy * k, 0.0f};
  }
}

}  // namespace

// Symbols are tested before small letters. A fraction of 0.25 at font size 40 gives a shift of 10,
// with y still pointing up.
RotateText::Position RotateText::ShiftOf(char32_t c, float fontSize, const Settings& settings) {
  if (Contains(shiftSymbols, c)) return {settings.symbolShiftXPixel * fontSize, settings.symbolShiftYPixel * fontSize, 0};
  if (Contains(japaneseSmallLetters, c)) {
    return {settings.japaneseSmallLetterShiftXPixel * fontSize, settings.japaneseSmallLetterShiftYPixel * fontSize, 0};
  }
  return {};
}

void RotateText::ModifyQuads(std::span<Quad> quads, std::u32string_view text, float fontSize,
                             const Settings& settings, float yAxisUp) {
  // One index serves both sequences, so text needs one entry per quad; surplus quads stay as they
  // were.
  const size_t count = std::min(quads.size(), text.size());
  for (size_t q = 0; q < count; ++q) {
    Quad& quad = quads[q];
    const char32_t c = text[q];
    if (!Contains(settings.nonRotatableCharacters, c)) TurnUpright(quad, yAxisUp);
    // The shift is added after the turn and is therefore not rotated itself. A character exempt
    // from the turn can still be shifted.
    Position shift = ShiftOf(c, fontSize, settings);
    if (shift.x == 0 && shift.y == 0) continue;
    shift.y *= yAxisUp;
    for (auto& p : quad) p = {p.x + shift.x, p.y + shift.y, 0.0f};
  }
}

// ---- the component ----

bool RotateText::ReadSettings(const nlohmann::json& data, Settings& out, const engine::LoadContext& context) {
  // A malformed field warns and keeps the value already in `out`, and the remaining fields are
  // still read. A missing field is no error.
  bool ok = true;
  auto readShift = [&](const char* name, float& value) {
    auto it = data.find(name);
    if (it == data.end()) return;
    if (it->is_number()) {
      value = it->get<float>();
    } else {
      context.Warn(std::string("\"") + name + "\" is not a number");
      ok = false;
    }
  };
  if (auto it = data.find("nonRotatableCharacters"); it != data.end()) {
    if (it->is_string()) {
      out.nonRotatableCharacters = ShotTextLayout::ToUtf32(it->get<std::string>());
    } else {
      context.Warn("\"nonRotatableCharacters\" is not a string");
      ok = false;
    }
  }
  readShift("symbolShiftXPixel", out.symbolShiftXPixel);
  readShift("symbolShiftYPixel", out.symbolShiftYPixel);
  readShift("japaneseSmallLetterShiftXPixel", out.japaneseSmallLetterShiftXPixel);
  readShift("japaneseSmallLetterShiftYPixel", out.japaneseSmallLetterShiftYPixel);
  return ok;
}

void RotateText::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  // The values live in a data file of their own ("settings": resource name), which the fields
  // written on the component itself may override.
  if (auto it = data.find("settings"); it != data.end() && it->is_string()) {
    const std::string name = it->get<std::string>();
    const auto path = engine::FindResource(name, ".json");
    std::string text;
    if (path && engine::ReadFile(*path, text)) {
      // With exceptions off, broken JSON gives a discarded value, which is not an object and ends
      // in the warning below.
      const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
      if (file.is_object()) ReadSettings(file, settings, context);
      else context.Warn("\"" + name + "\" is not a JSON object");
    } else {
      context.Warn("rotate-text settings \"" + name + "\" not found");
    }
  }
  // Runs last so the component's fields win, and also when the data file failed.
  ReadSettings(data, settings, context);
}

void RotateText::Awake() { refresh(); }

void RotateText::Update(float deltaTime) {
  (void)deltaTime;
  refresh();
}

void RotateText::refresh() {
  // The call that finds the text element stops there; its text is first remembered on a later
  // update.
  if (!textComponent) {
    textComponent = GetNode().GetComponent<engine::Text>();
    return;
  }
  // The engine keeps the shaped quads and hands them over at every draw, so nothing needs
  // rebuilding here; the text is remembered for the characters the quads belong to.
  const std::string& current = textComponent->GetText();
  // An empty text is not taken over, so Text() keeps the last non-empty one.
  if (!current.empty() && current != text) {
    text = current;
    characters = ShotTextLayout::ToUtf32(text);
  }
}

void RotateText::ModifyQuads(const engine::Text& textElement, std::vector<engine::GlyphQuad>& quads) {
  if (quads.empty()) return;
  // Each quad names its own character, so the turn never depends on the remembered text being
  // fresh (the text may change between this component's update and the draw).
  std::u32string chars;
  chars.reserve(quads.size());
  m_quads.resize(quads.size());
  for (size_t q = 0; q < quads.size(); ++q) {
    chars += quads[q].character;
    for (int k = 0; k < 4; ++k) m_quads[q][k] = {quads[q].corners[k].x, quads[q].corners[k].y, 0.0f};
  }
  ModifyQuads(m_quads, chars, textElement.FontSize(), settings, -1.0f);
  for (size_t q = 0; q < quads.size(); ++q) {
    for (int k = 0; k < 4; ++k) quads[q].corners[k] = {m_quads[q][k].x, m_quads[q][k].y};
  }
}
