/*
 * Reads JSON and TSV data so that a mistake is reported with file, line and field. JsonDataReader
 * parses a text and keeps the first error; JsonObjectReader fetches typed members from one object,
 * remembers which names were asked for and passes failures to the file reader. Reading goes on
 * after a failure with fallback values. The parsed JSON holds no positions, so JsonLineScanner
 * walks the text again to find the line of a failing path. The TSV and UTF-8 helpers at the end
 * are free functions that report failure through their results.
 */
#include "game/catalogue/data_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

// Gives for example "shop.json:12: lineUp[3].price: expected an integer"; the field part is left
// out when empty.
std::string DataError::Text() const {
  std::string text = file + ":" + std::to_string(line) + ": ";
  if (!field.empty()) text += field + ": ";
  return text + message;
}

std::string JsonPathText(const JsonPath& path) {
  std::string text;
  for (const auto& step : path) {
    if (!step.isIndex) {
      if (!text.empty()) text += ".";
      text += step.key;
    } else {
      // An index joins the step before it without a dot: the steps lineUp, 3, price give
      // "lineUp[3].price".
      text += "[" + std::to_string(step.index) + "]";
    }
  }
  return text;
}

namespace {

// Walks a JSON text keeping the path of the value at the cursor; stops at the value at `target`.
class JsonLineScanner {
 public:
  // Keeps references only, so text and path must outlive the scanner; JsonLineOf uses it within a
  // single expression.
  JsonLineScanner(const std::string& text, const JsonPath& target) : m_text(text), m_target(target) {}

  // Returns the line where the target value starts, or 0 when the text ends first. For {"a":[1,2]}
  // and the path a[1], the brace pushes an object frame, "a" becomes its key, the bracket pushes
  // an array frame with index 0, the comma raises it to 1, and the 2 then matches both steps.
  int Find() {
    if (m_target.empty()) return FirstLine();
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos];
      if (c == '\n') {
        ++m_line;
        ++m_pos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++m_pos;
      } else if (c == '"') {
        std::string s = ReadString();
        // A string is a key only where an object expects one; otherwise it is a value and may be
        // the target. Clearing expectKey makes the next string in this object a value until a
        // comma sets it again.
        if (!m_stack.empty() && m_stack.back().isObject && m_stack.back().expectKey) {
          m_stack.back().key = s;
          m_stack.back().expectKey = false;
        } else if (AtTarget()) {
          return m_valueLine;
        }
      } else if (c == '{' || c == '[') {
        m_valueLine = m_line;
        // Tested before the push, because the place of a container is described by the frames
        // around it and not by its own.
        if (AtTarget()) return m_line;
        m_stack.push_back({c == '{', "", 0, c == '{'});
        ++m_pos;
      } else if (c == '}' || c == ']') {
        // The parent frame still holds the key or index of the container just closed; the comma
        // after it moves the parent on.
        if (!m_stack.empty()) m_stack.pop_back();
        ++m_pos;
      } else if (c == ',') {
        if (!m_stack.empty()) {
          if (m_stack.back().isObject) {
            m_stack.back().expectKey = true;
          } else {
            ++m_stack.back().index;
          }
        }
        ++m_pos;
      } else if (c == ':') {
        ++m_pos;
      } else {
        m_valueLine = m_line;
        if (AtTarget()) return m_line;
        // Skips a number, true, false or null, but stops on the delimiter so that the main loop
        // handles the comma, bracket or newline.
        while (m_pos < m_text.size() && std::string_view(",]}\n \t\r").find(m_text[m_pos]) == std::string_view::npos) {
          ++m_pos;
        }
      }
    }
    return 0;
  }

 private:
  // One open container: key is used for objects, index for arrays.
  struct Frame {
    bool isObject;
    std::string key;
    size_t index;
    bool expectKey;
  };

  // Line of the first character that is not white space, for errors about the whole document; 1
  // when there is none.
  int FirstLine() {
    int line = 1;
    for (char c : m_text) {
      if (c == '\n') {
        ++line;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return line;
      }
    }
    return 1;
  }

  std::string ReadString() {
    // Stored before the cursor moves, so that Find can return the line where the string opened.
    m_valueLine = m_line;
    std::string s;
    ++m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != '"') {
      // Steps over the backslash so that an escaped quote is added to the text and does not end
      // the string.
      if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) ++m_pos;
      s += m_text[m_pos++];
    }
    ++m_pos;
    return s;
  }

  bool AtTarget() const {
    // Depths must agree first; this also keeps the index into m_target within bounds in the loop.
    if (m_stack.size() != m_target.size()) return false;
    for (size_t i = 0; i < m_stack.size(); ++i) {
      const Frame& f = m_stack[i];
      if (f.isObject) {
        if (m_target[i].isIndex || m_target[i].key != f.key) return false;
      } else {
        if (!m_target[i].isIndex || m_target[i].index != f.index) return false;
      }
    }
    return true;
  }

  const std::string& m_text;
  const JsonPath& m_target;
  size_t m_pos = 0;
  int m_line = 1;
  // Line on which the latest string, container or scalar began.
  int m_valueLine = 1;
  std::vector<Frame> m_stack;
};

