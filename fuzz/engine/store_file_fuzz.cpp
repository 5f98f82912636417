// The key-value store and the music loop files are read from the player's data folder and the
// assets: any bytes must give a store (or loop points) or a logged refusal, never a crash.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/services/audio.h"
#include "engine/services/file_key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = [] {
    auto made = std::filesystem::temp_directory_path() / ("sushi-store-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    engine::log::SetLevel(engine::log::Level::Error);
    return made;
  }();
  const std::filesystem::path file = folder / "prefs.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  {
    engine::FileKeyValueStore store(file);
    // Whatever was read answers lookups of every kind.
    (void)store.GetInt("a");
    (void)store.GetFloat("a");
    (void)store.GetString("a");
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  engine::LoopPoints loop;
  engine::ReadLoopPoints(file.string(), loop);
  std::filesystem::remove(file.string() + ".unreadable");
  return 0;
}
