#include "server/store/sqlite/page_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace server {

namespace {

sqlite3_pcache_methods2 gBase;
std::atomic<long> gPassedOn{0};
std::atomic<long> gSkipped{0};

// One cache: the default one behind it, and an upper bound for every page number it holds. Each
// cache belongs to one connection, which SQLite never uses from two threads at once.
struct Cache {
  sqlite3_pcache* base = nullptr;
  unsigned mostFetched = 0;  // no page that came in through a fetch has a larger number
  // Pages renumbered past that bound, with their number now.
  std::unordered_map<sqlite3_pcache_page*, unsigned> moved;
};

Cache* Of(sqlite3_pcache* cache) { return reinterpret_cast<Cache*>(cache); }

sqlite3_pcache* Create(int pageSize, int extra, int purgeable) {
  auto* cache = new (std::nothrow) Cache;
  if (!cache) return nullptr;
  cache->base = gBase.xCreate(pageSize, extra, purgeable);
  if (!cache->base) {
    delete cache;
    return nullptr;
  }
  return reinterpret_cast<sqlite3_pcache*>(cache);
}

void Cachesize(sqlite3_pcache* cache, int pages) { gBase.xCachesize(Of(cache)->base, pages); }

int Pagecount(sqlite3_pcache* cache) { return gBase.xPagecount(Of(cache)->base); }

sqlite3_pcache_page* Fetch(sqlite3_pcache* cache, unsigned key, int createFlag) {
  Cache* c = Of(cache);
  sqlite3_pcache_page* page = gBase.xFetch(c->base, key, createFlag);
  if (page) {
    c->mostFetched = std::max(c->mostFetched, key);
    // The default cache may hand out a page it took back from another number.
    if (!c->moved.empty()) {
      auto found = c->moved.find(page);
      if (found != c->moved.end() && found->second != key) c->moved.erase(found);
    }
  }
  return page;
}

void Unpin(sqlite3_pcache* cache, sqlite3_pcache_page* page, int discard) {
  Cache* c = Of(cache);
  if (discard && !c->moved.empty()) c->moved.erase(page);
  gBase.xUnpin(c->base, page, discard);
}

void Rekey(sqlite3_pcache* cache, sqlite3_pcache_page* page, unsigned oldKey, unsigned newKey) {
  Cache* c = Of(cache);
  gBase.xRekey(c->base, page, oldKey, newKey);
  if (newKey > c->mostFetched) {
    c->moved[page] = newKey;
  } else if (!c->moved.empty()) {
    c->moved.erase(page);
  }
}

// Drops every page numbered `limit` or more.
void Truncate(sqlite3_pcache* cache, unsigned limit) {
  Cache* c = Of(cache);
  bool past = c->mostFetched >= limit ||
              std::any_of(c->moved.begin(), c->moved.end(), [&](const auto& m) { return m.second >= limit; });
  if (!past) {
    ++gSkipped;
    return;
  }
  ++gPassedOn;
  gBase.xTruncate(c->base, limit);
  if (limit > 0) c->mostFetched = std::min(c->mostFetched, limit - 1);
  for (auto it = c->moved.begin(); it != c->moved.end();) {
    it = it->second >= limit ? c->moved.erase(it) : std::next(it);
  }
}

void Destroy(sqlite3_pcache* cache) {
  Cache* c = Of(cache);
  gBase.xDestroy(c->base);
  delete c;
}

void Shrink(sqlite3_pcache* cache) { gBase.xShrink(Of(cache)->base); }

}  // namespace

bool InstallPageCacheLayer() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &gBase) != SQLITE_OK || !gBase.xCreate) return;
    sqlite3_pcache_methods2 layer = gBase;
    layer.xCreate = Create;
    layer.xCachesize = Cachesize;
    layer.xPagecount = Pagecount;
    layer.xFetch = Fetch;
    layer.xUnpin = Unpin;
    layer.xRekey = Rekey;
    layer.xTruncate = Truncate;
    layer.xDestroy = Destroy;
    layer.xShrink = Shrink;
    installed = sqlite3_config(SQLITE_CONFIG_PCACHE2, &layer) == SQLITE_OK;
  });
  return installed;
}

PageCacheCounts PageCacheLayerCounts() { return {gPassedOn.load(), gSkipped.load()}; }

}  // namespace server
