// The save files: alternating copies, the copy layout, the cipher and the result codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/game/state/state_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the bytes are on disk before the caller's next load.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Adds direct access to the manager and two ways of reading: Load goes through LoadJson and its
// choice of copy, Decipher opens one named copy.
class SaveManagerTest : public StateTest {
 protected:
  SaveManager& manager() { return save.Manager(); }
  std::string Load(const std::string& name, bool old, int& result) {
    std::string json;
    bool has = false;
    result = manager().LoadJson(name, old, json, has);
    // The flag must agree with the result code on every load, including the failing ones.
    EXPECT_EQ(has, result == SaveManager::SUCCESS);
    return json;
  }
  // Decodes and decrypts the given file without LoadJson, because LoadJson also decides which copy
  // the next write replaces and would disturb a test of the alternation.
  std::string Decipher(const fs::path& path) {
    std::string iv, base64, json;
    EXPECT_EQ(SaveManager::DecodeRecord(ReadBytes(path), iv, base64), SaveManager::SUCCESS);
    EXPECT_TRUE(manager().DecryptAesBase64(base64, iv, json));
    return json;
  }
};

}  // namespace

TEST_F(SaveManagerTest, FreshInstallAlternatesLeftRightLeft) {
  manager().SaveJson("moimoi", R"({"n":1})");
  ASSERT_TRUE(manager().IsSafeWritten());
  EXPECT_TRUE(fs::exists(File("zmoimoil")));
  EXPECT_FALSE(fs::exists(File("zmoimoir")));
  manager().SaveJson("moimoi", R"({"n":2})");
  manager().SaveJson("moimoi", R"({"n":3})");
  EXPECT_EQ(Decipher(File("zmoimoil")), R"({"n":3})");
  EXPECT_EQ(Decipher(File("zmoimoir")), R"({"n":2})");
  // The third write went to the left copy, so the right one, now the older, is next.
  EXPECT_EQ(manager().NextCopyLetter("moimoi"), "r");
  // Nothing else is left in the folder (no temporary copies).
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(SaveManagerTest, LoadReadsNewerCopyAndNextWriteReplacesTheOther) {
  manager().SaveJson("hoahoa", R"({"v":"old"})");
  manager().SaveJson("hoahoa", R"({"v":"new"})");
  auto base = fs::last_write_time(File("zhoahoal"));
  // Two quick writes can get the same time stamp, so the right copy is set 5 seconds ahead to make
  // it clearly the newer one.
  fs::last_write_time(File("zhoahoar"), base + std::chrono::seconds(5));
  int result = -1;
  EXPECT_EQ(Load("hoahoa", false, result), R"({"v":"new"})");
  EXPECT_EQ(result, SaveManager::SUCCESS);
  // A load steers the next write to the copy that was not read. Reading the right one gives "l",
  // and reading the old left one below gives "r", so the state just loaded is not overwritten
  // first.
  EXPECT_EQ(manager().NextCopyLetter("hoahoa"), "l");
  EXPECT_EQ(Load("hoahoa", true, result), R"({"v":"old"})");
  EXPECT_EQ(manager().NextCopyLetter("hoahoa"), "r");
}

TEST_F(SaveManagerTest, EqualWriteTimesPreferLeftOrRightWhenOld) {
  manager().SaveJson("emoemo", R"({"c":"l"})");
  manager().SaveJson("emoemo", R"({"c":"r"})");
  // With equal times the stamps decide nothing: a normal load takes the left copy and a load of
  // the old state the right one, so the two requests still reach different files.
  fs::last_write_time(File("zemoemor"), fs::last_write_time(File("zemoemol")));
  int result = -1;
  EXPECT_EQ(Load("emoemo", false, result), R"({"c":"l"})");
  EXPECT_EQ(manager().NextCopyLetter("emoemo"), "r");
  EXPECT_EQ(Load("emoemo", true, result), R"({"c":"r"})");
  EXPECT_EQ(manager().NextCopyLetter("emoemo"), "l");
}

TEST_F(SaveManagerTest, ResultCodesOfMissingTruncatedAndAlteredCopies) {
  int result = -1;
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_FIND);

  // This text is not JSON, and the manager returns it unchanged at the end of the test: it checks
  // lengths, Base64 and cipher but not the content.
  manager().SaveJson("moimoi", std::string(200, 'x'));
  const std::string good = ReadBytes(File("zmoimoil"));
  // A copy is a four-byte little-endian length, the vector, a second such length and the Base64
  // text. With a 16-byte vector the second length starts at offset 20 and the text at 24.
  ASSERT_EQ(good.substr(0, 4), std::string("\x10\0\0\0", 4));

  // The first length says 16 but the file ends after 10 bytes of vector.
  WriteBytes(File("zmoimoil"), good.substr(0, 14));
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_READ);
  // A second length beyond the end of the file.
  WriteBytes(File("zmoimoil"), good.substr(0, good.size() - 1));
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_READ);
  // A negative length.
  WriteBytes(File("zmoimoil"), std::string("\xff\xff\xff\xff", 4) + good.substr(4));
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_READ);

  // Intact lengths, a cipher text whose padding no longer checks: one bit of the block before
  // the last flips the padding byte of the last block.
  {
    std::string iv, base64, cipher, text;
    ASSERT_EQ(SaveManager::DecodeRecord(good, iv, base64), SaveManager::SUCCESS);
    ASSERT_TRUE(SaveManager::Base64Decode(base64, cipher));
    // Size minus 17 is the last byte of the block before the last, which CBC combines with the
    // last plain byte. The 200 characters need 8 padding bytes to fill 208, so the final 8 becomes
    // 9 and no longer matches the bytes before it.
    cipher[cipher.size() - 17] ^= 0x01;
    ASSERT_TRUE(SaveManager::Base64Encode(cipher, text));
    WriteBytes(File("zmoimoil"), SaveManager::EncodeRecord(iv, text));
    Load("moimoi", false, result);
    EXPECT_EQ(result, SaveManager::FAILED_TO_DECRYPT);
  }
  std::string altered;
  // A broken Base64 text, and a vector of the wrong length, are undecipherable too.
  altered = good;
  // Offset 30 lies inside the Base64 text, and '*' is not in its alphabet.
  altered[30] = '*';
  WriteBytes(File("zmoimoil"), altered);
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_DECRYPT);
  // The length says 15 and 15 vector bytes follow, with the rest taken from offset 20. The layout
  // is therefore consistent and reading succeeds; the refusal comes from the decryption.
  WriteBytes(File("zmoimoil"), std::string("\x0f\0\0\0", 4) + good.substr(4, 15) + good.substr(20));
  Load("moimoi", false, result);
  EXPECT_EQ(result, SaveManager::FAILED_TO_DECRYPT);

  // Putting the good bytes back shows that the failed loads left nothing behind in the manager.
  WriteBytes(File("zmoimoil"), good);
  EXPECT_EQ(Load("moimoi", false, result), std::string(200, 'x'));
}

