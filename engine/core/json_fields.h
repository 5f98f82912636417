#pragma once
// Reading fields of scene-file objects without trusting them: a field of the wrong type is
// warned about (naming the file and the node) and leaves the value as it was.
#include "engine/core/component.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace engine {

// True when the field is present and was read into `out`.
template <class T>
bool ReadField(const nlohmann::json& data, const char* key, T& out, const LoadContext& context) {
  if (!data.is_object()) return false;
  auto it = data.find(key);
  if (it == data.end()) return false;
  const nlohmann::json& value = *it;
  if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) {
      out = value.get<bool>();
      return true;
    }
  } else if constexpr (std::is_integral_v<T>) {
    if (value.is_number()) {
      double v = value.get<double>();
      if (std::isfinite(v)) {
        v = std::clamp(v, static_cast<double>(std::numeric_limits<T>::lowest()), static_cast<double>(std::numeric_limits<T>::max()));
        out = static_cast<T>(v);
        return true;
      }
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (value.is_number()) {
      double v = value.get<double>();
      if (std::isfinite(v) && std::abs(v) < 1e9) {
        out = static_cast<T>(v);
        return true;
      }
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) {
      out = value.get<std::string>();
      return true;
    }
  } else {
    static_assert(sizeof(T) == 0, "ReadField: unsupported type");
  }
  context.Warn(std::string("field \"") + key + "\" has a value of the wrong type (ignored)");
  return false;
}

}  // namespace engine
