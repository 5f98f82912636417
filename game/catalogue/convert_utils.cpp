/*
 * Turns loosely typed JSON values into int or bool without throwing on a wrong type. Each branch
 * of ToInt32 either returns a value in int range or ends in Illegal, which logs and hands back the
 * caller's default.
 */
#include "game/catalogue/convert_utils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/log.h"

namespace ConvertUtils {

namespace {

int Illegal(int default_value) {
  engine::log::Error("Illegal Data !!!!");
  return default_value;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

}  // namespace

int ToInt32(const nlohmann::json& value, int default_value) {
  // Null counts as zero and not as bad data, so it is neither logged nor replaced by the default.
  if (value.is_null()) return 0;
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    // Values above the int64 range would wrap in n: 18446744073709551615 reads as -1 and would
    // pass the range test below, so unsigned values are compared in their own type.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      return Illegal(default_value);
    }
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return Illegal(default_value);
    return static_cast<int>(n);
  }
  if (value.is_number_float()) {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The range is tested after
    // rounding and before the cast, which is undefined for values that do not fit.
    double d = std::round(value.get<double>());
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
      return Illegal(default_value);
    }
    return static_cast<int>(d);
  }
  if (value.is_string()) {
    std::string text = Trim(value.get<std::string>());
    // std::from_chars does not accept a leading '+', so it is removed: "+5" gives 5.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    int n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be used up: "12.5" stops at the dot and falls through to Illegal.
    if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty()) return n;
  }
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return Illegal(default_value);
}

int ToInt32(const nlohmann::json& obj, const std::string& key, int default_value) {
  if (!obj.is_object()) return Illegal(default_value);
  auto it = obj.find(key);
  // A missing key gives 0 like a null member; the default is kept for values of the wrong kind.
  if (it == obj.end()) return 0;
  return ToInt32(*it, default_value);
}

bool ToBool(const nlohmann::json& value, bool default_value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) {
    std::string text = Trim(value.get<std::string>());
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true") return true;
    if (text == "false") return false;
  }
  // Numbers and null land here too; 1 is not taken as true.
  engine::log::Error("Illegal Data !!!!");
  return default_value;
}

}  // namespace ConvertUtils
