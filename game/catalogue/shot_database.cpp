/*
 * Loads the genres with their shots from JSON and finds them by name. The lookups are linear scans
 * that return pointers into genreInfos, or null when nothing matches, so the database keeps
 * ownership and a pointer must not be kept across a change to the lists. The loader makes genre
 * names and shot names unique, which is why the scans can stop at the first match. Titles and
 * licences are not stored here but fetched from the message catalogue by keys built from the genre
 * name.
 */
#include "game/catalogue/shot_database.h"

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "game/catalogue/message_database.h"

bool ShotInfo::IsPrimeShot() const {
  // The size test comes first because size() - 2 would wrap round for a shorter name and make
  // compare throw. "salmon_p" matches, and so does "_p" alone.
  return shotName.size() >= 2 && shotName.compare(shotName.size() - 2, 2, "_p") == 0;
}

std::string GenreInfo::GetBaseGenreName(const std::string& genre_name) {
  // Keeps what stands before the first hyphen: "cat-2-b" gives "cat". Without a hyphen find
  // returns npos, and substr then takes the whole name.
  return genre_name.substr(0, genre_name.find('-'));
}

std::string GenreInfo::TitleName() const { return MessageDatabase::Entity().GetText("title_" + genreName); }
// The original title and the licence use the base name, so genres with the same base share these
// texts, while TitleName has a key for each full name. A key missing from the catalogue comes back
// as the text itself.
std::string GenreInfo::OrgTitleName() const { return MessageDatabase::Entity().GetText("title_" + BaseGenreName()); }
std::string GenreInfo::License() const { return MessageDatabase::Entity().GetText("license_" + BaseGenreName()); }

void GenreInfo::Sort() {
  // Names are compared character by character, not as numbers, so "shot10" comes before "shot2".
  // Sorting moves the entries, so a ShotInfo pointer taken earlier may then point at another shot.
  std::stable_sort(shotInfos.begin(), shotInfos.end(),
                   [](const ShotInfo& a, const ShotInfo& b) { return a.shotName < b.shotName; });
}

const GenreInfo* ShotDatabase::FindGenre(const std::string& genre_name) const {
  for (const auto& genre : genreInfos) {
    if (genre.genreName == genre_name) return &genre;
  }
  return nullptr;
}

const ShotInfo* ShotDatabase::GetShotInfo(const std::string& genre, const std::string& shot_name) const {
  const GenreInfo* info = FindGenre(genre);
  if (!info) return nullptr;
  for (const auto& shot : info->shotInfos) {
    if (shot.shotName == shot_name) return &shot;
  }
  return nullptr;
}

const ShotInfo* ShotDatabase::LoadShotInfo(const std::string& genre, const std::string& shot_name) const {
  // The genre is looked up separately so that the log can tell an unknown genre from an unknown
  // shot; GetShotInfo returns null for both and logs nothing.
  if (!FindGenre(genre)) {
    engine::log::Error("Error: Shot genre has not registered yet : genreName = " + genre);
    return nullptr;
  }
  const ShotInfo* shot = GetShotInfo(genre, shot_name);
  if (!shot) engine::log::Error("Error: Shot text info has not registered yet : shotName = " + shot_name);
  return shot;
}

bool ShotDatabase::IsExitShotInfo(const std::string& genre, const std::string& shot_name) const {
  return GetShotInfo(genre, shot_name) != nullptr;
}

const std::string* ShotDatabase::GetGenreName(const std::string& shot_name) const {
  for (const auto& genre : genreInfos) {
    for (const auto& shot : genre.shotInfos) {
      // The result points at the genre's own name, so it lives only as long as that entry.
      if (shot.shotName == shot_name) return &genre.genreName;
    }
  }
  return nullptr;
}

bool ShotDatabase::IsGenreExist(const std::string& genre_name) const {
  return !genre_name.empty() && FindGenre(genre_name) != nullptr;
}

namespace {

void ReadShots(JsonObjectReader& r, ShotDatabase& db) {
  std::set<std::string> genre_names;
  // Declared outside the genre loop so that a shot name repeated in another genre is caught too.
  // GetGenreName depends on this, as it finds the genre from the shot name alone.
  std::set<std::string> shot_names;
  r.Objects("genreInfos", [&](JsonObjectReader& g, size_t) {
    GenreInfo genre;
    genre.genreName = g.String("genreName");
    if (genre.genreName.empty() || genre.genreName.find_first_of("/\t\n") != std::string::npos) {
      // A malformed name gets this message only; the else keeps it out of the set, so it is not
      // reported as a repeat as well.
      g.Fail("genreName", "must be non-empty, without slash, tab or line break");
    } else if (!genre_names.insert(genre.genreName).second) {
      g.Fail("genreName", "genre \"" + genre.genreName + "\" appears twice");
    }
    genre.usingCounterObjectId = g.String("usingCounterObjectId");
    genre.usingTitleDiamondCounterObjectId = g.String("usingTitleDiamondCounterObjectId");
    genre.usingTitleDiamondCounterObjectId_Dev = g.String("usingTitleDiamondCounterObjectId_Dev");
    genre.comicLink = g.String("comicLink", "");
    genre.IsSuspended = g.Bool("IsSuspended", false);
    g.Objects("shotInfos", [&](JsonObjectReader& s, size_t) {
      ShotInfo shot;
      shot.shotName = s.String("shotName");
      if (shot.shotName.empty() || shot.shotName.find_first_of("/\t\n") != std::string::npos) {
        s.Fail("shotName", "must be non-empty, without slash, tab or line break");
      } else if (!shot_names.insert(shot.shotName).second) {
        s.Fail("shotName", "shot \"" + shot.shotName + "\" appears twice (names are unique over all genres)");
      }
      shot.positionRate = s.Vec2("positionRate");
      shot.sizeRate = s.Vec2("sizeRate");
      shot.fontSize = s.Int("fontSize");
      if (shot.fontSize <= 0) s.Fail("fontSize", "must be above 0");
      shot.fontStyle = s.Int("fontStyle", 0);
      shot.IsSuspended = s.Bool("IsSuspended", false);
      shot.IsEnableSubBlock = s.Bool("IsEnableSubBlock", false);
      shot.subBlockPositionRate = s.Vec2("subBlockPositionRate", Vector2f{});
      shot.subBlockSizeRate = s.Vec2("subBlockSizeRate", Vector2f{});
      shot.IsEnableSubBlock2 = s.Bool("IsEnableSubBlock2", false);
      shot.subBlockPositionRate2 = s.Vec2("subBlockPositionRate2", Vector2f{});
      shot.subBlockSizeRate2 = s.Vec2("subBlockSizeRate2", Vector2f{});
      shot.atlasId = s.Int("atlasId");
      if (shot.atlasId < 0) s.Fail("atlasId", "must not be negative");
      genre.shotInfos.push_back(std::move(shot));
    });
    db.genreInfos.push_back(std::move(genre));
  });
  // A genre without shots is accepted as long as some other genre has one.
  bool any_shot = std::any_of(db.genreInfos.begin(), db.genreInfos.end(),
                              [](const GenreInfo& g) { return !g.shotInfos.empty(); });
  if (!any_shot) r.Fail("genreInfos", "needs at least one genre with a shot");
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(ShotDatabase, ReadShots)
