/*
 * Turns TSV rows into the list of theme words, stopping at the first bad row. The rows are
 * collected in a local database that replaces the output only after all have passed, so a failed
 * load leaves the output as it was.
 */
#include "game/catalogue/theme_database.h"

#include "game/catalogue/parameters.h"

// Despite its name, num_columns limits rows: 5 rows with num_columns 3 give 3 themes.
void ThemeDatabase::RegisterData(const std::vector<std::vector<std::string>>& datas, int num_columns) {
  themeList.clear();
  for (int i = 0; i < num_columns && i < static_cast<int>(datas.size()); ++i) {
    const auto& row = datas[static_cast<size_t>(i)];
    themeList.push_back(row.empty() ? "" : row[0]);
  }
}

namespace {

bool FromRows(const std::string& file_name, const std::vector<TsvRow>& rows, ThemeDatabase& out, DataError& error) {
  ThemeDatabase db;
  std::vector<std::vector<std::string>> cells;
  for (const auto& row : rows) {
    const std::string& word = row.cells[0];
    if (word.empty()) {
      error = {file_name, row.line, "column 1", "empty theme word"};
      return false;
    }
    if (word == Parameters::FREE_THEME) {
      error = {file_name, row.line, "column 1", "the free theme is added by the game, not listed"};
      return false;
    }
    cells.push_back(row.cells);
  }
  db.RegisterData(cells, static_cast<int>(cells.size()));
  out = std::move(db);
  return true;
}

}  // namespace

SUSHI_DEFINE_TSV_LOADERS(ThemeDatabase, FromRows)
