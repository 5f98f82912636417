#pragma once
// The simulated players' captions (assets/data/sim_captions.tsv): genre or "any", theme word, caption.
#include <string>
#include <vector>

namespace tools {

struct SimCaption {
  std::string genre;  // a genre key, or "any" for a line that suits every panel
  std::string theme;
  std::string speech;
  int line = 0;
};

// False with the reason (file:line) when the file cannot be read or a line is malformed.
bool LoadSimCorpus(const std::string& path, std::vector<SimCaption>& out, std::string& error);
std::string DefaultSimCorpusPath();

}  // namespace tools
