#pragma once
// The settings of one build (assets/settings.json, or the file given with --settings): the save
// cipher's key and alphabet, backend address and keys, store links. Never compiled into the code.
#include <string>

#include <nlohmann/json.hpp>

#include "game/catalogue/data_reader.h"

class BuildSettings {
 public:
  // The checked-in development settings of this source tree.
  static std::string DefaultPath();
  // The settings in use by the process (DefaultPath until Load installs another file).
  static BuildSettings& Instance();

  // Reads a settings file and checks the keys this code relies on; false with the error.
  static bool Read(const std::string& path, BuildSettings& out, DataError& error);
  static bool Parse(const std::string& file_name, const std::string& text, BuildSettings& out, DataError& error);
  static bool Load(const std::string& path, DataError& error);

  bool Has(const std::string& key) const { return m_values.contains(key); }
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  int GetInt(const std::string& key, int fallback = 0) const;
  bool GetBool(const std::string& key, bool fallback = false) const;
  const nlohmann::json& Values() const { return m_values; }

  // Save cipher
  std::string EncryptKey() const { return GetString("EncryptKey"); }
  std::string PasswordChars() const { return GetString("PasswordChars"); }
  // The store page of this game (MustUpdatePanel.UpdateConfirm, the rating button).
  std::string StoreDeepLink() const { return GetString("StoreDeepLinkPrefix") + GetString("androidAppId"); }

 private:
  nlohmann::json m_values = nlohmann::json::object();
};
