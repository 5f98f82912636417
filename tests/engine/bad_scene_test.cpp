// A scene file with faults loads and draws what it can, with one log line per fault that names
// the file and the node.
#include "engine/core/log.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/pixel_image.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace engine {
namespace {

TEST(BadScene, EachFaultIsOneLineNamingFileAndNodeAndTheRestDraws) {
  namespace fs = std::filesystem;
  fs::path file = fs::temp_directory_path() / ("bad_scene_" + std::to_string(std::random_device{}()) + ".json");
  std::ofstream(file) << R"({"nodes": [
    {"name": "Canvas", "rect": {"stretch": true}, "components": [{"type": "Canvas"}], "children": [
      {"name": "Mystery", "components": [{"type": "NoSuchWidget"}]},
      {"name": "Picture", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [100, 100]},
       "components": [{"type": "Image", "atlas": "demo", "sprite": "no_such_sprite", "color": "#00ff00"}]},
      {"name": "Label", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [0, 200], "size": [600, 100]},
       "components": [{"type": "Text", "text": "寿\uDB80\uDC00司", "fontSize": 40}]}
    ]}
  ]})";
  AppOptions options;
  options.headless = true;
  App app(options);
  ASSERT_TRUE(app.Init());
  log::LogCapture capture;
  ASSERT_NE(app.Scenes().LoadFile(file.string()), nullptr);
  TestDriver driver(app);
  driver.RunFrames(3);
  fs::remove(file);

  const std::pair<const char*, const char*> faults[] = {
      {"unknown component type \"NoSuchWidget\"", "Canvas/Mystery"},
      {"sprite 'no_such_sprite' not found", "Canvas/Picture"},
      {"the font lacks U+F0000", "Canvas/Label"},
  };
  for (auto& [fault, node] : faults) {
    EXPECT_EQ(capture.Count(fault), 1u) << fault;
    for (auto& line : capture.Lines()) {
      if (line.text.find(fault) == std::string::npos) continue;
      EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
      EXPECT_NE(line.text.find(node), std::string::npos) << line.text;
    }
  }
  // What could be drawn was drawn: the plain green square and the two characters the font has.
  EXPECT_EQ(app.Headless()->Frame().At(50, 50)[1], 255);
  EXPECT_EQ(app.Scenes().Find("Canvas/Label")->GetComponent<Text>()->Quads().size(), 3u);
  EXPECT_EQ(app.LastDrawList().QuadCount(), 1u + 2u);
}

}  // namespace
}  // namespace engine
