#include "game/state/save_records.h"

#include "game/contest/diamond_guard.h"

ShotStatus ShotStatus::CreateNewShotStatus(const std::string& shotName) { return ShotStatus{shotName, false, 0}; }

bool BokenetaData::IsEqual(const BokenetaData& d) const {
  return ThemeWord == d.ThemeWord && ShotGenre == d.ShotGenre && ShotName == d.ShotName && Speech == d.Speech &&
         fontSize == d.fontSize;
}

bool BokenetaData::IsLocked(COLLECTION_CATEGORY category) const {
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
  hash = GetHash();
}

bool DiamondData::isFalsified() const { return !DiamondGuard::Matches(TotalDiamondNum(), hash); }

std::string DiamondData::GetHash() const { return DiamondGuard::Compute(TotalDiamondNum()); }

std::string RandomBokenetaData::GetAndIncrement() {
  if (index < 0 || index >= static_cast<int>(bokenetas.size())) {
    ++index;
    return "";
  }
  return bokenetas[static_cast<size_t>(index++)];
}

std::vector<std::string> RandomBokenetaData::GetRestOfArray() const {
  if (index <= 0) return bokenetas;
  if (index >= static_cast<int>(bokenetas.size())) return {};
  return std::vector<std::string>(bokenetas.begin() + index, bokenetas.end());
}
