// Arbitrary bytes as one copy of a save file: the layout reader, the cipher and the record reader.
// An odd first byte makes the rest the plain text of a well-formed copy, so the JSON reader behind
// the cipher is reached too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/state/save_json.h"
#include "game/state/save_manager.h"

namespace {

SaveManager& Manager() {
  static engine::MemoryKeyValueStore store;
  static SaveManager manager("/nonexistent", store, "0123456789abcdefghijABCDEFGHIJ!#",
                             "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPRTUVWXY346789");
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::string iv, base64;
    if (!Manager().EncryptAesBase64(bytes, iv, base64)) return 0;
    bytes = SaveManager::EncodeRecord(iv, base64);
  }
  std::string iv, base64, json;
  if (SaveManager::DecodeRecord(bytes, iv, base64) != SaveManager::SUCCESS) return 0;
  if (!Manager().DecryptAesBase64(base64, iv, json)) return 0;
  SaveMainData main;
  if (SaveJson::FromJson(json, main)) {
    SaveMainData again;
    if (!SaveJson::FromJson(SaveJson::ToJson(main), again)) __builtin_trap();
  }
  return 0;
}
