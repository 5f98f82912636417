// Helpers both SQL stores share: safe field names and ISO dates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Letters, digits and underscores, 1 to 64 characters: the only field names that reach SQL text.
bool IsSafeFieldName(std::string_view name);

// "2024-01-31T04:00:00.000Z" for milliseconds since 1970 (UTC), and back; false when malformed.
std::string FormatIsoDate(int64_t millis);
bool ParseIsoDate(std::string_view text, int64_t* millis);

}  // namespace server