TEST_F(SaveManagerTest, EveryWriteDrawsANewVector) {
  std::string iv1, iv2, b1, b2;
  ASSERT_TRUE(manager().EncryptAesBase64("same text", iv1, b1));
  ASSERT_TRUE(manager().EncryptAesBase64("same text", iv2, b2));
  EXPECT_NE(iv1, iv2);
  EXPECT_NE(b1, b2);
  std::string back;
  ASSERT_TRUE(manager().DecryptAesBase64(b1, iv1, back));
  EXPECT_EQ(back, "same text");
  // With the wrong vector the one block deciphers to other bytes; about one time in 256 those
  // still end in valid padding, so only the text is certain to differ.
  back.clear();
  if (manager().DecryptAesBase64(b1, iv2, back)) {
    EXPECT_NE(back, "same text");
  }

  const std::string alphabet = kTestAlphabet;
  for (int i = 0; i < 50; ++i) {
    std::string password = manager().CreatePassword(16);
    ASSERT_EQ(password.size(), 16u);
    for (char c : password) EXPECT_NE(alphabet.find(c), std::string::npos) << c;
  }
}

TEST_F(SaveManagerTest, Base64KeepsNoPaddingBytes) {
  // Lengths 0 to 3 cover each possible amount of padding. The last sample needs its explicit
  // length because it starts with a zero byte.
  for (std::string bytes : {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10", 3)}) {
    std::string text, back;
    ASSERT_TRUE(SaveManager::Base64Encode(bytes, text));
    ASSERT_TRUE(SaveManager::Base64Decode(text, back));
    EXPECT_EQ(back, bytes);
  }
  std::string back;
  // Refused in turn: a length that is not a multiple of four, padding inside a group, and data
  // after the padding.
  EXPECT_FALSE(SaveManager::Base64Decode("YQ=", back));
  EXPECT_FALSE(SaveManager::Base64Decode("Y=Q=", back));
  EXPECT_FALSE(SaveManager::Base64Decode("YQ==YQ==", back));
}

TEST_F(SaveManagerTest, SaveLocationCheckStoresTheFirstFolder) {
  EXPECT_FALSE(store.HasKey(SaveManager::PERSISTENT_DATA_PATH));
  // The first check finds no stored folder, stores the current one and succeeds; later checks
  // compare with it. The switch further down selects whether GetSavePath builds on the stored
  // folder or on the current one.
  EXPECT_TRUE(manager().CheckSavePath());
  EXPECT_EQ(store.GetString(SaveManager::PERSISTENT_DATA_PATH), folder.string());
  EXPECT_TRUE(manager().CheckSavePath());
  manager().SetDataFolder((folder / "moved").string());
  EXPECT_FALSE(manager().CheckSavePath());
  manager().SetIsEnablePlayerPrefsPersistentDataPath(true);
  EXPECT_EQ(manager().GetSavePath(), folder.string() + "/z");
  manager().SetIsEnablePlayerPrefsPersistentDataPath(false);
  EXPECT_EQ(manager().GetSavePath(), (folder / "moved").string() + "/z");
}
