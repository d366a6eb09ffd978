// Arbitrary registry values (any type, size and change between the two
// queries) and arbitrary BIOS memory strings: nothing reads out of bounds and
// every opened key is closed once.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/BiosData.h"
#include "machine/BiosMod.h"
#include "tests/support/MemoryPlatform.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemora;
  if (size < 3) return 0;
  const std::uint32_t type = data[0] % 13;
  const std::uint32_t secondType = data[1] % 13;
  const bool changes = (data[2] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string key = "Hardware\\Description\\System";

  MemoryPlatform platform;
  platform.SetValue(kHkeyLocalMachine, key, "SystemBiosVersion", type, bytes);
  if (changes) {
    // Between the two queries the value becomes its first or second half, or doubles.
    platform.OnQuery([&](int query) {
      if (query != 1) return;
      std::string changed = (data[2] & 2) ? bytes + bytes : bytes.substr(0, bytes.size() / 2);
      platform.SetValue(kHkeyLocalMachine, key, "SystemBiosVersion", secondType, std::move(changed));
    });
  }
  const RegistryValue value =
      BiosMod::ReadRegistryValue(platform, kHkeyLocalMachine, u"Hardware\\Description\\System", u"SystemBiosVersion");
  if (const auto* binary = std::get_if<std::vector<std::uint8_t>>(&value)) Check(binary->size() <= bytes.size());
  (void)BiosData(platform).SystemBiosVersion();
  Check(platform.KeysStillOpen() == 0 && platform.BadCloses() == 0);

  // The same bytes as BIOS memory outside the NT family.
  MemoryPlatform other;
  other.SetOsVersion(true, 1);
  other.SetMemory(BiosData::kVideoBiosAddress, bytes);
  other.SetMemory(BiosData::kVideoBiosDateAddress, bytes);
  const BiosData bios(other);
  Check(bios.VideoBiosDate().size() <= 8);
  const std::u16string version = bios.VideoBiosVersion();
  const std::u16string copyRight = bios.VideoBiosCopyRight();
  Check(version.size() + copyRight.size() <= bytes.size() + 12);
  return 0;
}
