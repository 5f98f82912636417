/*
 * Checks how the game's data folder is chosen: from the environment by default, or from a
 * command-line option that overrides it. ScopedEnv changes variables for one case and puts them
 * back, so the cases do not affect each other or later tests.
 */
#include "engine/services/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value unsets the variable, which is a different case from setting it to an empty
  // string. The old value is copied before the change because setenv may invalidate the pointer
  // from getenv.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace

TEST(DataFolder, FollowsTheDataHomeOfTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/tmp/xdg-data", "/home/p", "/tmp/xdg-data/sushi"},
      {nullptr, "/home/p", "/home/p/.local/share/sushi"},
      {"", "/home/p", "/home/p/.local/share/sushi"},
      {"relative/path", "/home/p", "/home/p/.local/share/sushi"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(engine::DefaultDataFolder("sushi"), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataFolder, TheCommandLineOverridesAndTheFolderIsCreated) {
  fs::path dir = fs::temp_directory_path() / ("sushi-data-" + std::to_string(::getpid())) / "nested";
  // Removing the parent as well means the DataFolder constructor has to create both levels.
  fs::remove_all(dir.parent_path());
  std::string joined = "--data-dir=" + dir.string();
  const char* split[] = {"sushi", "--headless", "--data-dir", dir.c_str()};
  const char* equals[] = {"sushi", joined.c_str()};
  const char* none[] = {"sushi", "--data-dir"};
  EXPECT_EQ(engine::DataDirFromArguments(4, split), dir);
  EXPECT_EQ(engine::DataDirFromArguments(2, equals), dir);
  // The option is the last argument and has no value after it, which counts as not given.
  EXPECT_EQ(engine::DataDirFromArguments(2, none), std::nullopt);

  engine::DataFolder folder("sushi", engine::DataDirFromArguments(4, split));
  EXPECT_TRUE(folder.Writable());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(folder.File("log/notifications.log"), dir / "log/notifications.log");
  // Asking for a file's path also creates the folder it goes in, so a caller can open the file for
  // writing directly.
  EXPECT_TRUE(fs::is_directory(dir / "log"));
}
