#pragma once
// The save files: every record lives in two alternating copies "z<name>l" and "z<name>r" of the save
// folder, each holding a random vector text and the AES-256-CBC enciphered, Base64-coded JSON of the
// record. A write never touches the copy read or written last.
//
// Copy layout (integers little-endian):
//   int32 L1 (16) | L1 bytes vector text | int32 L2 | L2 bytes Base64 of the cipher text
//
// A copy is written to a temporary file, synced, and renamed over the older copy (then the folder is
// synced), so a copy on disk is always whole: a kill or power loss during a write leaves the previous
// copy of that name as it was. A new copy's write time is always later than the other copy's.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/services/key_value_store.h"

class SaveManager {
 public:
  enum RESULT { SUCCESS = 0, FAILED_TO_FIND = 1, FAILED_TO_READ = 2, FAILED_TO_DECRYPT = 3, UNDEFINED = 4 };

  static constexpr const char* PERSISTENT_DATA_PATH = "PERSISTENT_DATA_PATH";
  static constexpr int EncryptPasswordCount = 16;

  // data_folder: the platform's private data folder. encrypt_key: 32 ASCII characters;
  // password_chars: the vector alphabet (both from the build settings).
  SaveManager(std::string data_folder, engine::KeyValueStore& store, std::string encrypt_key,
              std::string password_chars);

  // Save folder + "/z": the private data folder, or while the flag is set the folder stored under
  // "PERSISTENT_DATA_PATH".
  std::string GetSavePath() const;
  // False when the save was made in another private data folder (the first call stores the current one).
  bool CheckSavePath();
  void SetIsEnablePlayerPrefsPersistentDataPath(bool enable) { m_isEnablePlayerPrefsPersistentDataPath = enable; }
  bool IsEnablePlayerPrefsPersistentDataPath() const { return m_isEnablePlayerPrefsPersistentDataPath; }
  void UpdeatePlayerPrefsPersistentDataPath();

  // Writes the next copy of fileName; the result is in IsSafeWritten().
  void SaveJson(const std::string& fileName, const std::string& json);
  bool IsSafeWritten() const { return m_isSafeWritten; }
  // Reads the newer copy (or with is_read_old the older one). has_json is false unless SUCCESS.
  int LoadJson(const std::string& fileName, bool is_read_old, std::string& out_json, bool& has_json);
  int LoadJson(const std::string& fileName, std::string& out_json, bool& has_json) {
    return LoadJson(fileName, false, out_json, has_json);
  }

  bool EncryptAesBase64(const std::string& json, std::string& iv, std::string& base64);
  bool DecryptAesBase64(const std::string& base64, const std::string& iv, std::string& json) const;
  bool EncryptAes(const std::string& src, std::string& iv, std::string& dst);
  bool DecryptAes(const std::string& src, const std::string& iv, std::string& dst) const;
  // count characters, each drawn uniformly from the alphabet (cryptographic source).
  std::string CreatePassword(int count) const;

  static std::string BooltoPan(bool flag) { return flag ? "l" : "r"; }
  static bool PanToBool(const std::string& pan) { return pan == "l"; }

  // The copy layout itself, for readers and tests.
  static std::string EncodeRecord(const std::string& iv, const std::string& base64);
  // SUCCESS, or FAILED_TO_READ when the bytes end early or a length is impossible.
  static int DecodeRecord(const std::string& bytes, std::string& iv, std::string& base64);
  static bool Base64Encode(const std::string& bytes, std::string& text);
  static bool Base64Decode(const std::string& text, std::string& bytes);

  // Where the platform's private data folder is now (a moved install changes it).
  const std::string& DataFolder() const { return m_dataFolder; }
  void SetDataFolder(std::string folder) { m_dataFolder = std::move(folder); }
  // The copy the next write of fileName goes to ("l" or "r").
  std::string NextCopyLetter(const std::string& fileName) const;

 private:
  bool Crypt(bool encrypt, const std::string& src, const std::string& iv, std::string& dst) const;
  bool WriteCopy(const std::string& path, const std::string& other_copy, const std::string& bytes) const;

  std::string m_dataFolder;
  engine::KeyValueStore& m_store;
  std::string m_encryptKey;
  std::string m_passwordChars;
  std::map<std::string, bool> m_panDict;
  bool m_isSafeWritten = false;
  bool m_isEnablePlayerPrefsPersistentDataPath = false;
};
