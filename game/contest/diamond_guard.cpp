/*
 * Computes and checks a keyed guard text for a diamond total. The key is shared by the whole
 * process behind a mutex and has to be set, directly or from a settings file, before guards are
 * computed; a guard matches only under the key that made it.
 */
#include "game/contest/diamond_guard.h"

#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "engine/core/log.h"

namespace DiamondGuard {
namespace {

std::mutex g_mutex;
std::string g_key;

}  // namespace

void SetKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_key = key;
}

// Returns a copy, so Compute() hashes without holding the lock.
std::string Key() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_key;
}

bool LoadKey(const std::string& settings_path) {
  std::ifstream in(settings_path);
  // With exceptions turned off, an unreadable file or broken JSON gives a discarded value, which
  // fails the is_object() test below.
  nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
  if (!settings.is_object() || !settings.contains("DiamondGuardKey") || !settings["DiamondGuardKey"].is_string()) {
    engine::log::Error("DiamondGuardKey missing in " + settings_path);
    return false;
  }
  SetKey(settings["DiamondGuardKey"].get<std::string>());
  return true;
}

std::string Compute(int total) {
  std::string key = Key();
  std::string message = std::to_string(total);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (unsigned int i = 0; i < 16 && i < length; ++i) {
    // High half first: the byte 0xa7 becomes "a7".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

bool Matches(int total, const std::string& guard) {
  std::string expected = Compute(total);
  // The sizes are compared first because CRYPTO_memcmp reads the same length from both buffers.
  return guard.size() == expected.size() && CRYPTO_memcmp(guard.data(), expected.data(), expected.size()) == 0;
}

}  // namespace DiamondGuard
