#pragma once
// JSON of the save records: one member a field, named as the field and in declaration order.
// Writing builds the text directly (the main record is written often); reading takes the members it
// knows, ignores the rest and leaves a missing or mistyped member at its type default.
// Text that is not valid UTF-8 is replaced when written and refused when read.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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
inline void Write(std::string& out, int64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}
inline void Write(std::string& out, int value) { Write(out, static_cast<int64_t>(value)); }
inline void Write(std::string& out, const std::string& value) { AppendEscaped(out, value); }
template <Record T>
void Write(std::string& out, const T& record);
template <class T>
void Write(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    const auto& value = values[i];  // a bool proxy for std::vector<bool>
    Write(out, static_cast<const T&>(value));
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
// A small pull reader that fills the records directly (no document in between): a full save reads
// in a fraction of the time a JSON document would take. Malformed JSON fails the whole read.

class Cursor {
 public:
  static constexpr int kMaxDepth = 200;

  Cursor(const char* begin, const char* end) : m_p(begin), m_end(end) {}
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; m_p = m_end; }
  void SkipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }
  // The next significant character (0 at the end).
  char Peek() {
    SkipSpace();
    return m_p < m_end ? *m_p : '\0';
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++m_p;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return m_p == m_end;
  }
  bool String(std::string& out);
  // A number; `integral` false when it has a fraction, an exponent or does not fit 64 bits.
  bool Number(int64_t& value, bool& integral);
  bool Literal(const char* word);
  bool SkipValue();
  bool Enter() { return ++m_depth <= kMaxDepth || (Fail(), false); }
  void Leave() { --m_depth; }

 private:
  const char* m_p;
  const char* m_end;
  int m_depth = 0;
  bool m_ok = true;
};

inline void Read(Cursor& c, bool& value) {
  char n = c.Peek();
  if (n == 't' && c.Literal("true")) {
    value = true;
  } else if (n == 'f' && c.Literal("false")) {
    value = false;
  } else {
    c.SkipValue();
  }
}
inline void Read(Cursor& c, int64_t& value) {
  char n = c.Peek();
  if (n == '-' || (n >= '0' && n <= '9')) {
    int64_t v = 0;
    bool integral = false;
    if (c.Number(v, integral) && integral) value = v;
  } else {
    c.SkipValue();
  }
}
inline void Read(Cursor& c, int& value) {
  int64_t v = value;
  Read(c, v);
  if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) value = static_cast<int>(v);
}
inline void Read(Cursor& c, std::string& value) {
  if (c.Peek() == '"') {
    std::string s;
    if (c.String(s)) value = std::move(s);
  } else {
    c.SkipValue();
  }
}
template <Record T>
void Read(Cursor& c, T& record);
template <class T>
void Read(Cursor& c, std::vector<T>& values) {
  if (c.Peek() != '[') {
    c.SkipValue();
    return;
  }
  if (!c.Enter()) return;
  c.Take('[');
  values.clear();
  if (!c.Take(']')) {
    do {
      T value{};
      Read(c, value);
      values.push_back(std::move(value));
    } while (c.Ok() && c.Take(','));
    if (!c.Take(']')) c.Fail();
  }
  c.Leave();
}
// Reads the member whose name matches into its field; members of no field are skipped.
struct MemberReader {
  Cursor& cursor;
  const std::string& key;
  bool found = false;
  template <class T>
  void operator()(const char* name, T& value) {
    if (!found && key[0] == name[0] && key == name) {
      found = true;
      Read(cursor, value);
    }
  }
};

template <Record T>
void Read(Cursor& c, T& record) {
  if (c.Peek() != '{') {
    c.SkipValue();
    return;
  }
  if (!c.Enter()) return;
  c.Take('{');
  if (!c.Take('}')) {
    std::string key;
    do {
      if (c.Peek() != '"' || !c.String(key) || !c.Take(':')) {
        c.Fail();
        break;
      }
      MemberReader reader{c, key};
      VisitFields(record, reader);
      if (!reader.found) c.SkipValue();
    } while (c.Ok() && c.Take(','));
    if (!c.Take('}')) c.Fail();
  }
  c.Leave();
}

// Parses a record from JSON text. False when the text is not one well-formed JSON object (the
// record is then left as it was).
template <Record T>
bool FromJson(const std::string& text, T& record) {
  Cursor cursor(text.data(), text.data() + text.size());
  if (cursor.Peek() != '{') return false;
  T parsed{};
  Read(cursor, parsed);
  if (!cursor.Ok() || !cursor.AtEnd()) return false;
  record = std::move(parsed);
  return true;
}

}  // namespace SaveJson
