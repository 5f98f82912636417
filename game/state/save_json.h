#pragma once
// JSON of the save records: one member a field, named as the field and in declaration order.
// Writing builds the text directly (the main record is written often); reading takes the members it
// knows, ignores the rest and leaves a missing or mistyped member at its type default.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/state/save_records.h"

namespace SaveJson {

void AppendEscaped(std::string& out, const std::string& text);

struct FieldProbe {
  template <class T>
  void operator()(const char*, T&) {}
};

template <class T>
concept Record = requires(T& t, FieldProbe& p) { VisitFields(t, p); };

// ----- writing -------------------------------------------------------------------------------

inline void Write(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void Write(std::string& out, int value) { out += std::to_string(value); }
inline void Write(std::string& out, int64_t value) { out += std::to_string(value); }
inline void Write(std::string& out, const std::string& value) { AppendEscaped(out, value); }
inline void Write(std::string& out, const std::vector<bool>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    Write(out, static_cast<bool>(values[i]));
  }
  out += ']';
}
template <Record T>
void Write(std::string& out, const T& record);
template <class T>
void Write(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    Write(out, values[i]);
  }
  out += ']';
}

struct MemberWriter {
  std::string& out;
  bool first = true;
  template <class T>
  void operator()(const char* name, T& value) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
    Write(out, static_cast<const T&>(value));
  }
};

template <Record T>
void Write(std::string& out, const T& record) {
  out += '{';
  MemberWriter writer{out};
  VisitFields(const_cast<T&>(record), writer);
  out += '}';
}

template <Record T>
std::string ToJson(const T& record) {
  std::string out;
  out.reserve(4096);
  Write(out, record);
  return out;
}

// ----- reading -------------------------------------------------------------------------------

inline void Read(const nlohmann::json& j, bool& value) {
  if (j.is_boolean()) value = j.get<bool>();
}
inline void Read(const nlohmann::json& j, int& value) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) value = static_cast<int>(u);
      return;
    }
    int64_t n = j.get<int64_t>();
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) value = static_cast<int>(n);
  }
}
inline void Read(const nlohmann::json& j, int64_t& value) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) value = static_cast<int64_t>(u);
      return;
    }
    value = j.get<int64_t>();
  }
}
inline void Read(const nlohmann::json& j, std::string& value) {
  if (j.is_string()) value = j.get<std::string>();
}
inline void Read(const nlohmann::json& j, std::vector<bool>& values) {
  if (!j.is_array()) return;
  values.clear();
  for (const auto& e : j) values.push_back(e.is_boolean() && e.get<bool>());
}
template <Record T>
void Read(const nlohmann::json& j, T& record);
template <class T>
void Read(const nlohmann::json& j, std::vector<T>& values) {
  if (!j.is_array()) return;
  values.clear();
  values.reserve(j.size());
  for (const auto& e : j) {
    T value{};
    Read(e, value);
    values.push_back(std::move(value));
  }
}

struct MemberReader {
  const nlohmann::json& object;
  template <class T>
  void operator()(const char* name, T& value) {
    auto it = object.find(name);
    if (it != object.end()) Read(*it, value);
  }
};

template <Record T>
void Read(const nlohmann::json& j, T& record) {
  if (!j.is_object()) return;
  MemberReader reader{j};
  VisitFields(record, reader);
}

// Parses a record from JSON text. False when the text is not a JSON object (the record is then
// left as it was).
template <Record T>
bool FromJson(const std::string& text, T& record) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  T parsed{};
  Read(j, parsed);
  record = std::move(parsed);
  return true;
}

}  // namespace SaveJson
