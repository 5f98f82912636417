/*
 * Turns a string into textured quads in two cached stages. EnsureShaped runs HarfBuzz over each
 * line and stores one entry per code point, again only after the text, size, weight or font
 * generation changes. EnsureLayout calls it first, then breaks the entries into visual lines,
 * aligns them in the rectangle and builds one quad per character, again only when an input
 * differs. Emit lets the node's enabled modifiers change a copy of the quads, then tints,
 * transforms and draws them.
 */
#include "engine/text/text.h"

#include "engine/text/text_effects.h"

#include "engine/core/component_registry.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

#include <hb.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

std::atomic<uint64_t> g_shapeCount{0};

// Decodes UTF-8; each code point comes with the byte offset it starts at. Bad bytes become U+FFFD.
void DecodeUtf8(const std::string& text, std::vector<std::pair<char32_t, uint32_t>>& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    size_t length = 1;
    // The top bits of the lead byte give the length; C3 A9 gives 3 << 6 | 0x29 = U+00E9.
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 0x6) length = 2, cp = c & 0x1F;
    else if ((c >> 4) == 0xE) length = 3, cp = c & 0x0F;
    else if ((c >> 3) == 0x1E) length = 4, cp = c & 0x07;
    else length = 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back({0xFFFD, static_cast<uint32_t>(i)});
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back({ok ? cp : 0xFFFD, static_cast<uint32_t>(i)});
    // After a broken sequence only the lead byte is skipped: E3 41 42 gives U+FFFD, A, B, and the
    // letters are kept.
    i += ok ? length : 1;
  }
}

TextAlignment ParseAlignment(const std::string& name, bool& ok) {
  // The order must match the enum, and EnsureLayout relies on rows of three: LowerCenter is 7, so
  // row 7 / 3 = 2 and column 7 % 3 = 1.
  static const char* kNames[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
  for (int i = 0; i < 9; ++i) {
    if (name == kNames[i]) {
      ok = true;
      return static_cast<TextAlignment>(i);
    }
  }
  ok = false;
  return TextAlignment::UpperLeft;
}

}  // namespace

void GlyphQuad::Translate(Vec2 offset) {
  origin += offset;
  for (auto& c : corners) c += offset;
}

void GlyphQuad::Rotate(Vec2 center, float degrees) {
  // Read from the right: moves the centre to the origin, turns, and moves it back.
  Affine turn = Affine::Translate(center) * Affine::Rotation({0, 0, degrees}) * Affine::Translate(center * -1.0f);
  for (auto& c : corners) c = turn.Apply(c);
  origin = turn.Apply(origin);
}

uint64_t Text::ShapeCount() { return g_shapeCount.load(); }

Text::Text() = default;

void Text::SetText(std::string text) {
  if (text == m_text) return;
  m_text = std::move(text);
  m_shapeDirty = true;
}

void Text::SetFontSize(float size) {
  // clamp would let NaN through, and NaN compares unequal to any size, so every call would
  // reshape.
  if (!std::isfinite(size)) return;
  size = std::clamp(size, 1.0f, 512.0f);
  if (size == m_fontSize) return;
  m_fontSize = size;
  m_shapeDirty = true;
}

void Text::SetBold(bool bold) {
  if (bold == m_bold) return;
  m_bold = bold;
  m_shapeDirty = true;
}

std::string Text::SourceFile() const {
  if (!m_sourceFile.empty()) return m_sourceFile;
  if (node() && GetNode().GetScene()) return GetNode().GetScene()->File();
  return "<code>";
}

bool Text::EnsureShaped() {
  // Checked before m_font is used: after SetFontFile the old pointer may be to a deleted font.
  if (m_fontGeneration != FontLibrary::Shared().Generation()) m_shapeDirty = true;
  if (!m_shapeDirty) return m_font != nullptr;
  // Cleared even when no font is found, so a missing font is not looked up again until something
  // changes.
  m_shapeDirty = false;
  m_fontGeneration = FontLibrary::Shared().Generation();
  m_layoutValid = false;
  m_font = FontLibrary::Shared().Get(m_bold ? FontStyle::Bold : FontStyle::Regular,
                                     static_cast<int>(std::lround(m_fontSize)));
  m_chars.clear();
  m_lineWidths.clear();
  if (!m_font) return false;
  Shape(*m_font);
  return true;
}

