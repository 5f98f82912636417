/*
 * Edits a UTF-8 string at its end only, keeping the committed text apart from the IME composition
 * and showing the two joined. Typed text, keys and setters change one of these strings and then
 * call Refresh, which updates the text node and the placeholder. An edit begins in
 * ActivateInputField and ends in OnFocusLost, which is reached through the input system when the
 * field has the focus and directly when it does not. Limits count code points, so cuts never fall
 * inside a character's bytes.
 */
#include "engine/widgets/input_field.h"

#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/text/text.h"

namespace engine {

namespace {
// Bytes after the first of a multi-byte character have the form 10xxxxxx, so counting the other
// bytes counts code points.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

size_t Utf8Length(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) count += !IsContinuation(c);
  return count;
}

std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
      // Tested before counting, so the cut falls just ahead of the first character too many: with
      // two 3-byte characters, an "x" and a count of 2, it returns the first 6 bytes.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

void Utf8PopBack(std::string& text) {
  while (!text.empty() && IsContinuation(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (!text.empty()) text.pop_back();
}

void InputField::Load(const nlohmann::json& data, const LoadContext& context) {
  if (auto it = data.find("lineType"); it != data.end() && it->is_string()) {
    const std::string type = *it;
    if (type == "SingleLine") lineType = LineType::SingleLine;
    else if (type == "MultiLineSubmit") lineType = LineType::MultiLineSubmit;
    else if (type == "MultiLineNewline") lineType = LineType::MultiLineNewline;
    else context.Warn("unknown lineType " + type);
  }
  ReadField(data, "characterLimit", characterLimit, context);
  ReadField(data, "interactable", interactable, context);
  ReadField(data, "text", m_text, context);
  ReadField(data, "textComponent", m_textPath, context);
  ReadField(data, "placeholder", m_placeholderPath, context);
}

void InputField::Awake() {
  // Pointers already set in code win over the paths from the scene file.
  if (!textComponent && !m_textPath.empty()) {
    if (Node* node = GetNode().Find(m_textPath)) textComponent = node->GetComponent<Text>();
  }
  if (!placeholder && !m_placeholderPath.empty()) placeholder = GetNode().Find(m_placeholderPath);
  Refresh();
}

// A disabled field must not hold on to the focus; an edit in progress ends here and raises
// onEndEdit.
void InputField::OnDisable() { DeactivateInputField(); }

bool InputField::IsFocused() const {
  Input* input = Input::Current();
  return input && input->Focus() == this;
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  if (Input* input = Input::Current()) input->SetFocus(this);
  m_editing = true;
}

void InputField::DeactivateInputField() {
  if (IsFocused()) Input::Current()->SetFocus(nullptr);  // calls OnFocusLost
  else if (m_editing) OnFocusLost();
}

void InputField::SetTextWithoutNotify(const std::string& text) {
  m_text = characterLimit > 0 ? Utf8Prefix(text, static_cast<size_t>(characterLimit)) : text;
  Refresh();
}

void InputField::SetText(const std::string& text) {
  std::string before = m_text;
  SetTextWithoutNotify(text);
  // Compared after the cut to the limit: with a limit of 3, setting "abcd" over "abc" raises
  // nothing.
  if (m_text != before && onValueChanged) onValueChanged(m_text);
}

std::string InputField::DisplayedText() const { return m_text + m_composition; }

void InputField::Insert(const std::string& text) {
  if (text.empty()) return;
  std::string added = text;
  if (characterLimit > 0) {
    size_t have = Utf8Length(m_text);
    // The sizes are unsigned, so a text already past the limit needs the explicit 0; the
    // subtraction would wrap to a huge number. With a limit of 5 and 3 characters present, 2 more
    // fit.
    size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
    added = Utf8Prefix(added, room);
  }
  if (added.empty()) return;
  m_text += added;
  Refresh();
  if (onValueChanged) onValueChanged(m_text);
}

// Committed text replaces the composition and is inserted piece by piece between line breaks.
// "ab\r\ncd" gives "ab", one line break and "cd" in a newline field; the other types take "ab",
// submit and drop the rest.
void InputField::OnTextInput(const std::string& text) {
  m_composition.clear();
  // A line break ends a single line or a submitting field; only a newline field keeps it.
  size_t start = 0;
  while (start <= text.size()) {
    size_t brk = text.find_first_of("\r\n", start);
    Insert(text.substr(start, brk == std::string::npos ? std::string::npos : brk - start));
    if (brk == std::string::npos) break;
    if (lineType == LineType::MultiLineNewline) {
      Insert("\n");
    } else {
      Refresh();
      Submit();
      return;
    }
    start = brk + 1;
    if (text[brk] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  // Insert returns without refreshing when nothing fits or the text is empty, and the cleared
  // composition would then stay on screen.
  Refresh();
}

void InputField::OnTextEditing(const std::string& composition, int) {
  m_composition = composition;
  Refresh();
}

void InputField::DeleteBackward() {
  if (!m_composition.empty() || m_text.empty()) return;  // the IME owns keys while composing
  Utf8PopBack(m_text);
  Refresh();
  if (onValueChanged) onValueChanged(m_text);
}

void InputField::Submit() { DeactivateInputField(); }

void InputField::OnTextKey(InputEvent::Key key) {
  switch (key) {
    case InputEvent::Key::Backspace: DeleteBackward(); break;
    case InputEvent::Key::Delete: DeleteForward(); break;
    case InputEvent::Key::Return:
      // The key brings no typed text of its own: a newline field takes a line break, the others end.
      if (!m_composition.empty()) break;
      if (lineType == LineType::MultiLineNewline) Insert("\n");
      else Submit();
      break;
    case InputEvent::Key::None: break;
  }
}

void InputField::OnFocusLost() {
  if (!m_editing) return;
  // Cleared before the callback, so ending the edit again from inside onEndEdit does not raise it
  // a second time.
  m_editing = false;
  m_composition.clear();
  Refresh();
  if (onEndEdit) onEndEdit(m_text);
}

void InputField::Refresh() {
  std::string shown = DisplayedText();
  if (textComponent) textComponent->SetText(shown);
  // The composition counts as content, so the placeholder hides as soon as composing starts.
  if (placeholder) placeholder->SetActive(shown.empty());
}

}  // namespace engine
