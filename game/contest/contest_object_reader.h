#pragma once
// Turns backend objects of the contest classes into the game's records. Objects come from other
// players' installs: any field may be missing or of another type, and nothing here may fail hard.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/contest/backend_client.h"
#include "game/contest/quiz_data.h"
#include "game/state/save_records.h"

namespace ContestObjects {

using Object = nlohmann::json;

// Field conversions with the game's rules (the catalogue's ConvertUtils): numbers and numeric text
// convert; a missing field (or null) gives 0; anything else logs "Illegal Data !!!!" and gives
// default_value.
int ToInt32(const Object& object, const std::string& key, int default_value);
int ToInt32(const Object& value, int default_value);
// The value's text parsed as a boolean ("True"/"False", any letter case); else default_value, logged.
bool ToBool(const Object& value, bool default_value);
// Strict forms used where a bad value rejects the object: false when missing or malformed.
bool ParseInt(const Object& object, const std::string& key, int& out);
bool ParseBool(const Object& object, const std::string& key, bool& out);
// A field as text: strings as they are, numbers and booleans in their text form, else "".
std::string Text(const Object& object, const std::string& key);
bool Has(const Object& object, const std::string& key);

using GenreExists = std::function<bool(const std::string&)>;

// The judge set of one fetch, from the backend's newest-first list.
struct JudgeSet {
  std::vector<QuizData> entries;            // fewest judgements first
  std::optional<BackendTime> oldestCreated; // creation time of the oldest object fetched
  bool updateNecessary = false;             // some entry comes from a newer preferred build
};
JudgeSet ReadJudgeSet(const std::vector<Object>& newest_first, const std::string& own_guid, int build_version,
                      const GenreExists& genre_exists);

// The tally of one's own entry.
struct Result {
  QuizData quiz;
  std::optional<BackendTime> created;
  std::optional<std::vector<int>> zuraArray;  // none when the object has no (readable) costume list
};
Result ReadResult(const Object& object, const std::string& object_id);

// Yesterday's best works, in the backend's order (best score first).
struct TodaysFineList {
  std::vector<TodaysFineData> entries;
  bool updateNecessary = false;
};
using TallyScore = std::function<int(int num_answer, int win2, int win3, int win4)>;
TodaysFineList ReadTodaysFineList(const std::vector<Object>& best_first, int build_version,
                                  const GenreExists& genre_exists, const TallyScore& score);

// Tops a tally up to `minimum` judgements with device-only ratings; uniform01 draws from [0, 1).
void ApplyMinimumTally(QuizData& quiz, int minimum, const std::function<double()>& uniform01);

// Build check shared by both lists: returns false when the object must be skipped; sets
// update_necessary when it comes from a newer build marked preferred.
bool CheckBuild(const Object& object, int build_version, bool& update_necessary);

}  // namespace ContestObjects
