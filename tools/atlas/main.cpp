// sushi-atlas --input DIR --output PREFIX [--page-size N] [--padding N]
// Packs one art folder into PREFIX.json plus PREFIX.png (and PREFIX.1.png, ... when it needs more).
#include "tools/atlas/atlas_packer.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string input, output;
  tools::PackOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--input") input = argv[i + 1];
    else if (flag == "--output") output = argv[i + 1];
    else if (flag == "--page-size") options.pageSize = std::stoi(argv[i + 1]);
    else if (flag == "--padding") options.padding = std::stoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "sushi-atlas: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (input.empty() || output.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: sushi-atlas --input DIR --output PREFIX [--page-size N] [--padding N]\n");
    return 2;
  }
  tools::PackResult result = tools::PackAtlas(input, output, options);
  if (!result.ok) {
    std::fprintf(stderr, "sushi-atlas: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("sushi-atlas: %s: %zu sprites on %zu page(s)\n", output.c_str(), result.sprites.size(), result.pages.size());
  return 0;
}