std::string JsonTypeName(const nlohmann::json& value) { return value.type_name(); }

// 1-based line of the byte at 1-based position `byte` (0: line 1).
int LineAtByte(const std::string& text, size_t byte) {
  byte = std::min(byte, text.size());
  int line = 1;
  for (size_t i = 0; i + 1 < byte; ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

// Counts the single-character insertions, deletions and replacements that turn a into b, keeping
// one row of the table: "color" and "colour" are 1 apart.
size_t EditDistance(const std::string& a, const std::string& b) {
  // Long names skip the table to bound the work; 99 is far above the limit of 2 that Member uses.
  if (a.size() > 64 || b.size() > 64) return a == b ? 0 : 99;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has already overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

int JsonLineOf(const std::string& text, const JsonPath& path) { return JsonLineScanner(text, path).Find(); }

bool ReadWholeFile(const std::string& path, std::string& out, DataError& error) {
  // Binary mode keeps the bytes as they are on disk, including '\r', which the scanner and
  // ParseTsv handle themselves.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = {path, 0, "", "cannot open the file"};
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// ---------------------------------------------------------------------------------------------

JsonDataReader::JsonDataReader(std::string file_name) : m_fileName(std::move(file_name)) {
  // Parse is skipped after a failed read, because it would replace the "cannot open" error with
  // one about invalid JSON.
  if (ReadWholeFile(m_fileName, m_text, m_error)) Parse();
}

JsonDataReader::JsonDataReader(std::string file_name, std::string text)
    : m_fileName(std::move(file_name)), m_text(std::move(text)) {
  Parse();
}

// Each failure leaves an empty object as root, so that Root and the member reads still work while
// m_error keeps the cause.
void JsonDataReader::Parse() {
  try {
    m_root = nlohmann::json::parse(m_text);
  } catch (const nlohmann::json::parse_error& e) {
    m_error = {m_fileName, LineAtByte(m_text, e.byte), "", std::string("not valid JSON: ") + e.what()};
    m_root = nlohmann::json::object();
    return;
  } catch (const nlohmann::json::exception& e) {
    // A number too large for any type: the message quotes the number, which locates the line.
    std::string what = e.what();
    // The 9 used below is the length of "parsing '", so the text taken is what stands between the
    // quotes. For a message ending in parsing '1e999', the search looks for 1e999 in the file.
    size_t open = what.find("parsing '");
    size_t at = std::string::npos;
    if (open != std::string::npos) {
      size_t close = what.find('\'', open + 9);
      at = m_text.find(what.substr(open + 9, close == std::string::npos ? 0 : close - open - 9));
    }
    m_error = {m_fileName, LineAtByte(m_text, at == std::string::npos ? 0 : at + 1), "",
               std::string("not valid JSON: ") + what};
    m_root = nlohmann::json::object();
    return;
  }
  if (!m_root.is_object()) {
    m_error = {m_fileName, JsonLineOf(m_text, {}), "", "the top level must be an object"};
    m_root = nlohmann::json::object();
  }
}

JsonObjectReader JsonDataReader::Root() { return JsonObjectReader(*this, m_root, {}); }

void JsonDataReader::Fail(const JsonPath& path, const std::string& message) {
  // The first error wins, since later ones may only follow from the fallback values returned after
  // it.
  if (!m_error.Empty()) return;
  m_error = {m_fileName, JsonLineOf(m_text, path), JsonPathText(path), message};
}

// ---------------------------------------------------------------------------------------------

JsonObjectReader::JsonObjectReader(JsonDataReader& file, const nlohmann::json& object, JsonPath path)
    : m_file(file), m_object(object), m_path(std::move(path)) {}

// An empty name stands for the object itself.
JsonPath JsonObjectReader::MemberPath(const std::string& name) const {
  JsonPath path = m_path;
  if (!name.empty()) path.push_back(name);
  return path;
}

// An absent member has no line of its own, so the error then points at the enclosing object and
// the name moves into the message.
void JsonObjectReader::Fail(const std::string& name, const std::string& message) {
  m_file.Fail(name.empty() || !Has(name) ? m_path : MemberPath(name),
              name.empty() || Has(name) ? message : name + ": " + message);
}

// Does not mark the name as taken: a member that is only tested with Has and never fetched is
// still refused by RejectUnknown.
bool JsonObjectReader::Has(const std::string& name) const {
  return m_object.is_object() && m_object.contains(name);
}

const nlohmann::json* JsonObjectReader::Member(const std::string& name, bool required) {
  // Marked before the lookup, so every name a loader asks for counts as known, whether or not the
  // file has it.
  m_taken.insert(name);
  if (!m_object.is_object()) return nullptr;
  auto it = m_object.find(name);
  if (it == m_object.end()) {
    if (!required) return nullptr;
    // A near miss is almost always a typo of this member: point at it.
    for (auto other = m_object.begin(); other != m_object.end(); ++other) {
      // Names already asked for are no candidates, so a neighbour that was read properly is not
      // blamed as a misspelling. A distance of 2 also covers two swapped letters.
      if (!m_taken.count(other.key()) && EditDistance(other.key(), name) <= 2) {
        m_file.Fail(MemberPath(other.key()), "unknown member (did you mean \"" + name + "\"?)");
        return nullptr;
      }
    }
    Fail("", "missing member \"" + name + "\"");
    return nullptr;
  }
  return &*it;
}

// No fallback means the member is required. After a failure the result is the fallback or 0, so
// the caller cannot tell from the value that something went wrong. The other scalar getters follow
// the same pattern.
int64_t JsonObjectReader::Int64(const std::string& name, std::optional<int64_t> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(0);
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // Accepts whole numbers written as floats, such as 3.0 or 1e3. The limit lies below 2^63,
    // about 9.22e18, so the cast stays defined.
    if (std::floor(d) == d && std::fabs(d) < 9.0e18) return static_cast<int64_t>(d);
  }
  Fail(name, "expected an integer, found " + JsonTypeName(*v));
  return fallback.value_or(0);
}

int JsonObjectReader::Int(const std::string& name, std::optional<int> fallback) {
  int64_t value = Int64(name, fallback);
  // Tested in 64 bits before narrowing: 3000000000 is refused instead of wrapping. A fallback
  // returned by Int64 already fits.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    Fail(name, "integer out of range");
    return fallback.value_or(0);
  }
  return static_cast<int>(value);
}

float JsonObjectReader::Float(const std::string& name, std::optional<float> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(0.0f);
  if (v->is_number()) return v->get<float>();
  Fail(name, "expected a number, found " + JsonTypeName(*v));
  return fallback.value_or(0.0f);
}

bool JsonObjectReader::Bool(const std::string& name, std::optional<bool> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(false);
  if (v->is_boolean()) return v->get<bool>();
  Fail(name, "expected true or false, found " + JsonTypeName(*v));
  return fallback.value_or(false);
}

std::string JsonObjectReader::String(const std::string& name, std::optional<std::string> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or("");
  if (v->is_string()) return v->get<std::string>();
  Fail(name, "expected a string, found " + JsonTypeName(*v));
  return fallback.value_or("");
}

Vector2f JsonObjectReader::Vec2(const std::string& name, std::optional<Vector2f> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(Vector2f{});
  if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number()) {
    return {(*v)[0].get<float>(), (*v)[1].get<float>()};
  }
  Fail(name, "expected [x, y]");
  return fallback.value_or(Vector2f{});
}

Color JsonObjectReader::Colour(const std::string& name, std::optional<Color> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(Color{});
  if (v->is_array() && v->size() == 4) {
    Color c{};
    float* parts[4] = {&c.r, &c.g, &c.b, &c.a};
    bool good = true;
    for (size_t i = 0; i < 4; ++i) {
      // Once good is false the && skips get<float>, which would throw on a part that is not a
      // number. A partly filled c is dropped, since it is returned only when all four parts pass.
      good = good && (*v)[i].is_number();
      if (good) *parts[i] = (*v)[i].get<float>();
      good = good && *parts[i] >= 0.0f && *parts[i] <= 1.0f;
    }
    if (good) return c;
  }
  Fail(name, "expected a colour [r, g, b, a] with parts in 0..1");
  return fallback.value_or(Color{});
}

// The array is required. A bad element ends the read, and the elements before it are returned.
std::vector<int> JsonObjectReader::IntArray(const std::string& name) {
  std::vector<int> out;
  const nlohmann::json* v = Member(name, true);
  if (!v) return out;
  if (!v->is_array()) {
    Fail(name, "expected an array of integers");
    return out;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    const auto& e = (*v)[i];
    // Stricter than Int64: a float such as 1.0 is refused here.
    if (!e.is_number_integer() || e.get<int64_t>() < std::numeric_limits<int>::min() ||
        e.get<int64_t>() > std::numeric_limits<int>::max()) {
      // The index is added to the path so that the error names the element and its line, not just
      // the array.
      JsonPath p = MemberPath(name);
      p.push_back(i);
      m_file.Fail(p, "expected an integer");
      return out;
    }
    out.push_back(e.get<int>());
  }
  return out;
}

std::vector<float> JsonObjectReader::FloatArray(const std::string& name) {
  std::vector<float> out;
  const nlohmann::json* v = Member(name, true);
  if (!v) return out;
  if (!v->is_array()) {
    Fail(name, "expected an array of numbers");
    return out;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    if (!(*v)[i].is_number()) {
      JsonPath p = MemberPath(name);
      p.push_back(i);
      m_file.Fail(p, "expected a number");
      return out;
    }
    out.push_back((*v)[i].get<float>());
  }
  return out;
}

std::vector<std::string> JsonObjectReader::StringArray(const std::string& name,
                                                       std::optional<std::vector<std::string>> fallback) {
  std::vector<std::string> out;
  const nlohmann::json* v = Member(name, !fallback.has_value());
  // The fallback serves only an absent member; a value that is not an array gives an empty list.
  if (!v) return fallback.value_or(out);
  if (!v->is_array()) {
    Fail(name, "expected an array of strings");
    return out;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    if (!(*v)[i].is_string()) {
      JsonPath p = MemberPath(name);
      p.push_back(i);
      m_file.Fail(p, "expected a string");
      return out;
    }
    out.push_back((*v)[i].get<std::string>());
  }
  return out;
}

// Accepts a name or its index. An empty entry in names marks an index that is not allowed: with
// "a", "" and "c", both "c" and 2 give 2, while 1 fails.
int JsonObjectReader::Enum(const std::string& name, const std::vector<std::string>& names,
                           std::optional<int> fallback) {
  const nlohmann::json* v = Member(name, !fallback.has_value());
  if (!v) return fallback.value_or(0);
  if (v->is_string()) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (!names[i].empty() && names[i] == v->get<std::string>()) return static_cast<int>(i);
    }
  } else if (v->is_number_integer()) {
    int64_t n = v->get<int64_t>();
    if (n >= 0 && n < static_cast<int64_t>(names.size()) && !names[static_cast<size_t>(n)].empty()) {
      return static_cast<int>(n);
    }
  }
  std::string allowed;
  for (const auto& n : names) {
    if (!n.empty()) allowed += (allowed.empty() ? "" : ", ") + n;
  }
  Fail(name, "expected one of " + allowed);
  return fallback.value_or(0);
}

