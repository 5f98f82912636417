// sushi-render GENRE SHOT [--caption TEXT] [--mode boke|frame|original] [--font-size N] [--show N] --out FILE.png
// Draws one comic panel with its caption, headless, as the game's shot view shows it.
#include "engine/core/log.h"
#include "tools/render/shot_render.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>

// Exit codes: 0 once the PNG is written, 1 when loading, the stage, the drawing or the writing
// fails. Bad arguments and --help leave through CLI11_PARSE, which returns from main by itself.
int main(int argc, char** argv) {
  CLI::App cli{"Renders one shot with its caption to a PNG, as the game draws it."};
  tools::ShotRenderRequest request;
  std::string caption, mode = "boke", out;
  int fontSize = 0;
  cli.add_option("GENRE", request.genre, "genre key, e.g. samurai")->required();
  cli.add_option("SHOT", request.shot, "shot name, e.g. samurai_01")->required();
  auto* captionOption = cli.add_option("--caption", caption, "caption text; \\n in it is a line break");
  cli.add_option("--mode", mode, "boke, frame or original")->check(CLI::IsMember({"boke", "frame", "original"}));
  auto* fontOption = cli.add_option("--font-size", fontSize, "caption font size (clamped to 18..42)");
  cli.add_option("--show", request.show, "how many characters are typed out so far")->check(CLI::NonNegativeNumber);
  cli.add_option("--out", out, "PNG file to write")->required();
  CLI11_PARSE(cli, argc, argv);

  engine::log::SetLevel(engine::log::Level::Warning);
  const std::map<std::string, int> modes{{"boke", 0}, {"frame", 1}, {"original", 2}};
  // The IsMember check and the "boke" default leave only keys that are in the map, so at() cannot
  // throw here.
  request.mode = modes.at(mode);
  // Tests whether the option was given, not whether its text is empty: without it request.caption
  // stays unset and Render never calls ApplyText.
  if (*captionOption) {
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
      // Only backslash plus n is converted: the four characters a, \, n, b become a, a break and
      // b. Any other backslash, including one at the very end, is kept as typed.
      if (caption[i] == '\\' && i + 1 < caption.size() && caption[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += caption[i];
      }
    }
    request.caption = text;
  }
  // Left unset without the flag, so the view keeps the size it has after loading the shot.
  if (*fontOption) request.fontSize = fontSize;

  std::string error;
  if (!tools::LoadGameData(error)) {
    std::fprintf(stderr, "sushi-render: %s\n", error.c_str());
    return 1;
  }
  tools::ShotStage stage;
  if (!stage.Ok()) {
    std::fprintf(stderr, "sushi-render: no headless backend\n");
    return 1;
  }
  const tools::ShotRenderResult result = stage.Render(request);
  if (!result.ok) {
    std::fprintf(stderr, "sushi-render: %s\n", result.error.c_str());
    return 1;
  }
  if (!engine::WritePng(out, result.image, &error)) {
    std::fprintf(stderr, "sushi-render: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
