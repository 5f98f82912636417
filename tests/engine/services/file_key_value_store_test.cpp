/*
 * Tests a key-value store that is kept in one JSON file. Most tests write through one store object
 * and read through a second one on the same path, so what they check has been through the disk.
 * Others damage or block the file and expect defaults, with the problem reported in the log. The
 * longest test kills a writing process again and again, and uses values derived from a single
 * number to tell a whole save from a mixed one.
 */
#include "engine/services/file_key_value_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

// Each call wipes the folder for that name, so a loop that reuses a name starts from nothing every
// time.
fs::path FreshFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / ("sushi-store-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A generation of values that belong together, so a torn write would show as a mismatch.
void WriteGeneration(engine::KeyValueStore& store, int generation) {
  store.SetInt("generation", generation);
  store.SetFloat("half", generation * 0.5f);
  // Length and letter both follow from the generation: 0 gives 200 times 'a', 1 gives 237 times
  // 'b'. The file therefore changes size from save to save, and a leftover tail of an older one
  // would show.
  store.SetString("payload", std::string(200 + (generation * 37) % 4000, static_cast<char>('a' + generation % 26)));
}

void ExpectGeneration(const engine::KeyValueStore& store, int generation) {
  // A fatal assertion leaves only this helper, not the calling test, and it requires the helper to
  // return void.
  ASSERT_EQ(store.GetInt("generation", -1), generation);
  EXPECT_FLOAT_EQ(store.GetFloat("half"), generation * 0.5f);
  EXPECT_EQ(store.GetString("payload"),
            std::string(200 + (generation * 37) % 4000, static_cast<char>('a' + generation % 26)));
}

}  // namespace

TEST(FileKeyValueStore, KeepsKindsAndValuesAcrossARestart) {
  fs::path file = FreshFolder("restart") / "prefs.json";
  {
    engine::FileKeyValueStore store(file);
    store.SetInt("SoundManagerDataMuteKey", 1);
    store.SetFloat("SoundManagerDataSeVolumeKey", 0.25f);
    // Non-ASCII text, quotes and a line break have to survive the escaping that JSON needs.
    store.SetString("name", "たまご \"quoted\"\n");
    store.SetInt("gone", 5);
    store.DeleteKey("gone");
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.HasUnsavedChanges());
  }
  engine::FileKeyValueStore again(file);
  EXPECT_EQ(again.GetInt("SoundManagerDataMuteKey"), 1);
  EXPECT_FLOAT_EQ(again.GetFloat("SoundManagerDataSeVolumeKey"), 0.25f);
  EXPECT_EQ(again.GetString("name"), "たまご \"quoted\"\n");
  // Reading with the wrong kind gives the caller's default and does not convert, so the stored 1
  // does not come back as 1.0.
  EXPECT_EQ(again.GetFloat("SoundManagerDataMuteKey", -1.0f), -1.0f);  // an int stays an int
  EXPECT_FALSE(again.HasKey("gone"));
}

TEST(FileKeyValueStore, UnsavedChangesAreWrittenWhenTheStoreCloses) {
  fs::path file = FreshFolder("close") / "prefs.json";
  { engine::FileKeyValueStore(file).SetInt("count", 9); }
  EXPECT_EQ(engine::FileKeyValueStore(file).GetInt("count"), 9);
}

TEST(FileKeyValueStore, AnUnreadableFileLogsOneLineAndGivesDefaults) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The cases fail at different depths: two do not parse, one parses but is not a store, and one
  // has the right header but a string where an int belongs. The second gives its length of 10
  // explicitly because its first byte is zero and would otherwise end the string at once.
  const Case cases[] = {
      {"truncated", R"({"format":"sushi-key-value-store","version":1,"values":{"a":{"int":)"},
      {"not json", std::string("\x00\xff\x10garbage", 10)},
      {"other json", R"([1,2,3])"},
      {"wrong entry", R"({"format":"sushi-key-value-store","version":1,"values":{"a":{"int":"x"}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so the ".unreadable" copy checked below cannot be one
    // left by the case before.
    fs::path file = FreshFolder("bad") / "prefs.json";
    std::ofstream(file, std::ios::binary) << c.bytes;
    engine::log::LogCapture capture;
    engine::FileKeyValueStore store(file);
    EXPECT_EQ(capture.Count("is not readable"), 1u);
    EXPECT_EQ(store.GetInt("a", 42), 42);
    // The damaged file is kept aside; the next save writes a good one.
    EXPECT_TRUE(fs::exists(fs::path(file.string() + ".unreadable")));
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(engine::FileKeyValueStore(file).GetInt("a"), 1);
  }
}

TEST(FileKeyValueStore, AFileThatCannotBeOpenedGivesDefaults) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fs::path file = FreshFolder("perm") / "prefs.json";
  {
    engine::FileKeyValueStore store(file);
    store.SetInt("a", 3);
    ASSERT_TRUE(store.Save());
  }
  fs::permissions(file, fs::perms::none);
  engine::log::LogCapture capture;
  engine::FileKeyValueStore store(file);
  EXPECT_EQ(capture.Count("is not readable"), 1u);
  EXPECT_EQ(store.GetInt("a", 7), 7);
}

