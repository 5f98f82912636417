// A thin layer over SQLite's default page cache that keeps commits from scanning the whole cache.
//
// At the end of every write transaction SQLite asks the page cache to drop the pages that lie past
// the end of the database. The default cache remembers the largest page number it has ever held
// and, when that number is far past the end, walks every page it holds to find them. A B-tree
// rebalance renumbers pages through a spare number a gigabyte into the file (the page SQLite
// keeps for its file locks), so after almost every page split the remembered number is huge, and
// every commit of a write load walks all of the writer's cache: with 1 KB pages and an 8 MB cache
// that was a sixth of the writer's time. This layer tracks the page numbers itself and passes the
// drop on only when a page past the end may be there.
#pragma once

namespace server {

// Installs the layer for the process. Takes effect only before SQLite is first used (SQLite
// accepts no new page cache after that); returns whether the layer is in place. Thread-safe.
bool InstallPageCacheLayer();

// How many drops the layer has passed on to the default cache, and how many it found needless
// (for tests and diagnostics).
struct PageCacheCounts {
  long passedOn = 0;
  long skipped = 0;
};
PageCacheCounts PageCacheLayerCounts();

}  // namespace server
