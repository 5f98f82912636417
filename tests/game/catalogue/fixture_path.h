/*
 * Locates test fixtures through SUSHI_CATALOGUE_FIXTURES or, when unset, a relative default
 * folder.
 */
#pragma once
#include <cstdlib>
#include <string>

inline std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("SUSHI_CATALOGUE_FIXTURES");
  return std::string(dir ? dir : "tests/game/catalogue/fixtures") + "/" + name;
}
