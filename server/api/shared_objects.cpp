/*
 * Finds out which shared objects should exist and creates those the store lacks. LoadSharedObjects
 * recognises three JSON layouts by their shape and reduces them to one list of class and id.
 * EnsureSharedObjects sends that list to the store and waits for the answers, so it can be
 * repeated at each start.
 */
#include "server/api/shared_objects.h"

#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

namespace server {

std::optional<std::vector<SharedObject>> LoadSharedObjects(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
  if (document.is_discarded()) {
    *error = path + ": not valid JSON";
    return std::nullopt;
  }
  std::vector<SharedObject> objects;
  // Skips an id that is null, empty or not a string, so callers can pass an optional member
  // without testing it first.
  auto add = [&](const std::string& className, const nlohmann::json& id) {
    if (id.is_string() && !id.get<std::string>().empty()) objects.push_back({className, id.get<std::string>()});
  };
  if (document.is_array()) {
    for (const auto& entry : document) {
      // In a plain list both members must be there, and one bad entry rejects the whole file.
      if (!entry.is_object() || !entry.contains("class") || !entry.contains("objectId") || !entry["class"].is_string()) {
        *error = path + ": every entry needs \"class\" and \"objectId\"";
        return std::nullopt;
      }
      add(entry["class"].get<std::string>(), entry["objectId"]);
    }
  } else if (document.is_object() && document.contains("genreInfos") && document["genreInfos"].is_array()) {
    for (const auto& genre : document["genreInfos"]) {
      if (!genre.is_object()) continue;
      // A missing id becomes a JSON null, which `add` drops; a genre may thus yield from zero to
      // three objects.
      add("UsingCounter", genre.value("usingCounterObjectId", nlohmann::json()));
      add("TitleDiamond", genre.value("usingTitleDiamondCounterObjectId", nlohmann::json()));
      add("TitleDiamond_Dev", genre.value("usingTitleDiamondCounterObjectId_Dev", nlohmann::json()));
    }
  } else if (document.is_object() && document.contains("RankCounterObjectId")) {
    add("RankCounter", document["RankCounterObjectId"]);
    add("RankCounter_Dev", document.value("RankCounterObjectId_Dev", nlohmann::json()));
  } else {
    *error = path + ": neither a shot catalogue, build settings nor a list of {class, objectId}";
    return std::nullopt;
  }
  return objects;
}

// Starts all creates before waiting for any, so that they are in flight together rather than one
// after another.
int EnsureSharedObjects(Store& store, const std::vector<SharedObject>& objects, int64_t nowMillis, std::string* error) {
  std::vector<std::future<StoreResult<ObjectRecord>>> pending;
  for (const auto& object : objects) {
    // Shared because a std::promise can't be copied, and because the callback may still run after
    // an early return below.
    auto promise = std::make_shared<std::promise<StoreResult<ObjectRecord>>>();
    pending.push_back(promise->get_future());
    ObjectRecord record;
    record.className = object.className;
    record.id = object.objectId;
    record.createdAt = record.updatedAt = nowMillis;
    store.Create(record, [promise](StoreResult<ObjectRecord> result) { promise->set_value(std::move(result)); });
  }
  int created = 0;
  for (auto& future : pending) {
    auto result = future.get();
    if (result.ok()) {
      // A conflict means that the object exists already and is not a failure: with 7 of 10 objects
      // present the result is 3.
      ++created;
    } else if (result.error.status != StoreStatus::kConflict) {
      *error = result.error.message;
      // Other creates may have succeeded by now; a repeated run meets them as conflicts.
      return -1;
    }
  }
  return created;
}

}  // namespace server
