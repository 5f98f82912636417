// Arbitrary text to the JSON reader of each save record (the first byte picks the record); a
// record that reads must write a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/state/save_json.h"

namespace {

template <class T>
void Check(const std::string& text) {
  T record{};
  if (!SaveJson::FromJson(text, record)) return;
  std::string written = SaveJson::ToJson(record);
  T again{};
  if (!SaveJson::FromJson(written, again) || SaveJson::ToJson(again) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: Check<SaveMainData>(text); break;
    case 1: Check<WorksData>(text); break;
    case 2: Check<ThemeCollectionData>(text); break;
    case 3: Check<RandomBokenetaData>(text); break;
    case 4: Check<QuizData>(text); break;
    default: Check<WaitSlotData>(text); break;
  }
  return 0;
}
