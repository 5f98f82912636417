/*
 * Provides two scene components, both configured from JSON in Load. One finds a button and a text
 * when it starts and counts taps into the text. The other moves the glyph quads of a text that is
 * already laid out horizontally, so that they run down in columns. Both must be registered by name
 * before a scene that uses them is loaded.
 */
#include "game/app/demo_components.h"

#include "engine/core/component_registry.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/input/button.h"

void DemoController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  ReadField(data, "button", buttonPath, context);
  ReadField(data, "status", statusPath, context);
  ReadField(data, "tappedText", tappedText, context);
}

void DemoController::Start() {
  engine::Node* buttonNode = GetNode().Find(buttonPath);
  engine::Node* statusNode = GetNode().Find(statusPath);
  auto* button = buttonNode ? buttonNode->GetComponent<engine::Button>() : nullptr;
  auto* status = statusNode ? statusNode->GetComponent<engine::Text>() : nullptr;
  // Either part missing leaves the button without a listener; the scene goes on with a warning.
  if (!button || !status) {
    engine::log::Warning("DemoController: '" + GetNode().Path() + "' needs a Button at '" + buttonPath +
                         "' and a Text at '" + statusPath + "'");
    return;
  }
  // The listener keeps raw pointers to this component and the text, so both must still exist
  // whenever the button fires.
  button->AddListener([this, status] {
    ++m_taps;
    // The first tap shows the text alone, the second adds ×2.
    status->SetText(tappedText + (m_taps > 1 ? " ×" + std::to_string(m_taps) : ""));
  });
}

void VerticalColumn::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  ReadField(data, "cellScale", cellScale, context);
  ReadField(data, "columnScale", columnScale, context);
}

bool VerticalColumn::TurnsInColumn(char32_t c) {
  switch (c) {
    case U'ー': case U'〜': case U'～': case U'…': case U'―': case U'－':
    case U'（': case U'）': case U'「': case U'」': case U'『': case U'』': case U'【': case U'】':
      return true;
    default:
      return false;
  }
}

void VerticalColumn::ModifyQuads(const engine::Text& text, std::vector<engine::GlyphQuad>& quads) {
  const engine::Rect rect = GetNode().Rect().LocalRect();
  const float cell = text.FontSize() * cellScale;
  const float columnStep = text.FontSize() * columnScale;
  // With font size 20, columnScale 1.3 and a rect from -50 to 50, the columns are centred at 40,
  // then 14, then -12.
  float columnX = rect.x + rect.w - text.FontSize() / 2;  // centre of the first (rightmost) column
  float y = rect.y;
  for (engine::GlyphQuad& quad : quads) {
    if (quad.character == U'\n') {
      // The break's own quad moves to the end of the column it closes, before the position jumps
      // to the next one.
      quad.Translate(engine::Vec2{columnX, y} - quad.origin);
      columnX -= columnStep;
      y = rect.y;
      continue;
    }
    // Centre the glyph's horizontal cell (pen to pen, around the font's middle) in the column cell.
    engine::Vec2 cellCentre{quad.origin.x + quad.advance / 2, quad.origin.y - text.FontSize() * 0.38f};
    engine::Vec2 target{columnX, y + cell / 2};
    quad.Translate(target - cellCentre);
    // Turning about the cell centre after the move keeps the glyph in its cell.
    if (TurnsInColumn(quad.character)) quad.Rotate(target, -90);
    y += cell;
  }
}

void RegisterDemoComponents() {
  engine::RegisterComponent<DemoController>("DemoController");
  engine::RegisterComponent<VerticalColumn>("VerticalColumn");
}
