#pragma once
// A platform layer held in memory, for tests: registry keys and values of any
// type and size, a fake OS version, fake BIOS memory and a fake volume serial.
// It counts opened and closed keys so tests can prove every key is closed once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/MachinePlatform.h"

namespace mnemora {

class MemoryPlatform : public MachinePlatform {
 public:
  // An NT-family platform with an empty registry, empty memory and no volume.
  MemoryPlatform() = default;

  // Creates the key (and nothing above it: keys are looked up by full path).
  void AddKey(RegistryKey root, const std::string& keyPath);
  // Creates the key when needed and sets the value's type and raw bytes.
  void SetValue(RegistryKey root, const std::string& keyPath, const std::string& valueName, std::uint32_t type,
                std::string bytes);
  // `succeeds` false makes the version query fail.
  void SetOsVersion(bool succeeds, std::uint32_t platformId);
  // Bytes at a BIOS memory address; the reader stops at the first zero byte.
  void SetMemory(std::uintptr_t address, std::string bytes);
  // nullopt makes the volume query fail.
  void SetVolumeSerial(std::optional<std::uint32_t> serial);
  // Called before each value query with the query's number (0, 1, ...).
  void OnQuery(std::function<void(int)> hook) { onQuery_ = std::move(hook); }

  int OpenedKeys() const noexcept { return opened_; }
  int ClosedKeys() const noexcept { return closed_; }
  int KeysStillOpen() const noexcept { return static_cast<int>(open_.size()); }
  // Closes of a handle that was not open (a second close, say).
  int BadCloses() const noexcept { return badCloses_; }
  // The buffer size passed to each value query, in order.
  const std::vector<std::uint32_t>& QuerySizes() const noexcept { return querySizes_; }
  int MemoryReads() const noexcept { return memoryReads_; }
  int VersionQueries() const noexcept { return versionQueries_; }

  std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                               RegistryKey& key) override;
  std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                  unsigned char* data, std::uint32_t& size) override;
  std::int32_t CloseRegistryKey(RegistryKey key) override;
  bool QueryOsVersion(std::uint32_t& platformId) override;
  std::string ReadMemoryBytes(std::uintptr_t address) override;
  bool QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) override;

 private:
  struct Value {
    std::string name;
    std::uint32_t type;
    std::string bytes;
  };
  struct Key {
    RegistryKey root;
    std::string path;
    std::vector<Value> values;
  };
  Key* FindKey(RegistryKey root, std::string_view path);

  std::vector<Key> keys_;
  std::map<RegistryKey, std::size_t> open_;  // handle -> index in keys_
  RegistryKey nextHandle_ = 0x1000;
  int opened_ = 0;
  int closed_ = 0;
  int badCloses_ = 0;
  std::vector<std::uint32_t> querySizes_;
  std::function<void(int)> onQuery_;

  bool versionSucceeds_ = true;
  std::uint32_t platformId_ = kVerPlatformWin32Nt;
  int versionQueries_ = 0;
  std::map<std::uintptr_t, std::string> memory_;
  int memoryReads_ = 0;
  std::optional<std::uint32_t> serial_;
};

}  // namespace mnemora
