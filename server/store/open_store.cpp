/*
 * Chooses the storage backend from the link's prefix; an unrecognised link gives null and a
 * message in *error.
 */
#include "server/store/postgres/postgres_store.h"
#include "server/store/sqlite/sqlite_store.h"
#include "server/store/store.h"

namespace server {

std::unique_ptr<Store> OpenStore(const std::string& link, const StoreOptions& options, std::string* error) {
  // Only the path is passed on: "sqlite:data.db" becomes "data.db".
  if (link.rfind("sqlite:", 0) == 0) return OpenSqliteStore(link.substr(7), options, error);
  if (link.rfind("postgres://", 0) == 0 || link.rfind("postgresql://", 0) == 0) {
    // The scheme stays on, since libpq parses the whole URI.
    return OpenPostgresStore(link, options, error);
  }
  *error = "unknown store link (use sqlite:FILE or postgres://...): " + link;
  return nullptr;
}

}  // namespace server
