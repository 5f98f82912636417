#include "server/store/sqlite/wal_write_buffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

namespace {

constexpr const char* kName = "sushi-buffered-wal";
constexpr int kFrameHeader = 24;                       // a log frame's header, written on its own
constexpr std::size_t kMostBuffered = 8u << 20;        // a huge transaction goes out in parts
constexpr std::size_t kMostPerWrite = 64u << 10;

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

// Pending appends to a log file: bytes [start, start + data.size()) not yet handed to the file.
struct Pending {
  std::vector<char> data;
  sqlite3_int64 start = 0;
  bool commitFrame = false;  // the last buffered write was the header of a transaction's last frame
  std::string database;      // the key of this log in the registry below ("" when not registered)
};

// Our file wraps the default layer's, which lives right behind it in the memory SQLite gives us.
struct File {
  sqlite3_file base;
  Pending* pending;       // only log files have one; every other file passes straight through
  std::string* database;  // the path of a main database file (names its log in the registry)
  static constexpr std::size_t Offset() { return (sizeof(File) + 15) & ~std::size_t{15}; }
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + Offset()); }
  const sqlite3_io_methods& M() { return *Real()->pMethods; }
};

File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

// Open log files by the path of their database, for the barrier below.
std::mutex gLogsMutex;
std::unordered_map<std::string, File*> gLogs;

int Flush(File* f) {
  if (!f->pending || f->pending->data.empty()) return SQLITE_OK;
  Pending& p = *f->pending;
  int rc = SQLITE_OK;
  // The default layer takes at most 128 KB a write.
  for (std::size_t at = 0; at < p.data.size() && rc == SQLITE_OK; at += kMostPerWrite) {
    std::size_t n = std::min(kMostPerWrite, p.data.size() - at);
    rc = f->M().xWrite(f->Real(), p.data.data() + at, static_cast<int>(n), p.start + static_cast<sqlite3_int64>(at));
  }
  p.data.clear();
  p.commitFrame = false;
  return rc;
}

int Close(sqlite3_file* file) {
  File* f = Of(file);
  int flushed = Flush(f);
  int rc = f->M().xClose(f->Real());
  if (f->pending && !f->pending->database.empty()) {
    std::lock_guard lock(gLogsMutex);
    auto found = gLogs.find(f->pending->database);
    if (found != gLogs.end() && found->second == f) gLogs.erase(found);
  }
  delete f->pending;
  f->pending = nullptr;
  delete f->database;
  f->database = nullptr;
  return flushed != SQLITE_OK ? flushed : rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  File* f = Of(file);
  if (f->pending && !f->pending->data.empty()) {
    const Pending& p = *f->pending;
    if (offset < p.start + static_cast<sqlite3_int64>(p.data.size()) && offset + amount > p.start) {
      if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    }
  }
  return f->M().xRead(f->Real(), out, amount, offset);
}

// Appends to a log are gathered; any other write (a frame rewritten in place, the log's header
// after a restart when it does not follow the buffer) first writes the buffer out and then goes
// straight to the file. The buffer goes out inside the write of a commit frame's page, the last
// write of a transaction, so that a failure reaches SQLite as that write's error and no commit is
// ever published while its frames are still in memory.
int Write(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
  File* f = Of(file);
  if (!f->pending) return f->M().xWrite(f->Real(), in, amount, offset);
  Pending& p = *f->pending;
  if (!p.data.empty() && offset != p.start + static_cast<sqlite3_int64>(p.data.size())) {
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->M().xWrite(f->Real(), in, amount, offset);
  }
  bool completesCommit = p.commitFrame;
  if (p.data.empty()) p.start = offset;
  const char* bytes = static_cast<const char*>(in);
  p.data.insert(p.data.end(), bytes, bytes + amount);
  // A frame header holds, at bytes 4-7, the database size after the commit for a transaction's
  // last frame and zero for every other frame.
  p.commitFrame = amount == kFrameHeader && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
  if (completesCommit || p.data.size() >= kMostBuffered) return Flush(f);
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (int rc = Flush(Of(file)); rc != SQLITE_OK) return rc;
  return Of(file)->M().xTruncate(Of(file)->Real(), size);
}

