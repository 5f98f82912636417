#pragma once
// Start-up of the contest service: the backend client made from the build settings, the diamond
// guard's key, the managers attached, and the client's completions delivered once a frame.
#include <memory>
#include <string>

#include "game/contest/backend_client.h"

namespace engine {
class KeyValueStore;
}

namespace ContestBackend {

// Reads the Backend* keys and "DiamondGuardKey" of the build settings in use. A non-empty
// address replaces "BackendAddress" (the program's in-process backend on loopback, for one).
std::unique_ptr<BackendClient> Start(engine::KeyValueStore& store, const std::string& address = "");
// Detaches the managers from the client (before it is destroyed).
void Stop();

// Delivers the client's completions in every frame of the loop (after sequences, before drawing).
// Works with any frame loop offering AddFrameHook (engine::App); returns the hook's id.
template <class FrameLoop>
int DeliverEveryFrame(FrameLoop& loop, BackendClient& client) {
  return loop.AddFrameHook([&client](const auto&) { client.DeliverCompletions(); });
}

}  // namespace ContestBackend
