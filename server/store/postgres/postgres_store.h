// The shared store: PostgreSQL (or an engine speaking its protocol) through libpq, with a pool of
// reading connections on their own threads and writing connections behind the group commit.
#pragma once

#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

std::unique_ptr<Store> OpenPostgresStore(const std::string& link, const StoreOptions& options, std::string* error);

}  // namespace server
