/*
 * Fills the bonus cycle in two ways that share ParseKind and ParseInt. FromRows, used by the file
 * loaders, is strict and rejects the whole table at the first bad row. RegisterData is lenient: it
 * keeps an entry for each row it visits and reports problems only through its result.
 */
#include "game/catalogue/daily_bonus_database.h"

#include <cctype>
#include <charconv>

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// True only when the entire text is one integer that fits: "12x", " 12", "+12" and "" all fail.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool FromRows(const std::string& file_name, const std::vector<TsvRow>& rows, DailyBonusDatabase& out,
              DataError& error) {
  // Rows collect in a local database that is moved to out at the end, so a bad row leaves out
  // untouched.
  DailyBonusDatabase db;
  for (const auto& row : rows) {
    DailyBonusItem item;
    if (row.cells.size() != 2) {
      error = {file_name, row.line, "", "expected kind<TAB>amount"};
      return false;
    }
    if (!DailyBonusDatabase::ParseKind(row.cells[0], item.kind)) {
      error = {file_name, row.line, "kind", "expected coin, diamond or shachihoko"};
      return false;
    }
    if (!ParseInt(row.cells[1], item.amount) || item.amount <= 0) {
      error = {file_name, row.line, "amount", "expected a positive integer"};
      return false;
    }
    db.bonusList.push_back(item);
  }
  // Reached when the file holds nothing but comments and blank lines.
  if (db.bonusList.empty()) {
    error = {file_name, 1, "", "the cycle needs at least one bonus"};
    return false;
  }
  out = std::move(db);
  return true;
}

}  // namespace

bool DailyBonusDatabase::ParseKind(const std::string& text, DAILY_BONUS_KIND& kind) {
  // The order must match the values of DAILY_BONUS_KIND, because the index is cast straight to the
  // enum.
  static const char* const kNames[] = {"coin", "diamond", "shachihoko"};
  for (int i = 0; i < 3; ++i) {
    if (Lower(text) == kNames[i]) {
      kind = static_cast<DAILY_BONUS_KIND>(i);
      return true;
    }
  }
  return false;
}

bool DailyBonusDatabase::RegisterData(const std::vector<std::vector<std::string>>& datas, int num_columns) {
  bonusList.clear();
  bool all_read = true;
  for (int i = 0; i < num_columns && i < static_cast<int>(datas.size()); ++i) {
    const auto& row = datas[static_cast<size_t>(i)];
    DailyBonusItem item;
    // && stops early: when the kind does not parse, the amount is not read and the item keeps its
    // defaults, coin and 0.
    bool read = row.size() >= 2 && ParseKind(row[0], item.kind) && ParseInt(row[1], item.amount);
    all_read = all_read && read;
    // Added even when the row failed, so that entry i still stands for row i.
    bonusList.push_back(item);
  }
  return all_read;
}

SUSHI_DEFINE_TSV_LOADERS(DailyBonusDatabase, FromRows)