// Hands each element to the callback and then refuses members the callback did not ask for, so the
// callback must fetch every member it allows, optional ones included. A failure inside one element
// does not stop the later ones, but an element that is not an object does.
void JsonObjectReader::Objects(const std::string& name,
                               const std::function<void(JsonObjectReader&, size_t)>& each, bool optional) {
  const nlohmann::json* v = Member(name, !optional);
  if (!v) return;
  if (!v->is_array()) {
    Fail(name, "expected an array of objects");
    return;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    JsonPath p = MemberPath(name);
    p.push_back(i);
    if (!(*v)[i].is_object()) {
      m_file.Fail(p, "expected an object");
      return;
    }
    JsonObjectReader element(m_file, (*v)[i], p);
    each(element, i);
    element.RejectUnknown();
  }
}

// Same contract as Objects for a single required object.
void JsonObjectReader::Object(const std::string& name, const std::function<void(JsonObjectReader&)>& each) {
  const nlohmann::json* v = Member(name, true);
  if (!v) return;
  if (!v->is_object()) {
    Fail(name, "expected an object");
    return;
  }
  JsonObjectReader element(m_file, *v, MemberPath(name));
  each(element);
  element.RejectUnknown();
}

// Must run after the last read of the object, because a member not fetched by then counts as
// unknown.
void JsonObjectReader::RejectUnknown() {
  if (!m_object.is_object()) return;
  for (auto it = m_object.begin(); it != m_object.end(); ++it) {
    if (!m_taken.count(it.key())) {
      m_file.Fail(MemberPath(it.key()), "unknown member (a typo?)");
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------

bool ParseTsv(const std::string& file_name, const std::string& text, std::vector<TsvRow>& rows,
              DataError& error) {
  // Rows from an earlier call are dropped. When a bad escape makes the call fail, rows holds the
  // lines before it.
  rows.clear();
  size_t start = 0;
  int line = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    // Counted before blank lines and comments are skipped, so TsvRow::line matches the line in the
    // file.
    ++line;
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // A UTF-8 byte order mark is removed before the '#' test, so that a comment on the first line
    // is still recognised and the first cell does not begin with the mark.
    if (line == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    if (raw.empty() || raw[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    TsvRow row;
    row.line = line;
    std::string cell;
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\t') {
        row.cells.push_back(cell);
        cell.clear();
      } else if (c == '\\') {
        // A backslash at the end of the line gives '\0' here and ends up in the unknown escape
        // error.
        char n = i + 1 < raw.size() ? raw[i + 1] : '\0';
        if (n == 'n') {
          cell += '\n';
        } else if (n == 't') {
          cell += '\t';
        } else if (n == '\\') {
          cell += '\\';
        } else {
          error = {file_name, line, "column " + std::to_string(row.cells.size() + 1),
                   "unknown escape (use \\n, \\t or \\\\)"};
          return false;
        }
        // Skips the letter after the backslash, which has been used already.
        ++i;
      } else {
        cell += c;
      }
    }
    // The last cell has no tab after it. A line that ends in a tab therefore gets an empty final
    // cell, and every row has at least one cell.
    row.cells.push_back(cell);
    rows.push_back(std::move(row));
    if (end == text.size()) break;
  }
  return true;
}

bool ReadTsvFile(const std::string& path, std::vector<TsvRow>& rows, DataError& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  return ParseTsv(path, text, rows, error);
}

// The first byte tells how many bytes follow, and each of those adds 6 bits. E3 81 82 starts with
// 3, becomes 0xC1 and then 0x3042. On false, out holds the characters decoded so far.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // A continuation byte cannot start a character.
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      // The text ends in the middle of a character.
      if (i + k >= text.size()) return false;
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// The reverse of DecodeUtf8, splitting the value into 6-bit groups from the top: 0x3042 gives E3
// 81 82.
std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::vector<std::string> SplitUtf8(const std::string& text) {
  std::vector<std::string> out;
  std::u32string cps;
  if (!DecodeUtf8(text, cps)) {
    // Invalid text is split into single bytes, so joining the parts still gives the input.
    for (char c : text) out.emplace_back(1, c);
    return out;
  }
  for (char32_t c : cps) out.push_back(EncodeUtf8(c));
  return out;
}

SpriteName SplitSpriteName(const std::string& name) {
  // The last slash divides, because an atlas name may contain slashes: "SpriteAtlas/food0/egg"
  // gives "SpriteAtlas/food0" and "egg". A name without one gets an empty atlas.
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}
