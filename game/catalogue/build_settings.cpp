/*
 * Reads the build's settings from JSON, checks the two cipher keys and serves values by name. Read
 * loads a file's text and Parse checks it, filling the result only on success. Load does the same
 * and then replaces the process-wide instance.
 */
#include "game/catalogue/build_settings.h"

#include <cctype>
#include <set>

std::string BuildSettings::DefaultPath() { return std::string(SUSHI_SOURCE_ASSETS) + "/settings.json"; }

// The default file is read once, on the first call. If that fails, the values stay an empty object
// and the getters return their fallbacks.
BuildSettings& BuildSettings::Instance() {
  static BuildSettings instance = [] {
    BuildSettings loaded;
    DataError error;
    Read(DefaultPath(), loaded, error);
    return loaded;
  }();
  return instance;
}

namespace {

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void ReadSettings(JsonObjectReader& r, nlohmann::json& values) {
  std::string key = r.String("EncryptKey");
  if (key.size() != 32) r.Fail("EncryptKey", "must be exactly 32 ASCII characters");
  for (char c : key) {
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) {
      r.Fail("EncryptKey", "must be printable ASCII");
    }
  }
  std::string chars = r.String("PasswordChars");
  // The set drops repeats, so both sizes being 51 proves that no character occurs twice.
  std::set<char> distinct(chars.begin(), chars.end());
  bool alnum = true;
  for (char c : chars) alnum = alnum && IsAsciiAlnum(c);
  if (chars.size() != 51 || distinct.size() != 51 || !alnum) {
    r.Fail("PasswordChars", "must be 51 distinct ASCII letters and digits");
  }
  values = r.Raw();
}

}  // namespace

bool BuildSettings::Parse(const std::string& file_name, const std::string& text, BuildSettings& out,
                          DataError& error) {
  JsonDataReader reader(file_name, text);
  nlohmann::json values;
  // Every other key is free-form: unknown keys are the other subsystems' settings.
  if (reader.Ok()) {
    JsonObjectReader root = reader.Root();
    ReadSettings(root, values);
  }
  // A failed check in ReadSettings shows up here, before out is touched, so the caller's earlier
  // settings survive a bad file.
  if (!reader.Ok()) {
    error = reader.Error();
    return false;
  }
  out.m_values = std::move(values);
  return true;
}

bool BuildSettings::Read(const std::string& path, BuildSettings& out, DataError& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  return Parse(path, text, out, error);
}

bool BuildSettings::Load(const std::string& path, DataError& error) {
  BuildSettings loaded;
  if (!Read(path, loaded, error)) return false;
  // Assigns into the existing object, so references obtained earlier from Instance see the new
  // values. A failed read returns before this and keeps the current settings.
  Instance() = std::move(loaded);
  return true;
}

// A value of another type counts as missing and gives the fallback, without an error. The same
// holds in GetInt and GetBool.
std::string BuildSettings::GetString(const std::string& key, const std::string& fallback) const {
  auto it = m_values.find(key);
  return it != m_values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int BuildSettings::GetInt(const std::string& key, int fallback) const {
  auto it = m_values.find(key);
  // A number written with a decimal point, such as 3.0, is not an integer to the JSON library and
  // gives the fallback.
  return it != m_values.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool BuildSettings::GetBool(const std::string& key, bool fallback) const {
  auto it = m_values.find(key);
  return it != m_values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
