/*
 * Turns a tab-separated caption file into SimCaption records, keeping each line number for error
 * messages. Loading stops at the first malformed line, and a file with no captions at all also
 * counts as a failure.
 */
#include "tools/sim/sim_corpus.h"

#include <fstream>
#include <sstream>

namespace tools {

std::string DefaultSimCorpusPath() { return std::string(SUSHI_SOURCE_ASSETS) + "/data/sim_captions.tsv"; }

bool LoadSimCorpus(const std::string& path, std::vector<SimCaption>& out, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  out.clear();
  std::string text;
  int line = 0;
  while (std::getline(file, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream row(text);
    // getline yields no cell after a final tab: "any<tab>sea<tab>" gives two cells and is refused,
    // while a tab after the caption is tolerated.
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 3 || cells[0].empty() || cells[1].empty() || cells[2].empty()) {
      error = path + ":" + std::to_string(line) + ": expected genre, theme and caption separated by tabs";
      return false;
    }
    out.push_back({cells[0], cells[1], cells[2], line});
  }
  if (out.empty()) {
    error = path + ": no captions";
    return false;
  }
  return true;
}

}  // namespace tools