// Shapes each line between newlines on its own and folds the glyphs back onto code points, so
// m_chars has one entry per code point, newlines included, with x counted from the start of its
// line.
void Text::Shape(Font& font) {
  g_shapeCount++;
  std::vector<std::pair<char32_t, uint32_t>> codepoints;
  DecodeUtf8(m_text, codepoints);
  m_chars.resize(codepoints.size());
  std::string missing;
  hb_buffer_t* buffer = hb_buffer_create();
  size_t lineStart = 0;
  int line = 0;
  // The <= gives empty text one line and "a\n" a second, empty one.
  while (lineStart <= codepoints.size()) {
    size_t lineEnd = lineStart;
    while (lineEnd < codepoints.size() && codepoints[lineEnd].first != U'\n') ++lineEnd;
    uint32_t byteStart = lineStart < codepoints.size() ? codepoints[lineStart].second : static_cast<uint32_t>(m_text.size());
    uint32_t byteEnd = lineEnd < codepoints.size() ? codepoints[lineEnd].second : static_cast<uint32_t>(m_text.size());
    // Characters of this line by their byte offset, for mapping clusters back.
    for (size_t i = lineStart; i < lineEnd; ++i) m_chars[i] = {codepoints[i].first, line, 0, 0, 0, {}};
    float pen = 0;
    if (byteEnd > byteStart) {
      hb_buffer_clear_contents(buffer);
      // The whole text is passed with a range, so cluster values are byte offsets into m_text and
      // compare directly with those in codepoints.
      hb_buffer_add_utf8(buffer, m_text.data(), static_cast<int>(m_text.size()), byteStart,
                         static_cast<int>(byteEnd - byteStart));
      // Set before the guess, which then fills in only script and language. Left to right keeps
      // the clusters rising, so charCursor need only move forward.
      hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font.Harfbuzz(), buffer, nullptr, 0);
      unsigned count = 0;
      hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
      hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
      size_t charCursor = lineStart;
      for (unsigned g = 0; g < count; ++g) {
        // Advance to the character this glyph's cluster starts at.
        while (charCursor + 1 < lineEnd && codepoints[charCursor + 1].second <= infos[g].cluster) {
          ++charCursor;
          // Characters passed over here belong to the cluster before: in an "fi" ligature the i
          // keeps advance 0 and sits at the ligature's right edge.
          m_chars[charCursor].x = pen;
        }
        ShapedChar& c = m_chars[charCursor];
        if (c.advance == 0 && c.glyph == 0) c.x = pen;
        // A character draws one glyph, the first real one of its cluster; later ones only widen
        // the advance.
        if (c.glyph == 0 && infos[g].codepoint != 0) {
          c.glyph = infos[g].codepoint;
          c.image = font.Glyph(c.glyph);
          // The image is a copy, so the shaping offset does not reach the font's cached glyph.
          // HarfBuzz's y runs up, hence the minus.
          c.image.bearing += Vec2{positions[g].x_offset / 64.0f, -positions[g].y_offset / 64.0f};
        }
        if (infos[g].codepoint == 0 && c.character != U' ' && c.character != U'\t') {
          char code[16];
          std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.character));
          if (missing.find(code) == std::string::npos) missing += std::string(missing.empty() ? "" : ", ") + code;
        }
        float advance = positions[g].x_advance / 64.0f;
        c.advance += advance;
        pen += advance;
      }
      // Characters folded into a cluster before them sit at the end of that cluster.
      for (size_t i = charCursor + 1; i < lineEnd; ++i) m_chars[i].x = pen;
    }
    m_lineWidths.push_back(pen);
    if (lineEnd < codepoints.size()) m_chars[lineEnd] = {U'\n', line, pen, 0, 0, {}};
    lineStart = lineEnd + 1;
    ++line;
  }
  hb_buffer_destroy(buffer);
  FontLibrary::Shared().Atlas().Flush();
  if (!missing.empty()) {
    log::Warning(SourceFile() + ": node '" + (node() ? GetNode().Path() : "?") + "': the font lacks " + missing +
                 " in text \"" + m_text + "\" (left blank)");
  }
}

float Text::LineHeight() {
  EnsureShaped();
  return m_font ? m_font->LineHeight() * lineSpacing : 0;
}

float Text::PreferredWidth() {
  EnsureShaped();
  float widest = 0;
  for (float w : m_lineWidths) widest = std::max(widest, w);
  return widest;
}

float Text::PreferredHeight() {
  // Laying out brings m_visualLines up to date; with wrap on, the height therefore depends on the
  // node's width.
  Quads();
  if (!m_font || m_text.empty()) return 0;
  return static_cast<float>(m_visualLines.size()) * LineHeight();
}

