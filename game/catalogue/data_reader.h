#pragma once
// Reading of the game's data files (JSON and TSV) with errors that name file, line and field.
// A reader keeps the first error it meets; later reads return defaults, so a loader reads straight
// through and checks `Ok()` once at the end.
#include <nlohmann/json.hpp>

#include "engine/core/math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct DataError {
  std::string file;
  int line = 0;
  std::string field;
  std::string message;

  bool Empty() const { return message.empty(); }
  // "file:line: field: message"
  std::string Text() const;
};

struct JsonPathStep {
  std::string key;
  size_t index = 0;
  bool isIndex = false;
  JsonPathStep(std::string k) : key(std::move(k)) {}
  JsonPathStep(const char* k) : key(k) {}
  JsonPathStep(size_t i) : index(i), isIndex(true) {}
};
using JsonPath = std::vector<JsonPathStep>;

// "genreInfos[2].shotInfos[0].fontSize"
std::string JsonPathText(const JsonPath& path);
// 1-based line of the value at path in a well-formed JSON text; 0 when not found.
int JsonLineOf(const std::string& text, const JsonPath& path);

// Reads a file whole. False (with the error filled) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out, DataError& error);

// Positions and colours of the data are the engine's own types.
using Vector2f = engine::Vec2;
using Color = engine::Color;

class JsonDataReader;

// One JSON object being read; tracks which members were taken so unknown ones can be reported.
class JsonObjectReader {
 public:
  JsonObjectReader(JsonDataReader& file, const nlohmann::json& object, JsonPath path);

  bool Has(const std::string& name) const;
  int Int(const std::string& name, std::optional<int> fallback = std::nullopt);
  int64_t Int64(const std::string& name, std::optional<int64_t> fallback = std::nullopt);
  float Float(const std::string& name, std::optional<float> fallback = std::nullopt);
  bool Bool(const std::string& name, std::optional<bool> fallback = std::nullopt);
  std::string String(const std::string& name, std::optional<std::string> fallback = std::nullopt);
  Vector2f Vec2(const std::string& name, std::optional<Vector2f> fallback = std::nullopt);
  Color Colour(const std::string& name, std::optional<Color> fallback = std::nullopt);
  std::vector<int> IntArray(const std::string& name);
  std::vector<float> FloatArray(const std::string& name);
  std::vector<std::string> StringArray(const std::string& name,
                                       std::optional<std::vector<std::string>> fallback = std::nullopt);
  // An enumeration written by name (or by number); `names[i]` is the name of value i,
  // "" where no value exists.
  int Enum(const std::string& name, const std::vector<std::string>& names,
           std::optional<int> fallback = std::nullopt);
  // Calls `each` for every element of an array of objects.
  void Objects(const std::string& name, const std::function<void(JsonObjectReader&, size_t)>& each,
               bool optional = false);
  // Calls `each` for the object member `name`.
  void Object(const std::string& name, const std::function<void(JsonObjectReader&)>& each);

  // Reports the member (or the object when name is "") as wrong.
  void Fail(const std::string& name, const std::string& message);
  // Reports members that no read asked for.
  void RejectUnknown();
  const JsonPath& Path() const { return m_path; }
  const nlohmann::json& Raw() const { return m_object; }

 private:
  const nlohmann::json* Member(const std::string& name, bool required);
  JsonPath MemberPath(const std::string& name) const;

  JsonDataReader& m_file;
  const nlohmann::json& m_object;
  JsonPath m_path;
  std::set<std::string> m_taken;
};

// A whole JSON data file.
class JsonDataReader {
 public:
  // Reads and parses the file; a syntax error becomes the reader's error.
  explicit JsonDataReader(std::string file_name);
  // Parses text already in memory (file_name only names it in errors).
  JsonDataReader(std::string file_name, std::string text);

  bool Ok() const { return m_error.Empty(); }
  const DataError& Error() const { return m_error; }
  // The top-level object; reading it when the file did not parse yields defaults.
  JsonObjectReader Root();
  void Fail(const JsonPath& path, const std::string& message);

