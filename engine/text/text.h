#pragma once
// A text in its node's rectangle: size, bold, one of nine alignments, colour, line spacing.
// It is drawn as one quad per character in text order (spaces and line breaks included, as
// invisible quads), so other code can rearrange the characters: components on the same node that
// implement TextQuadModifier get the quads before they are drawn (vertical captions do this).
// Shaping is cached and redone only when the text, the style or the size change.
#include "engine/render/graphic.h"
#include "engine/text/font_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct GlyphQuad {
  int index = 0;             // character index in text order
  char32_t character = 0;
  int line = 0;
  bool visible = false;      // false for spaces, line breaks and characters the font lacks
  Vec2 origin;               // pen position on the baseline (local space of the node)
  float advance = 0;         // how far the pen moves after this character
  Vec2 corners[4];           // local space: top-left, top-right, bottom-right, bottom-left
  Vec2 uv[4];
  TextureId texture = 0;
  Color color = Color::White();  // multiplied with the text's colour

  // Moves the whole quad (and its origin) by an offset.
  void Translate(Vec2 offset);
  // Turns the quad about a point by degrees (counter-clockwise on screen).
  void Rotate(Vec2 center, float degrees);
  Vec2 Center() const { return (corners[0] + corners[2]) * 0.5f; }
};

class Text;

// Implemented by a component on the same node as a Text to change its quads each frame.
class TextQuadModifier {
 public:
  virtual ~TextQuadModifier() = default;
  virtual void ModifyQuads(const Text& text, std::vector<GlyphQuad>& quads) = 0;
};

class Text : public Graphic {
 public:
  Text();

  void SetText(std::string text);
  const std::string& GetText() const { return m_text; }
  void SetFontSize(float size);
  float FontSize() const { return m_fontSize; }
  void SetBold(bool bold);
  bool Bold() const { return m_bold; }
  TextAlignment alignment = TextAlignment::UpperLeft;
  float lineSpacing = 1.0f;  // multiple of the font's line height
  // Breaks lines that would pass the rectangle's width: between any two Japanese characters
  // (never before closing punctuation or small kana), at spaces in other scripts.
  bool wrap = false;

  // Size the text wants: its widest unbroken line, and its lines (as wrapped in the current
  // rectangle) times the line height.
  float PreferredWidth();
  float PreferredHeight();
  float LineHeight();
  // The quads as laid out in the node's rectangle, before any modifier (lays out if needed).
  const std::vector<GlyphQuad>& Quads();

  // How many times any text has been shaped (for checking that unchanged text is not reshaped).
  static uint64_t ShapeCount();

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void PrepareFrame(const DrawItem& item) override;
  void Emit(DrawList& list, const DrawItem& item) override;

 private:
  struct ShapedChar {
    char32_t character = 0;
    int line = 0;
    float x = 0;          // pen x along its line
    float advance = 0;
    uint32_t glyph = 0;   // 0: nothing to draw
    GlyphImage image;
  };
  bool EnsureShaped();
  void EnsureLayout(Vec2 rectSize, Vec2 rectMin);
  void BreakLines(float width);
  void Shape(Font& font);
  std::string SourceFile() const;

  std::string m_text;
  float m_fontSize = 36;
  bool m_bold = false;
  std::string m_sourceFile;

  bool m_shapeDirty = true;
  Font* m_font = nullptr;
  uint64_t m_fontGeneration = 0;
  std::vector<ShapedChar> m_chars;
  std::vector<float> m_lineWidths;

  bool m_layoutValid = false;
  Vec2 m_layoutMin, m_layoutSize;
  TextAlignment m_layoutAlignment = TextAlignment::UpperLeft;
  float m_layoutSpacing = 1;
  bool m_layoutWrap = false;
  struct VisualLine {
    float shift = 0;  // pen x of its first character within its unbroken line
    float width = 0;
  };
  std::vector<VisualLine> m_visualLines;
  std::vector<int> m_charLine;  // visual line of each character
  std::vector<GlyphQuad> m_quads;
  std::vector<GlyphQuad> m_scratch;
};

// Registers Text with the component registry.
void RegisterTextComponents();

}  // namespace engine
