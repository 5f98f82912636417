/*
 * Keeps typed settings in memory and stores them as one JSON file. The constructor loads the file,
 * the setters mark the store dirty only when a value or its kind changes, and Save encodes all
 * values and hands them to WriteFileAtomically. The m_dirty flag is cleared only after a
 * successful write, so a failed Save is tried again by the next one or by the destructor.
 */
#include "engine/services/file_key_value_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace engine {
namespace {

// One entry a key, each tagged with its kind, so an int stays an int across a restart.
constexpr const char* kFormat = "sushi-key-value-store";
constexpr int kVersion = 1;

// An int 3 under the key "lives" becomes "lives": {"int": 3}. The map is sorted by key and the
// ordered JSON keeps that order, so equal contents give equal text.
std::string Encode(const std::map<std::string, MemoryKeyValueStore::Value>& values) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) entries[key] = {{"int", *i}};
    else if (const float* f = std::get_if<float>(&value)) entries[key] = {{"float", *f}};
    else entries[key] = {{"string", std::get<std::string>(value)}};
  }
  nlohmann::ordered_json doc = {{"format", kFormat}, {"version", kVersion}, {"values", entries}};
  return doc.dump(1) + "\n";
}

// Returns an error text, empty on success.
std::string Decode(const std::string& text, std::map<std::string, MemoryKeyValueStore::Value>& out) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "not a JSON object";
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || *format != kFormat) return "not a key-value store";
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) return "no values";
  // Entries go into out as they are read, so an error can leave it partly filled; Load passes a
  // local map for that reason.
  for (auto it = values->begin(); it != values->end(); ++it) {
    const nlohmann::json& entry = it.value();
    // Exactly one tag is allowed, since two would leave the kind open. A single bad entry rejects
    // the whole file.
    if (!entry.is_object() || entry.size() != 1) return "bad entry " + it.key();
    if (auto i = entry.find("int"); i != entry.end() && i->is_number_integer()) {
      out[it.key()] = i->get<int>();
    } else if (auto f = entry.find("float"); f != entry.end() && f->is_number()) {
      out[it.key()] = f->get<float>();
    } else if (auto s = entry.find("string"); s != entry.end() && s->is_string()) {
      out[it.key()] = s->get<std::string>();
    } else {
      return "bad entry " + it.key();
    }
  }
  return {};
}

// One write may take only part of the bytes, so the loop goes on from where it stopped: if 4 of 10
// are taken, the next call offers the 6 from offset 4.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal arrived before anything was written; this is no failure, so the same bytes are
      // tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// True when the key already holds this very value of this kind (a write would change nothing).
template <class T>
bool Holds(const std::map<std::string, MemoryKeyValueStore::Value>& values, const std::string& key, const T& value) {
  auto it = values.find(key);
  if (it == values.end()) return false;
  // Null when the key holds another kind, so setting the float 1 over the int 1 still counts as a
  // change.
  const T* held = std::get_if<T>(&it->second);
  return held && *held == value;
}

}  // namespace

// Writes a temporary file beside the target, flushes it and renames it over the target, so a
// reader finds the old content or the complete new one. The temporary shares the target's folder
// because a rename cannot cross file systems. On false the target has not been replaced.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The temporary name is unique to this process so two writers never share one.
  std::filesystem::path temp = file;
  temp += ".tmp." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log::Error("Cannot write " + temp.string() + ": " + std::strerror(errno));
    return false;
  }
  // The data must reach the disk before the rename, or a power cut could leave the final name on
  // an incomplete file.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close may change errno, so the reason for a failed write or flush is kept first.
  int saved_errno = errno;
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    log::Error("Cannot write " + temp.string() + ": " + std::strerror(saved_errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    log::Error("Cannot replace " + file.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is made durable by flushing the folder.
  std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  // The new file is already in place here, so a folder that cannot be opened does not turn the
  // result into a failure.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

FileKeyValueStore::FileKeyValueStore(std::filesystem::path file) : m_file(std::move(file)) { Load(); }

FileKeyValueStore::~FileKeyValueStore() {
  if (m_dirty) Save();
}

// A writer killed mid-write leaves its temporary file behind; those of ended processes go.
static void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::string prefix = file.filename().string() + ".tmp.";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // The number after the prefix is the writer's process id, as in "prefs.json.tmp.4321". Text
    // that is no number gives 0, and that file is removed.
    pid_t writer = static_cast<pid_t>(std::atoi(name.c_str() + prefix.size()));
    // Signal 0 delivers nothing and only tests for the process. The check for a positive id
    // matters because kill treats 0 as the caller's whole process group. A file with this
    // process's own id is taken as a leftover from an earlier process with the same number.
    if (writer > 0 && writer != ::getpid() && ::kill(writer, 0) == 0) continue;
    std::filesystem::remove(it->path(), ec);
  }
}

void FileKeyValueStore::Load() {
  RemoveStaleTemporaries(m_file);
  std::error_code ec;
  // No file is the normal first start: the store stays empty and nothing is logged.
  if (!std::filesystem::exists(m_file, ec)) return;
  std::ifstream in(m_file, std::ios::binary);
  std::string error;
  std::map<std::string, Value> values;
  if (!in) {
    error = std::strerror(errno);
  } else {
    std::ostringstream text;
    text << in.rdbuf();
    error = in.bad() ? "read error" : Decode(text.str(), values);
  }
  if (error.empty()) {
    // Replaced only after the whole file has decoded, so values from a damaged file never mix with
    // defaults.
    m_values = std::move(values);
    return;
  }
  log::Error("Key-value store " + m_file.string() + " is not readable (" + error + "); using defaults");
  // Kept aside rather than overwritten by the next save, so nothing is destroyed silently.
  std::filesystem::path aside = m_file;
  aside += ".unreadable";
  // An older ".unreadable" file is replaced by this one. The store then starts empty and not
  // dirty, so no new file is written until a value changes.
  std::filesystem::rename(m_file, aside, ec);
}

void FileKeyValueStore::SetInt(const std::string& key, int value) {
  if (Holds<int>(m_values, key, value)) return;
  MemoryKeyValueStore::SetInt(key, value);
  m_dirty = true;
}

void FileKeyValueStore::SetFloat(const std::string& key, float value) {
  if (Holds<float>(m_values, key, value)) return;
  MemoryKeyValueStore::SetFloat(key, value);
  m_dirty = true;
}

void FileKeyValueStore::SetString(const std::string& key, const std::string& value) {
  if (Holds<std::string>(m_values, key, value)) return;
  MemoryKeyValueStore::SetString(key, value);
  m_dirty = true;
}

void FileKeyValueStore::DeleteKey(const std::string& key) {
  // Deleting an absent key changes nothing and so causes no write.
  if (m_values.erase(key) > 0) m_dirty = true;
}

bool FileKeyValueStore::Save() {
  // Settings screens save on every slider step; an unchanged store is not rewritten.
  if (!m_dirty) return true;
  if (!WriteFileAtomically(m_file, Encode(m_values))) return false;
  m_dirty = false;
  return true;
}

}  // namespace engine
