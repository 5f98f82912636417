// Arbitrary text to every data-file loader (the first byte picks the loader), and to the lenient
// date-time reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/catalogue/build_settings.h"
#include "game/catalogue/common_assets.h"
#include "game/catalogue/convert_database.h"
#include "game/catalogue/daily_bonus_database.h"
#include "game/catalogue/date_time.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/ng_word_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/quest_database.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/sushineta_database.h"
#include "game/catalogue/theme_database.h"

namespace {

// Parses the text as one T. A loader may refuse any input, but a refusal that leaves the error
// text empty traps; a value that parses is not inspected further.
template <class T>
void Load(const std::string& text) {
  T value;
  DataError error;
  if (!T::Parse("fuzz", text, value, error)) {
    if (error.Text().empty()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap of 262144 bytes includes the selector byte.
  if (size == 0 || size > (1u << 18)) return 0;
  // Skips the selector; a one-byte input therefore tests the empty text.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Remainders 0 to 13 pick a loader and 14 falls to the date-time reader: byte 20 gives 5,
  // SushinetaDatabase. A new loader needs its own case and a larger modulus, otherwise the
  // date-time reader loses its turn.
  switch (data[0] % 15) {
    case 0: Load<Parameters>(text); break;
    case 1: Load<CommonAssets>(text); break;
    case 2: Load<ShotDatabase>(text); break;
    case 3: Load<ThemeDatabase>(text); break;
    case 4: Load<DailyBonusDatabase>(text); break;
    case 5: Load<SushinetaDatabase>(text); break;
    case 6: Load<ShariDatabase>(text); break;
    case 7: Load<HonorificTitleDatabase>(text); break;
    case 8: Load<QuestDatabase>(text); break;
    case 9: Load<ShopDatabase>(text); break;
    case 10: Load<MessageDatabase>(text); break;
    case 11: Load<NGWordDatabase>(text); break;
    case 12: Load<ConvertDatabase>(text); break;
    case 13: Load<BuildSettings>(text); break;
    default: {
      DateTime moment{};
      // The result is ignored because refusing a text is a valid outcome; this case looks only for
      // crashes.
      ParseDateTimeLenient(text, moment);
      break;
    }
  }
  return 0;
}