TEST(FileKeyValueStore, ASaveIntoAFolderThatCannotBeWrittenFailsAndKeepsTheValues) {
  // A plain file standing where a folder is needed blocks the save even for root, which permission
  // bits would not do.
  fs::path blocker = FreshFolder("blocked") / "not-a-folder";
  std::ofstream(blocker) << "x";
  engine::log::LogCapture capture;
  engine::FileKeyValueStore store(blocker / "prefs.json");
  store.SetInt("a", 1);
  EXPECT_FALSE(store.Save());
  // The change stays marked as unsaved, so a later save would try again.
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_GE(capture.Count("Cannot write"), 1u);
}

// A writer process saves generation after generation and is killed at a random moment; each time the
// store must read back whole, at the last generation the writer confirmed or the one after it.
TEST(FileKeyValueStore, KillingTheWriterNeverLosesTheLastSavedValues) {
  fs::path file = FreshFolder("kill") / "prefs.json";
  {
    engine::FileKeyValueStore store(file);
    WriteGeneration(store, 0);
    ASSERT_TRUE(store.Save());
  }
  // The fixed seed repeats the same delays in every run, but where a kill lands still depends on
  // scheduling.
  std::mt19937 random(12345);
  int confirmed = 0;
  int torn_writes = 0;
  for (int round = 0; round < 60; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test framework, or two processes would go on running
    // the tests. It loops until killed, and on an error leaves through _exit, which skips the exit
    // handlers and output buffers inherited from the parent.
    if (child == 0) {
      ::close(pipe_fds[0]);
      engine::FileKeyValueStore store(file);
      int generation = store.GetInt("generation", -1000000);
      for (;;) {
        WriteGeneration(store, ++generation);
        if (!store.Save()) ::_exit(2);
        // The number is sent only after Save has returned, so whatever the parent reads is already
        // saved. Exit codes 2 and 3 tell a failed save from a failed write to the pipe.
        if (::write(pipe_fds[1], &generation, sizeof generation) != sizeof generation) ::_exit(3);
      }
    }
    ::close(pipe_fds[1]);
    // Killed only once it has saved at least once, at a random moment of its later saves.
    int generation;
    // This blocks until the first save is confirmed. The parent has closed its own write end, so
    // if the child dies early the read returns 0 and the assertion fails instead of hanging.
    ASSERT_EQ(::read(pipe_fds[0], &generation, sizeof generation), static_cast<ssize_t>(sizeof generation));
    // Numbers still waiting in the pipe are read after the kill until end of file, so confirmed
    // ends as the last save the child managed to report.
    confirmed = generation;
    ::usleep(std::uniform_int_distribution<int>(0, 6000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    while (::read(pipe_fds[0], &generation, sizeof generation) == sizeof generation) confirmed = generation;
    ::close(pipe_fds[0]);
    // The name carries the child's process id, since the child was the one writing. This check
    // must come before the store is opened below, because loading removes the file.
    fs::path temp = file;
    temp += ".tmp." + std::to_string(child);
    if (fs::exists(temp)) ++torn_writes;

    engine::log::LogCapture capture;
    engine::FileKeyValueStore store(file);
    ASSERT_EQ(capture.Count("is not readable"), 0u) << "round " << round;
    int found = store.GetInt("generation", -1);
    // The kill can fall between a finished save and its report. With 12 confirmed, both 12 and 13
    // are right; 11 would be a lost save.
    ASSERT_TRUE(found == confirmed || found == confirmed + 1) << "round " << round << ": " << found
                                                              << " after confirmed " << confirmed;
    ExpectGeneration(store, found);
    EXPECT_FALSE(fs::exists(temp)) << "the dead writer's temporary file is cleared on load";
    confirmed = found;
  }
  // The number is printed and not asserted because it depends on timing. It shows how many rounds
  // really hit a save halfway.
  std::printf("killed in the middle of a write %d times of 60\n", torn_writes);
}

TEST(FileKeyValueStore, OnlyAChangeMakesTheNextSaveWrite) {
  fs::path file = FreshFolder("unchanged") / "prefs.json";
  engine::FileKeyValueStore store(file);
  store.SetFloat("SoundManagerDataBgmVolumeKey", 0.5f);
  ASSERT_TRUE(store.Save());
  fs::remove(file);  // a rewrite would bring it back
  // The same value of the same kind leaves the store unchanged, so Save has nothing to do and
  // reports success without touching the disk.
  store.SetFloat("SoundManagerDataBgmVolumeKey", 0.5f);
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(fs::exists(file));
  store.SetInt("SoundManagerDataBgmVolumeKey", 1);  // another kind is a change
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(fs::exists(file));
}
