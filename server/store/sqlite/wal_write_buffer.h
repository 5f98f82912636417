// A file layer for the one writing connection of a database: SQLite writes each log frame as two
// small writes (header, then page), so a commit of a hundred changed pages costs two hundred system
// calls. This layer gathers the log writes of a transaction in memory and hands them to the file
// in one call, with the write of the transaction's commit frame, so before the commit becomes
// visible to any other connection (SQLite publishes it through the shared-memory index after a
// memory barrier, where the layer checks that nothing is left). Everything else passes straight
// through to the default layer.
#pragma once

namespace server {

// Registers the layer once (thread-safe) and returns its name for sqlite3_open_v2, or nullptr when
// SQLite has no default layer to wrap.
const char* BufferedWalVfsName();

}  // namespace server