namespace {
// Characters that may not begin a line in Japanese: they stay at the end of the line before.
bool NoLineStart(char32_t c) {
  static const std::u32string kChars = U"、。，．,.）)」』】〕〉》！？!?ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ…‥・：；:;";
  return kChars.find(c) != std::u32string::npos;
}
bool BreaksAtSpaces(char32_t c) { return c < 0x2E80 && c != U' '; }  // scripts written with spaces
}  // namespace

// Walks the characters and closes a visual line where the next one would pass the width. Positions
// stay those of the unbroken line; each visual line keeps in shift the x of its first character.
// With characters 10 wide and width 45, "aa bbb" overflows at the b from 40 to 50, breaks after
// the space, and the second line gets shift 30.
void Text::BreakLines(float width) {
  m_visualLines.clear();
  m_charLine.assign(m_chars.size(), 0);
  if (m_chars.empty()) {
    m_visualLines.push_back({});
    return;
  }
  size_t start = 0;  // first character of the current visual line
  VisualLine current;
  auto finish = [&](size_t end) {  // closes the line [start, end)
    current.width = 0;
    for (size_t k = start; k < end; ++k) {
      if (m_chars[k].character != U'\n') current.width = std::max(current.width, m_chars[k].x + m_chars[k].advance - current.shift);
      m_charLine[k] = static_cast<int>(m_visualLines.size());
    }
    m_visualLines.push_back(current);
  };
  for (size_t i = 0; i < m_chars.size(); ++i) {
    const ShapedChar& c = m_chars[i];
    if (i > start && c.line != m_chars[i - 1].line) {
      // The character after a line break starts the next unbroken line.
      finish(i);
      start = i;
      current = {};
      continue;
    }
    // The first character stays whatever the width, so each line makes progress. Spaces and
    // newlines may pass the edge.
    if (!wrap || i == start || c.character == U'\n' || c.character == U' ') continue;
    // The small margin keeps text in a box of exactly its own width from wrapping through float
    // rounding.
    if (c.x + c.advance - current.shift <= width + 0.01f) continue;
    if (NoLineStart(c.character)) continue;  // hangs past the edge instead of starting a line
    // Stays at i when one word fills the whole line, which is then cut before the character that
    // does not fit.
    size_t breakAt = i;
    if (BreaksAtSpaces(c.character)) {
      // Move the whole word down: break after the last space of this line.
      for (size_t k = i; k > start; --k) {
        if (m_chars[k - 1].character == U' ') {
          breakAt = k;
          break;
        }
        if (!BreaksAtSpaces(m_chars[k - 1].character)) {
          breakAt = k;
          break;
        }
      }
      if (breakAt == start) breakAt = i;
    }
    finish(breakAt);
    start = breakAt;
    current = {m_chars[breakAt].x, 0};
    // Steps back so the characters moved down are measured again against the new shift.
    i = breakAt;
  }
  finish(m_chars.size());
}

void Text::EnsureLayout(Vec2 rectSize, Vec2 rectMin) {
  // EnsureShaped has to run first, as it clears m_layoutValid when it shapes again. Alignment,
  // spacing and wrap can be assigned without marking anything dirty, so their last values are
  // compared below.
  bool fresh = EnsureShaped() && !m_layoutValid;
  if (!fresh && m_layoutValid && m_layoutSize == rectSize && m_layoutMin == rectMin && m_layoutAlignment == alignment &&
      m_layoutSpacing == lineSpacing && m_layoutWrap == wrap) {
    return;
  }
  m_layoutValid = true;
  m_layoutSize = rectSize;
  m_layoutMin = rectMin;
  m_layoutAlignment = alignment;
  m_layoutSpacing = lineSpacing;
  m_layoutWrap = wrap;
  m_quads.clear();
  if (!m_font) {
    m_visualLines.assign(1, {});
    return;
  }
  BreakLines(rectSize.x);
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  const float lineHeight = m_font->LineHeight() * lineSpacing;
  const float blockHeight = static_cast<float>(m_visualLines.size()) * lineHeight;
  // With a height of 100 and two lines of 30, the block starts 20 down for the middle row and 40
  // down for the lower.
  float top = rectMin.y;
  if (row == 1) top += (rectSize.y - blockHeight) / 2;
  if (row == 2) top += rectSize.y - blockHeight;
  m_quads.reserve(m_chars.size());
  for (size_t i = 0; i < m_chars.size(); ++i) {
    const ShapedChar& c = m_chars[i];
    const int visual = m_charLine[i];
    const float lineWidth = m_visualLines[visual].width;
    float left = rectMin.x - m_visualLines[visual].shift;
    if (column == 1) left += (rectSize.x - lineWidth) / 2;
    if (column == 2) left += rectSize.x - lineWidth;
    GlyphQuad quad;
    quad.index = static_cast<int>(i);
    quad.character = c.character;
    quad.line = visual;
    quad.origin = {left + c.x, top + m_font->Ascender() + visual * lineHeight};
    quad.advance = c.advance;
    quad.texture = c.image.texture;
    quad.visible = c.image.texture != 0;
    Vec2 p = quad.origin + c.image.bearing;
    Vec2 s = c.image.pixels.Size();
    quad.corners[0] = p;
    quad.corners[1] = {p.x + s.x, p.y};
    quad.corners[2] = {p.x + s.x, p.y + s.y};
    quad.corners[3] = {p.x, p.y + s.y};
    if (!quad.visible) {
      // An invisible quad still marks the character's cell: pen to pen along the baseline.
      quad.corners[0] = quad.corners[3] = quad.origin;
      quad.corners[1] = quad.corners[2] = {quad.origin.x + c.advance, quad.origin.y};
    }
    const Rect& r = c.image.pixels;
    const Vec2 page = c.image.pageSize;
    // Characters without an image keep the page size of 1 by 1, so nothing divides by zero.
    quad.uv[0] = {r.x / page.x, r.y / page.y};
    quad.uv[1] = {(r.x + r.w) / page.x, r.y / page.y};
    quad.uv[2] = {(r.x + r.w) / page.x, (r.y + r.h) / page.y};
    quad.uv[3] = {r.x / page.x, (r.y + r.h) / page.y};
    m_quads.push_back(quad);
  }
}

