// Adds whole amounts to top-level number fields of a stored JSON object text in one pass, keeping
// every other byte as it is. A verdict adds one to two counters of an entry; doing that with
// SQLite's JSON functions parses the entry three times and renders it again, which was most of the
// writer's time under a verdict load.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace server {

struct FieldIncrement {
  std::string_view field;  // a plain name (letters, digits, '_'), matched against unescaped keys
  int64_t amount = 0;
};

// The object with each field's integer value raised by its amount, and missing fields appended
// with the amount as their value. Nothing when this cannot be done exactly and the caller must use
// the general path: the text is not one well-formed JSON object, a field holds anything but an
// integer, a key is written with escapes, a field is named twice, or a sum leaves 64 bits.
std::optional<std::string> IncrementJsonFields(std::string_view object, std::span<const FieldIncrement> increments);

}  // namespace server
