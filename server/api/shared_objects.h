// The shared counter objects the game only updates: one "UsingCounter" and one "TitleDiamond"
// (and "TitleDiamond_Dev") object per genre of the shot catalogue, and the single "RankCounter"
// (and "RankCounter_Dev") object named by the build settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server {

struct SharedObject {
  std::string className;
  std::string objectId;
};

// Reads the objects from the shot catalogue (an object with "genreInfos"), the build settings
// (an object with "RankCounterObjectId"), or a plain JSON list of {"class", "objectId"}.
std::optional<std::vector<SharedObject>> LoadSharedObjects(const std::string& path, std::string* error);

// Creates the objects that are missing (empty, no owner); blocks until all are durable.
// Returns the number created, or -1 with a message on a store failure.
int EnsureSharedObjects(Store& store, const std::vector<SharedObject>& objects, int64_t nowMillis, std::string* error);

}  // namespace server
