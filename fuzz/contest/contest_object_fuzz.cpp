// Feeds arbitrary JSON to the readers of contest objects: a list as the judge set, each element
// as a result, and the list as yesterday's best. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/contest/contest_object_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::log::SetLevel(engine::log::Level::Error);
    return true;
  }();
  (void)quiet;
  nlohmann::json input = nlohmann::json::parse(data, data + size, nullptr, false);
  if (input.is_discarded()) return 0;
  std::vector<nlohmann::json> objects;
  if (input.is_array()) {
    for (const auto& element : input) objects.push_back(element);
  } else {
    objects.push_back(input);
  }
  auto genre_exists = [](const std::string& name) { return name == "genreA"; };
  auto set = ContestObjects::ReadJudgeSet(objects, "me", 10520, genre_exists);
  for (const auto& object : objects) {
    auto result = ContestObjects::ReadResult(object, "id");
    ContestObjects::ApplyMinimumTally(result.quiz, 5, [] { return 0.5; });
    (void)ParseBackendDate(ContestObjects::Text(object, "createdAt"));
  }
  auto fine = ContestObjects::ReadTodaysFineList(objects, 10520, genre_exists,
                                                [](int a, int b, int c, int d) { return a + b + c + d; });
  (void)set;
  (void)fine;
  return 0;
}
