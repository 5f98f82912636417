// Writes main saves as fast as it can, each one more coin than the last, and reports each finished
// save on stdout; the crash test kills it at random moments.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/state/save_data.h"
#include "tests/game/state/test_catalogue.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  InstallTestCatalogue();
  engine::MemoryKeyValueStore store;
  SaveData save;
  save.Setup(argv[1], store, kTestKey, kTestAlphabet);
  if (save.Load(false) != SaveManager::SUCCESS) return 3;
  std::printf("ready %d\n", save.data.coinNum);
  std::fflush(stdout);
  for (;;) {
    ++save.data.coinNum;
    save.data.playerName = std::string(static_cast<size_t>(save.data.coinNum % 97) * 7, 'n');
    save.SaveMain();
    if (!save.Manager().IsSafeWritten()) return 4;
    std::printf("saved %d\n", save.data.coinNum);
    std::fflush(stdout);
  }
}
