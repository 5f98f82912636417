/*
 * Creates new genre and shot progress from the catalogue and maintains values inside the save
 * records: lock bits, diamond counts with their hash, and a reading position in a word list. The
 * caller supplies the random generator, so its state decides which shots start open. Diamond
 * counts must change through the setters here, which renew the hash that isFalsified checks.
 */
#include "game/state/save_records.h"

#include <algorithm>

#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/diamond_guard.h"

std::vector<int> ShuffledOpenFlags(size_t count, int open, std::mt19937& rng) {
  std::vector<int> flags(count, 0);
  // Sets min(open, count) ones before shuffling: count 5 and open 2 give two ones in random
  // places.
  for (size_t i = 0; i < count && static_cast<int>(i) < open; ++i) flags[i] = 1;
  std::shuffle(flags.begin(), flags.end(), rng);
  return flags;
}

GenreStatus GenreStatus::CreateNewGenreStatus(const std::string& genreName, std::mt19937& rng) {
  GenreStatus status;
  const GenreInfo* genre = ShotDatabase::Entity().FindGenre(genreName);
  // An unknown genre yields a status with the name and no shots.
  if (!genre) {
    status.genreName = genreName;
    return status;
  }
  status.genreName = genre->genreName;
  size_t non_prime = static_cast<size_t>(
      std::count_if(genre->shotInfos.begin(), genre->shotInfos.end(), [](const ShotInfo& s) { return !s.IsPrimeShot(); }));
  std::vector<int> flags = ShuffledOpenFlags(non_prime, Parameters::Entity().newTitleShotOpenNum, rng);
  size_t next = 0;
  for (const auto& shot : genre->shotInfos) {
    ShotStatus s = ShotStatus::CreateNewShotStatus(shot.shotName);
    // Only non-prime shots consume a flag, matching the count above, so next stays in range. Prime
    // shots start closed.
    if (!shot.IsPrimeShot()) s.isOpened = flags[next++] != 0;
    status.shotStatuses.push_back(std::move(s));
  }
  return status;
}

std::string StringExtention::ChangeCharAt(const std::string& str, int index, char newChar) {
  std::string out = str;
  // An index outside the text returns it unchanged.
  if (index >= 0 && static_cast<size_t>(index) < out.size()) out[static_cast<size_t>(index)] = newChar;
  return out;
}

ShotStatus ShotStatus::CreateNewShotStatus(const std::string& shotName) { return ShotStatus{shotName, false, 0}; }

// lockMask is left out: entries differing only in locks are equal.
bool BokenetaData::IsEqual(const BokenetaData& d) const {
  return ThemeWord == d.ThemeWord && ShotGenre == d.ShotGenre && ShotName == d.ShotName && Speech == d.Speech &&
         fontSize == d.fontSize;
}

bool BokenetaData::IsLocked(COLLECTION_CATEGORY category) const {
  // The remainder keeps the shift below 32; category 3 tests mask 8.
  unsigned bit = static_cast<unsigned>(category) % 32u;
  return (static_cast<uint32_t>(lockMask) >> bit) & 1u;
}

void BokenetaData::SetLocked(COLLECTION_CATEGORY category, bool locked) {
  uint32_t bit = 1u << (static_cast<unsigned>(category) % 32u);
  uint32_t mask = static_cast<uint32_t>(lockMask);
  lockMask = static_cast<int>(locked ? (mask | bit) : (mask & ~bit));
}

void DiamondData::FreeDiamondNum(int value) {
  freeDiamondNum = value;
  hash = GetHash();
}

void DiamondData::PaidDiamondNum(int value) {
  paidDiamondNum = value;
  hash = GetHash();
}

void DiamondData::Set(int free, int paid) {
  freeDiamondNum = free;
  paidDiamondNum = paid;
  // Hashed once, after both counts are in place.
  hash = GetHash();
}

bool DiamondData::isFalsified() const { return !DiamondGuard::Matches(TotalDiamondNum(), hash); }

std::string DiamondData::GetHash() const { return DiamondGuard::Compute(TotalDiamondNum()); }

std::string RandomBokenetaData::GetAndIncrement() {
  if (index < 0 || index >= static_cast<int>(bokenetas.size())) {
    // The index moves even out of range: with 3 words, a fourth call from 0 returns "" and leaves
    // 4.
    ++index;
    return "";
  }
  return bokenetas[static_cast<size_t>(index++)];
}

std::vector<std::string> RandomBokenetaData::GetRestOfArray() const {
  // Does not advance the index; index 2 of 5 words returns the last 3.
  if (index <= 0) return bokenetas;
  if (index >= static_cast<int>(bokenetas.size())) return {};
  return std::vector<std::string>(bokenetas.begin() + index, bokenetas.end());
}
