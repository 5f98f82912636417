/*
 * Gives each state test a fresh catalogue, an empty folder of its own and a SaveData wired to test
 * doubles. Attach connects a SaveData to the shared store, generator, clock and error list, so a
 * second one on the same folder acts like a restarted game. A test moves time by changing now, and
 * reads the reported keys from errors.
 */
#pragma once
// A small catalogue installed in code, a private temporary save folder and a SaveData on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/services/key_value_store.h"
#include "game/state/save_data.h"
#include "tests/game/state/test_catalogue.h"

inline std::filesystem::path MakeTempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, the counter the folders within
  // one of them.
  auto dir = std::filesystem::temp_directory_path() /
             ("sushi-state-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestCatalogue();
    folder = MakeTempFolder("data");
    Attach(save, folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Attach(SaveData& target, const std::filesystem::path& dir) {
    target.Setup(dir.string(), store, kTestKey, kTestAlphabet);
    target.random = &rng;
    // Reads now at each call, so a later change reaches every attached SaveData.
    target.clock = [this] { return now; };
    target.showError = [this](const std::string& key) { errors.push_back(key); };
  }

  std::filesystem::path File(const std::string& name) const { return folder / name; }

  std::filesystem::path folder;
  engine::MemoryKeyValueStore store;
  std::mt19937 rng{12345};
  DateTime now = FromLocalCivil(CivilDateTime{2024, 5, 1, 12, 0, 0, 0});
  std::vector<std::string> errors;
  SaveData save;
};
