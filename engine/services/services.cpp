/*
 * Keeps one global set of service pointers, replaced whole, never owned.
 */
#include "engine/services/services.h"

namespace engine {
namespace {
Services g_services;
}
Services& CurrentServices() { return g_services; }
void SetCurrentServices(const Services& services) { g_services = services; }
}  // namespace engine
