// stored_raster VAULT KEYFILE TITLE: prints the raster of the first entry with
// that title, opened under the key in KEYFILE; the end-to-end check of the
// installed window compares it with the dots on the screen.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "core/Recovery.h"
#include "core/Sealer.h"
#include "vault/Vault.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: stored_raster VAULT KEYFILE TITLE\n");
    return 2;
  }
  try {
    const mnemora::Vault vault = mnemora::ReadExistingVault(argv[1]);
    mnemora::Sealer sealer(mnemora::ReadKeyFile(argv[2], "stored_raster"));
    for (std::size_t i = 1; i < vault.Entries.size(); ++i) {
      if (vault.Entries[i].Title != argv[3]) continue;
      const std::optional<std::string> raster = sealer.Open(vault.Entries[i].SealedRaster);
      if (!raster) {
        std::fprintf(stderr, "stored_raster: the entry does not open under this key\n");
        return 1;
      }
      std::printf("%s\n", raster->c_str());
      return 0;
    }
    std::fprintf(stderr, "stored_raster: no entry titled '%s'\n", argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stored_raster: %s\n", error.what());
  }
  return 1;
}
