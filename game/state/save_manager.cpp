/*
 * Stores JSON texts as enciphered files, two alternating copies to a name, and reads one of them
 * back. SaveJson enciphers the text under a new random vector, packs vector and Base64 into one
 * record and replaces the copy that m_panDict points to; LoadJson picks a copy by write time and
 * undoes those steps in reverse. Both share m_panDict, keyed by the path without its letter, where
 * true sends the next write to "r". Load a name that already has copies before saving it: without
 * an entry the write goes to "l", whichever copy is newer.
 */
#include "game/state/save_manager.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

// Lets Crypt leave at any of its returns without leaking the context.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Shifting instead of copying memory fixes the byte order on every processor: 16 is stored as the
// bytes 16, 0, 0, 0.
void AppendInt32(std::string& out, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

bool ReadInt32(const std::string& bytes, size_t& pos, int32_t& value) {
  // The size test comes first because bytes.size() - 4 is unsigned and would wrap to a huge number
  // for a shorter text. On failure pos and value stay unchanged.
  if (bytes.size() < 4 || pos > bytes.size() - 4) return false;
  uint32_t u = 0;
  // Without the step through unsigned char, a byte of 0x80 or more could sign-extend and set all
  // the higher bits of u.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  pos += 4;
  value = static_cast<int32_t>(u);
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write just continues from done, but zero progress counts as failure so that the loop
    // cannot spin.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buffer[65536];
  bool good = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes read before the error stay in out, so a caller may use it only after true.
      good = false;
      break;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return good;
}

void SyncFolder(const std::string& folder) {
  // The parent of a bare file name is an empty path, which open would reject.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The first and last bytes that are not NUL (the game's trimming of a deciphered text).
void TrimNul(std::string& text) {
  size_t b = text.find_last_not_of('\0');
  if (b == std::string::npos) {
    text.clear();
    return;
  }
  // The tail is cut first because b counts from the untrimmed start. NULs between other characters
  // stay.
  text.resize(b + 1);
  text.erase(0, text.find_first_not_of('\0'));
}

}  // namespace

SaveManager::SaveManager(std::string data_folder, engine::KeyValueStore& store, std::string encrypt_key,
                         std::string password_chars)
    : m_dataFolder(std::move(data_folder)),
      m_store(store),
      m_encryptKey(std::move(encrypt_key)),
      m_passwordChars(std::move(password_chars)) {
  // A bad key or alphabet is only logged here. Crypt then refuses a key of the wrong size, and an
  // empty alphabet yields an empty vector, which it refuses too.
  if (m_encryptKey.size() != 32) engine::log::Error("SaveManager: the cipher key must be 32 characters");
  if (m_passwordChars.empty()) engine::log::Error("SaveManager: the vector alphabet is empty");
}

std::string SaveManager::GetSavePath() const {
  std::string folder =
      m_isEnablePlayerPrefsPersistentDataPath ? m_store.GetString(PERSISTENT_DATA_PATH, "") : m_dataFolder;
  return folder + "/z";
}

bool SaveManager::CheckSavePath() {
  std::string stored = m_store.GetString(PERSISTENT_DATA_PATH, "");
  if (stored.empty()) {
    UpdeatePlayerPrefsPersistentDataPath();
    return true;
  }
  // A mismatch does not change the stored folder, so the answer stays false until
  // UpdeatePlayerPrefsPersistentDataPath runs or the folders agree again.
  return stored == m_dataFolder;
}

void SaveManager::UpdeatePlayerPrefsPersistentDataPath() {
  m_store.SetString(PERSISTENT_DATA_PATH, m_dataFolder);
  m_store.Save();
}

std::string SaveManager::NextCopyLetter(const std::string& fileName) const {
  // Looks up with find so that asking adds no entry; an unknown name gives "l", the same start as
  // in SaveJson.
  auto it = m_panDict.find(GetSavePath() + fileName);
  return it != m_panDict.end() && it->second ? "r" : "l";
}

bool SaveManager::WriteCopy(const std::string& path, const std::string& other_copy, const std::string& bytes) const {
  std::string temp = path + ".tmp";
  // The temporary file sits beside its target because rename cannot cross file systems. O_TRUNC
  // discards what an interrupted write may have left there.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool good = WriteAll(fd, bytes);
  // Reading picks the copy with the later write time: make sure this one is later than the other
  // copy even when both writes fall within one tick of the file system's clock.
  struct stat mine {}, other {};
  // When the other copy does not exist yet, stat fails and there is no time to beat.
  if (good && ::fstat(fd, &mine) == 0 && ::stat(other_copy.c_str(), &other) == 0) {
    auto later = [](const timespec& a, const timespec& b) {
      return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    if (!later(mine.st_mtim, other.st_mtim)) {
      timespec times[2] = {mine.st_atim, other.st_mtim};
      // One microsecond past the other copy, with a carry: a tv_nsec of 999999500 becomes
      // 1000000500, stored as 500 in the next second.
      times[1].tv_nsec += 1000;
      if (times[1].tv_nsec >= 1000000000L) {
        times[1].tv_nsec -= 1000000000L;
        ++times[1].tv_sec;
      }
      ::futimens(fd, times);
    }
  }
  // Synced after the time change and before the rename, so the new name never stands for contents
  // still waiting to be written.
  good = good && ::fsync(fd) == 0;
  // close stands on the left so that it runs even when an earlier step failed.
  good = ::close(fd) == 0 && good;
  if (good && ::rename(temp.c_str(), path.c_str()) != 0) good = false;
  if (!good) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(fs::path(path).parent_path().string());
  return true;
}

void SaveManager::SaveJson(const std::string& fileName, const std::string& json) {
  std::string base = GetSavePath() + fileName;
  // A map reference stays valid, so the flip below updates this same entry.
  bool& flag = m_panDict.try_emplace(base, false).first->second;
  std::string target = base + (flag ? "r" : "l");
  std::string other = base + (flag ? "l" : "r");
  std::string iv, base64;
  m_isSafeWritten = EncryptAesBase64(json, iv, base64) && WriteCopy(target, other, EncodeRecord(iv, base64));
  if (!m_isSafeWritten) {
    engine::log::Error("SaveManager: failed to write " + target + " (" + std::strerror(errno) + ")");
    return;
  }
  // Flipped only after success: a failed write to "l" is retried on "l", and "r" stays untouched.
  flag = !flag;
}

// Each failed stage returns its own code with out_json empty. A damaged copy does not fall back to
// the other one; the caller has to ask for that with is_read_old.
int SaveManager::LoadJson(const std::string& fileName, bool is_read_old, std::string& out_json, bool& has_json) {
  has_json = false;
  out_json.clear();
  std::string base = GetSavePath() + fileName;
  std::string left = base + "l", right = base + "r";
  m_panDict[base] = false;
  std::error_code ec;
  bool has_left = fs::is_regular_file(left, ec);
  bool has_right = fs::is_regular_file(right, ec);
  if (!has_left && !has_right) return FAILED_TO_FIND;

  std::string letter;
  if (has_left && has_right) {
    auto tl = fs::last_write_time(left, ec);
    auto tr = fs::last_write_time(right, ec);
    // Equal times count as left newer, so the normal and the old reading still pick different
    // copies.
    bool left_newer_or_tie = !(tl < tr);
    if (is_read_old) {
      letter = left_newer_or_tie ? "r" : "l";
    } else {
      letter = left_newer_or_tie ? "l" : "r";
    }
  } else {
    // With a single copy, is_read_old makes no difference.
    letter = has_left ? "l" : "r";
  }
  // Reading "l" stores true, so the next write goes to "r" and spares the copy just chosen.
  m_panDict[base] = PanToBool(letter);

  std::string bytes;
  if (!ReadWholeFile(base + letter, bytes)) return FAILED_TO_READ;
  std::string iv, base64;
  if (DecodeRecord(bytes, iv, base64) != SUCCESS) return FAILED_TO_READ;
  std::string json;
  if (!DecryptAesBase64(base64, iv, json)) return FAILED_TO_DECRYPT;
  out_json = std::move(json);
  has_json = true;
  return SUCCESS;
}

std::string SaveManager::EncodeRecord(const std::string& iv, const std::string& base64) {
  std::string out;
  // The 8 is for the two length fields. With a 16-character vector the second length starts at
  // byte 20 and the Base64 at byte 24.
  out.reserve(8 + iv.size() + base64.size());
  AppendInt32(out, static_cast<int32_t>(iv.size()));
  out += iv;
  AppendInt32(out, static_cast<int32_t>(base64.size()));
  out += base64;
  return out;
}

int SaveManager::DecodeRecord(const std::string& bytes, std::string& iv, std::string& base64) {
  size_t pos = 0;
  int32_t l1 = 0, l2 = 0;
  // ReadInt32 leaves pos within the bytes, so the subtraction cannot wrap. The sign is tested
  // before the cast, which would turn a negative length into a huge one.
  if (!ReadInt32(bytes, pos, l1) || l1 < 0 || static_cast<size_t>(l1) > bytes.size() - pos) return FAILED_TO_READ;
  iv.assign(bytes, pos, static_cast<size_t>(l1));
  pos += static_cast<size_t>(l1);
  if (!ReadInt32(bytes, pos, l2) || l2 < 0 || static_cast<size_t>(l2) > bytes.size() - pos) return FAILED_TO_READ;
  base64.assign(bytes, pos, static_cast<size_t>(l2));
  return SUCCESS;
}

bool SaveManager::Base64Encode(const std::string& bytes, std::string& text) {
  // Every started group of 3 bytes gives 4 characters, and EVP_EncodeBlock adds a NUL: 16 bytes
  // need 25, of which the returned 24 are kept.
  text.assign(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  if (n < 0) return false;
  text.resize(static_cast<size_t>(n));
  return true;
}

bool SaveManager::Base64Decode(const std::string& text, std::string& bytes) {
  if (text.size() % 4 != 0 || text.size() > (1u << 30)) return false;
  static const auto kAlphabet = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")) table[c] = true;
    return table;
  }();
  // EVP_DecodeBlock itself skips some surrounding white space, which would upset the padding count
  // below.
  for (char c : text) {
    if (!kAlphabet[static_cast<unsigned char>(c)]) return false;
  }
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Accepts '=' only as the last one or two characters.
  if (text.find('=') < text.size() - padding) return false;
  bytes.assign(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // For 24 characters ending in "==", n is 18 and 16 bytes remain.
  if (n < 0 || static_cast<size_t>(n) < padding) return false;
  // EVP_DecodeBlock counts the bytes of the padding too.
  bytes.resize(static_cast<size_t>(n) - padding);
  return true;
}

std::string SaveManager::CreatePassword(int count) const {
  std::string out;
  if (count <= 0 || m_passwordChars.empty()) return out;
  const unsigned alphabet = static_cast<unsigned>(m_passwordChars.size());
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - 256 % alphabet;
  // With 62 characters the limit is 248: bytes 248 to 255 are dropped, since they would favour the
  // first 8 characters.
  while (static_cast<int>(out.size()) < count) {
    unsigned char buffer[64];
    if (RAND_bytes(buffer, sizeof buffer) != 1) {
      engine::log::Error("SaveManager: no random bytes for the vector");
      // The empty result fails the length check in Crypt, so nothing is enciphered without a
      // random vector.
      return "";
    }
    for (unsigned char b : buffer) {
      if (b < limit && static_cast<int>(out.size()) < count) out += m_passwordChars[b % alphabet];
    }
  }
  return out;
}

bool SaveManager::Crypt(bool encrypt, const std::string& src, const std::string& iv, std::string& dst) const {
  if (iv.size() != 16 || m_encryptKey.size() != 32) return false;
  // Padding makes even an empty text one full block, so valid cipher text is never empty.
  if (!encrypt && (src.empty() || src.size() % 16 != 0)) return false;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // Padding adds 1 to 16 bytes: 20 bytes become 32, and 16 also become 32.
  dst.assign(src.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  auto* out = reinterpret_cast<unsigned char*>(dst.data());
  // The order matters: the final step writes behind the n1 bytes of the update. When deciphering,
  // it also fails on malformed padding, as a wrong key usually produces.
  bool good = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                                reinterpret_cast<const unsigned char*>(m_encryptKey.data()),
                                reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx.get(), out, &n1, reinterpret_cast<const unsigned char*>(src.data()),
                               static_cast<int>(src.size())) == 1 &&
              EVP_CipherFinal_ex(ctx.get(), out + n1, &n2) == 1;
  if (!good) return false;
  dst.resize(static_cast<size_t>(n1 + n2));
  return true;
}

bool SaveManager::EncryptAes(const std::string& src, std::string& iv, std::string& dst) {
  iv = CreatePassword(EncryptPasswordCount);
  return Crypt(true, src, iv, dst);
}

bool SaveManager::DecryptAes(const std::string& src, const std::string& iv, std::string& dst) const {
  return Crypt(false, src, iv, dst);
}

bool SaveManager::EncryptAesBase64(const std::string& json, std::string& iv, std::string& base64) {
  std::string cipher;
  return EncryptAes(json, iv, cipher) && Base64Encode(cipher, base64);
}

bool SaveManager::DecryptAesBase64(const std::string& base64, const std::string& iv, std::string& json) const {
  std::string cipher, plain;
  // Works on locals, so json keeps its value on failure.
  if (!Base64Decode(base64, cipher) || !DecryptAes(cipher, iv, plain)) return false;
  TrimNul(plain);
  json = std::move(plain);
  return true;
}
