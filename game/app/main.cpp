// build/sushi [--headless] [--frames N] [--screenshot FILE] [--scene NAME] [--data-dir DIR] [--content-report]
#include "game/app/sushi_app.h"

int main(int argc, char** argv) {
  SushiOptions options;
  int exitCode = 0;
  if (!SushiApp::ParseCommandLine(argc, argv, options, exitCode)) return exitCode;
  SushiApp app(options);
  return app.Execute();
}
