#pragma once
// Tolerant conversions of values read from backend objects: a wrong value is logged
// ("Illegal Data !!!!") and replaced by the caller's default.
#include <string>

#include <nlohmann/json.hpp>

namespace ConvertUtils {

// The member `key` of obj as an integer: a number or numeric text; a missing or null member gives 0.
int ToInt32(const nlohmann::json& obj, const std::string& key, int default_value);
// The same for a value already read.
int ToInt32(const nlohmann::json& value, int default_value);
// The value's text as a boolean ("True"/"False", letter case ignored).
bool ToBool(const nlohmann::json& value, bool default_value);

}  // namespace ConvertUtils
