#pragma once
// The guard value over the diamond total: an HMAC-SHA-256 keyed by a build setting, cut to its first
// 16 bytes and written as 32 lowercase hexadecimal digits. A saved total whose guard does not match
// was changed outside the game.
#include <string>

namespace DiamondGuard {

// The key comes from the build settings ("DiamondGuardKey" in assets/settings.json).
void SetKey(const std::string& key);
std::string Key();
// Reads "DiamondGuardKey" from the settings file; false (and the key unchanged) when it is missing.
bool LoadKey(const std::string& settings_path);

std::string Compute(int total);
// Constant-time comparison of a stored guard with the one of the total.
bool Matches(int total, const std::string& guard);

}  // namespace DiamondGuard