const std::vector<GlyphQuad>& Text::Quads() {
  Rect r = node() ? GetNode().Rect().LocalRect() : Rect{};
  EnsureLayout(r.Size(), r.Min());
  return m_quads;
}

void Text::Load(const nlohmann::json& data, const LoadContext& context) {
  Graphic::Load(data, context);
  m_sourceFile = context.file;
  if (auto it = data.find("text"); it != data.end()) {
    if (it->is_string()) SetText(it->get<std::string>());
    else context.Warn("\"text\" is not a string");
  }
  float size = m_fontSize;
  if (ReadField(data, "fontSize", size, context)) SetFontSize(size);
  bool bold = m_bold;
  if (ReadField(data, "bold", bold, context)) SetBold(bold);
  ReadField(data, "lineSpacing", lineSpacing, context);
  ReadField(data, "wrap", wrap, context);
  if (auto it = data.find("alignment"); it != data.end() && it->is_string()) {
    bool ok = false;
    alignment = ParseAlignment(it->get<std::string>(), ok);
    if (!ok) context.Warn("unknown alignment \"" + it->get<std::string>() + "\"");
  }
}

// An Emit that follows with the same rectangle finds the layout ready.
void Text::PrepareFrame(const DrawItem& item) { EnsureLayout(item.localRect.Size(), item.localRect.Min()); }

void Text::Emit(DrawList& list, const DrawItem& item) {
  EnsureLayout(item.localRect.Size(), item.localRect.Min());
  const std::vector<GlyphQuad>* quads = &m_quads;
  bool modified = false;
  for (auto& component : GetNode().Components()) {
    if (!component->IsEnabled()) continue;
    if (auto* modifier = dynamic_cast<TextQuadModifier*>(component.get())) {
      if (!modified) {
        // Modifiers work on a copy, made only when one is present, because m_quads is cached and
        // would otherwise be altered again at each Emit. Each modifier sees the result of those
        // before it.
        m_scratch = m_quads;
        modified = true;
      }
      modifier->ModifyQuads(*this, m_scratch);
    }
  }
  if (modified) quads = &m_scratch;
  Color base = color;
  base.a *= item.alpha;
  for (const GlyphQuad& quad : *quads) {
    if (!quad.visible || quad.texture == 0) continue;
    Color32 c = Color32::From(base * quad.color);
    if (c.a == 0) continue;
    Vec2 corners[4];
    // The layout is in the node's local space, so moving the node needs no new layout; the world
    // transform enters only here.
    for (int k = 0; k < 4; ++k) corners[k] = item.world.Apply(quad.corners[k]);
    list.AddQuad(quad.texture, item.clip, corners, quad.uv, c);
  }
}

void RegisterTextComponents() {
  RegisterComponent<Text>("Text");
  RegisterComponent<Shadow>("Shadow");
  RegisterComponent<Outline>("Outline");
}

}  // namespace engine
