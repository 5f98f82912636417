#pragma once
// A text entry: tap to focus, then typed text (IME composition shown while composing) goes in,
// with a line type, an optional character limit, and events on every change and at the end of
// editing. The platform shows its on-screen keyboard while a field has the focus.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/input/input.h"

namespace engine {

class Text;

class InputField : public Component, public PointerHandler, public TextInputReceiver {
 public:
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  LineType lineType = LineType::SingleLine;
  int characterLimit = 0;  // in characters (code points); 0 = no limit
  bool interactable = true;
  std::function<void(const std::string&)> onValueChanged;
  std::function<void(const std::string&)> onEndEdit;

  const std::string& GetText() const { return m_text; }
  // Sets the text (cut to the limit) without raising onValueChanged.
  void SetTextWithoutNotify(const std::string& text);
  // Sets the text and raises onValueChanged when it changed.
  void SetText(const std::string& text);
  const std::string& Composition() const { return m_composition; }
  // What the field shows: the text with the composition in progress at its end.
  std::string DisplayedText() const;

  void ActivateInputField();
  void DeactivateInputField();
  bool IsFocused() const;

  // Editing keys.
  void DeleteBackward();
  void DeleteForward() {}  // the caret is always at the end
  void Submit();

  // The texts it drives: "textComponent" and "placeholder" name child paths in the scene file.
  Text* textComponent = nullptr;
  Node* placeholder = nullptr;

  bool IsInteractable() const override { return interactable && IsActiveAndEnabled(); }
  void OnTap(const PointerEvent&) override { ActivateInputField(); }
  void OnTextInput(const std::string& text) override;
  void OnTextEditing(const std::string& composition, int cursor) override;
  void OnFocusLost() override;
  void OnTextKey(InputEvent::Key key) override;

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Awake() override;
  void OnDisable() override;

 private:
  void Insert(const std::string& text);
  void Refresh();
  std::string m_text;
  std::string m_composition;
  bool m_editing = false;
  std::string m_textPath, m_placeholderPath;
};

// UTF-8 helpers: the number of code points, and the prefix of at most `count` code points.
size_t Utf8Length(const std::string& text);
std::string Utf8Prefix(const std::string& text, size_t count);
// Removes the last code point.
void Utf8PopBack(std::string& text);

}  // namespace engine
