// build/sushi-render as the content team runs it, on the game's own catalogue and panels.
#include "engine/render/pixel_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the tool through the shell, so callers quote their own arguments; its output is thrown away
// and only the exit code comes back. A run that did not exit normally gives -1, which matches
// neither 0 nor 1.
int RunRender(const std::string& arguments) {
  const std::string command = std::string(SUSHI_RENDER) + " " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id in the name keeps test processes that run at the same time from writing each
// other's picture.
std::filesystem::path OutFile(const char* name) {
  return std::filesystem::path(testing::TempDir()) / (std::to_string(::getpid()) + "_" + name);
}

TEST(SushiRender, WritesTheViewsSquareForACatalogueShot) {
  const auto out = OutFile("render.png");
  // The single quotes and the doubled backslash make the shell pass the break on as a backslash
  // followed by n, not as a real newline.
  ASSERT_EQ(RunRender("samurai samurai_01 --caption 'ふとんが\\nふっとんだ' --mode boke --font-size 40 --show 3 --out " +
                out.string()),
            0);
  engine::PixelImage image;
  ASSERT_TRUE(engine::LoadPng(out, image));
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 720);
  std::filesystem::remove(out);
}

TEST(SushiRender, RefusesWhatItCannotDraw) {
  const auto out = OutFile("never.png");
  EXPECT_EQ(RunRender("samurai no_such_shot --out " + out.string()), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Here any exit code but 0 will do, while the unknown shot above must give exactly 1.
  EXPECT_NE(RunRender("samurai samurai_01 --mode sideways --out " + out.string()), 0);
  EXPECT_NE(RunRender("samurai samurai_01"), 0) << "--out is required";
}

}  // namespace