 private:
  void Parse();

  std::string m_fileName;
  std::string m_text;
  nlohmann::json m_root;
  DataError m_error;
};

// A TSV data file: one row a line, cells split at tabs, "\n", "\t" and "\\" unescaped inside cells.
// Empty lines and lines starting with "#" are skipped.
struct TsvRow {
  int line = 0;
  std::vector<std::string> cells;
};

bool ReadTsvFile(const std::string& path, std::vector<TsvRow>& rows, DataError& error);
bool ParseTsv(const std::string& file_name, const std::string& text, std::vector<TsvRow>& rows,
              DataError& error);

// Number of code points of a UTF-8 text; splitting into code points.
std::vector<std::string> SplitUtf8(const std::string& text);
// Decodes one UTF-8 text into code points; false when the text is not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& out);
std::string EncodeUtf8(char32_t c);

// Runs `read` over the top-level object of a parsed file, rejects unknown members and, when all went
// well, moves the result to `out`. The shape shared by every JSON catalogue loader.
template <class T, class ReadFn>
bool ReadJsonData(JsonDataReader& reader, T& out, DataError& error, ReadFn read) {
  T parsed{};
  if (reader.Ok()) {
    JsonObjectReader root = reader.Root();
    read(root, parsed);
    root.RejectUnknown();
  }
  if (!reader.Ok()) {
    error = reader.Error();
    return false;
  }
  out = std::move(parsed);
  return true;
}

// A picture named "atlas/path/sprite": the atlas resource and the sprite within it.
struct SpriteName {
  std::string atlas;
  std::string sprite;
};
// Splits at the last "/"; a name without one is a sprite of no atlas.
SpriteName SplitSpriteName(const std::string& name);

// The three loaders every JSON catalogue class declares with SUSHI_DECLARE_DATA_LOADERS(T):
// Read (file → value), Parse (text → value, for tests and fuzzing) and Load (file → single instance).
#define SUSHI_DECLARE_DATA_LOADERS(T)                                                                   \
  static bool Read(const std::string& path, T& out, DataError& error);                                \
  static bool Parse(const std::string& file_name, const std::string& text, T& out, DataError& error); \
  static bool Load(const std::string& path, DataError& error);

#define SUSHI_DEFINE_INSTALLING_LOAD(T)                           \
  bool T::Load(const std::string& path, DataError& error) {       \
    T loaded;                                                     \
    if (!Read(path, loaded, error)) return false;                 \
    Install(std::move(loaded));                                   \
    return true;                                                  \
  }

#define SUSHI_DEFINE_JSON_LOADERS(T, read_fn)                                                     \
  bool T::Read(const std::string& path, T& out, DataError& error) {                               \
    JsonDataReader reader(path);                                                                  \
    return ReadJsonData(reader, out, error, read_fn);                                             \
  }                                                                                               \
  bool T::Parse(const std::string& file_name, const std::string& text, T& out, DataError& error) { \
    JsonDataReader reader(file_name, text);                                                       \
    return ReadJsonData(reader, out, error, read_fn);                                             \
  }                                                                                               \
  SUSHI_DEFINE_INSTALLING_LOAD(T)

// The same three loaders for a TSV catalogue; from_rows(file_name, rows, out, error) builds the value.
#define SUSHI_DEFINE_TSV_LOADERS(T, from_rows)                                                    \
  bool T::Parse(const std::string& file_name, const std::string& text, T& out, DataError& error) { \
    std::vector<TsvRow> rows;                                                                     \
    return ParseTsv(file_name, text, rows, error) && from_rows(file_name, rows, out, error);      \
  }                                                                                               \
  bool T::Read(const std::string& path, T& out, DataError& error) {                               \
    std::vector<TsvRow> rows;                                                                     \
    return ReadTsvFile(path, rows, error) && from_rows(path, rows, out, error);                   \
  }                                                                                               \
  SUSHI_DEFINE_INSTALLING_LOAD(T)
