// The embedded store: one SQLite file in WAL mode, one writing connection behind the group
// commit and a pool of reading connections used on the caller's thread.
#pragma once

#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options, std::string* error);

}  // namespace server
