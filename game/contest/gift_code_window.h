#pragma once
// Redeeming an operator-issued gift code for free diamonds: the logic behind the gift-code screen's
// confirm button. The screen supplies its input text and the message box, header animation and
// closing it needs.
#include <functional>
#include <string>

class GiftCodeWindow {
 public:
  struct NCMBGiftCodeKeys {
    static constexpr const char* Code = "Code";
    static constexpr const char* Amount = "Amount";
  };
  struct NCMBGiftCodeQuery {
    static constexpr const char* GiftCode = "GiftCode";
  };

  // What the screen provides.
  std::function<std::string()> inputText;
  // The error box with a message key; is_success chooses the "Success" title.
  std::function<void(const std::string& message_key, bool is_success)> showMessage;
  std::function<void()> startDiamondAnimation;
  std::function<void()> closeScreen;
  // The backend client; none means the one the contest service is attached to.
  class BackendClient* client = nullptr;

  // The confirm button. The diamonds are credited only once the backend has confirmed the delete
  // of the code's object, so one code pays once even when two installs redeem it together.
  void ReceiveSpecialGift();
};