int Sync(sqlite3_file* file, int flags) {
  if (int rc = Flush(Of(file)); rc != SQLITE_OK) return rc;
  return Of(file)->M().xSync(Of(file)->Real(), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  if (int rc = Flush(Of(file)); rc != SQLITE_OK) return rc;
  return Of(file)->M().xFileSize(Of(file)->Real(), size);
}

int Lock(sqlite3_file* file, int level) { return Of(file)->M().xLock(Of(file)->Real(), level); }

int Unlock(sqlite3_file* file, int level) {
  if (int rc = Flush(Of(file)); rc != SQLITE_OK) return rc;
  return Of(file)->M().xUnlock(Of(file)->Real(), level);
}

int CheckReservedLock(sqlite3_file* file, int* out) { return Of(file)->M().xCheckReservedLock(Of(file)->Real(), out); }

int FileControl(sqlite3_file* file, int op, void* arg) {
  if (int rc = Flush(Of(file)); rc != SQLITE_OK) return rc;
  return Of(file)->M().xFileControl(Of(file)->Real(), op, arg);
}

int SectorSize(sqlite3_file* file) { return Of(file)->M().xSectorSize(Of(file)->Real()); }
int DeviceCharacteristics(sqlite3_file* file) { return Of(file)->M().xDeviceCharacteristics(Of(file)->Real()); }

int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  File* f = Of(file);
  if (f->M().iVersion < 2 || !f->M().xShmMap) return SQLITE_IOERR_SHMMAP;
  return f->M().xShmMap(f->Real(), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  File* f = Of(file);
  if (f->M().iVersion < 2 || !f->M().xShmLock) return SQLITE_IOERR_SHMLOCK;
  return f->M().xShmLock(f->Real(), offset, n, flags);
}
// SQLite publishes a commit to other connections through the shared index, after this barrier on
// the database file. The log's buffer is normally empty here (it goes out with the commit frame);
// should a later SQLite write its frames differently, the buffer goes out here all the same. A
// failure here cannot be reported, and publishing frames that are not in the file would let the
// readers see a broken database, so the process stops instead; the commit was never acknowledged.
void ShmBarrier(sqlite3_file* file) {
  File* f = Of(file);
  if (f->database) {
    File* log = nullptr;
    {
      std::lock_guard lock(gLogsMutex);
      auto found = gLogs.find(*f->database);
      if (found != gLogs.end()) log = found->second;
    }
    if (log && Flush(log) != SQLITE_OK) {
      std::fprintf(stderr, "sushi-server: cannot write the database log; stopping\n");
      std::abort();
    }
  }
  if (f->M().iVersion >= 2 && f->M().xShmBarrier) f->M().xShmBarrier(f->Real());
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  File* f = Of(file);
  if (f->M().iVersion < 2 || !f->M().xShmUnmap) return SQLITE_OK;
  return f->M().xShmUnmap(f->Real(), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  File* f = Of(file);
  *out = nullptr;
  if (f->M().iVersion < 3 || !f->M().xFetch) return SQLITE_OK;  // SQLite then reads instead
  if (int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->M().xFetch(f->Real(), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  File* f = Of(file);
  if (f->M().iVersion < 3 || !f->M().xUnfetch) return SQLITE_OK;
  return f->M().xUnfetch(f->Real(), offset, page);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  File* f = Of(file);
  f->base.pMethods = nullptr;  // SQLite calls no close on a file whose open failed this way
  f->pending = nullptr;
  f->database = nullptr;
  sqlite3_file* real = f->Real();
  int rc = gReal->xOpen(gReal, name, real, flags, outFlags);
  if (rc != SQLITE_OK || !real->pMethods) return rc;
  std::string path = name ? name : "";
  if (flags & SQLITE_OPEN_WAL) {
    f->pending = new (std::nothrow) Pending;
    if (!f->pending) {
      real->pMethods->xClose(real);
      return SQLITE_NOMEM;
    }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, "-wal") == 0) {
      f->pending->database = path.substr(0, path.size() - 4);
      std::lock_guard lock(gLogsMutex);
      gLogs[f->pending->database] = f;
    }
  } else if ((flags & SQLITE_OPEN_MAIN_DB) && !path.empty()) {
    f->database = new (std::nothrow) std::string(path);
  }
  f->base.pMethods = &gMethods;
  return SQLITE_OK;
}

}  // namespace

const char* BufferedWalVfsName() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    gVfs = *gReal;
    gVfs.zName = kName;
    gVfs.pNext = nullptr;
    gVfs.szOsFile = static_cast<int>(File::Offset()) + gReal->szOsFile;
    gVfs.xOpen = Open;
    gMethods = {3,     Close, Read,      Write,      Truncate, Sync,      FileSize,
                Lock,  Unlock, CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};
    sqlite3_vfs_register(&gVfs, 0);
  });
  return gReal ? kName : nullptr;
}

}  // namespace server
