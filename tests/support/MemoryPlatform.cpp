/*
 * Keeps registry keys in a vector and hands out numeric handles mapped to indexes in that vector.
 * Opening, querying and closing go through that map, and counters record opens, closes, bad closes
 * and the buffer size of each query. The OS version, BIOS memory and volume serial are set values
 * that the query methods return or refuse.
 */
#include "tests/support/MemoryPlatform.h"

#include "machine/RegistryData.h"

namespace mnemora {

// Linear search: the root must match exactly, and the paths must match by SameRegistryName. The
// pointer it returns goes stale once keys_ grows.
MemoryPlatform::Key* MemoryPlatform::FindKey(RegistryKey root, std::string_view path) {
  for (auto& key : keys_) {
    if (key.root == root && SameRegistryName(key.path, path)) return &key;
  }
  return nullptr;
}

void MemoryPlatform::AddKey(RegistryKey root, const std::string& keyPath) {
  if (FindKey(root, keyPath) == nullptr) keys_.push_back(Key{root, keyPath, {}});
}

void MemoryPlatform::SetValue(RegistryKey root, const std::string& keyPath, const std::string& valueName,
                              std::uint32_t type, std::string bytes) {
  AddKey(root, keyPath);
  // Cannot be null, because AddKey has just made sure the key exists.
  Key& key = *FindKey(root, keyPath);
  for (auto& value : key.values) {
    // An existing value is overwritten in place and keeps the name it was first given.
    if (SameRegistryName(value.name, valueName)) {
      value.type = type;
      value.bytes = std::move(bytes);
      return;
    }
  }
  key.values.push_back(Value{valueName, type, std::move(bytes)});
}

void MemoryPlatform::SetOsVersion(bool succeeds, std::uint32_t platformId) {
  versionSucceeds_ = succeeds;
  platformId_ = platformId;
}

void MemoryPlatform::SetMemory(std::uintptr_t address, std::string bytes) { memory_[address] = std::move(bytes); }

void MemoryPlatform::SetVolumeSerial(std::optional<std::uint32_t> serial) { serial_ = serial; }

std::int32_t MemoryPlatform::OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t,
                                             RegistryKey& key) {
  Key* found = FindKey(root, subKey);
  if (found == nullptr) return kErrorFileNotFound;
  // Handles count up from 0x1000, and every open gets a new handle, even for the same key. The map
  // stores an index rather than a pointer because keys_ may reallocate later.
  key = nextHandle_++;
  open_[key] = static_cast<std::size_t>(found - keys_.data());
  ++opened_;
  return kErrorSuccess;
}

std::int32_t MemoryPlatform::QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                                unsigned char* data, std::uint32_t& size) {
  // The size is recorded and the hook runs before the handle is checked, so queries on bad handles
  // are also counted.
  querySizes_.push_back(size);
  if (onQuery_) onQuery_(static_cast<int>(querySizes_.size()) - 1);
  const auto it = open_.find(key);
  if (it == open_.end()) return kErrorInvalidHandle;
  for (const auto& value : keys_[it->second].values) {
    if (SameRegistryName(value.name, valueName)) return AnswerRegistryQuery(value.type, value.bytes, type, data, size);
  }
  return kErrorFileNotFound;
}

std::int32_t MemoryPlatform::CloseRegistryKey(RegistryKey key) {
  // Erasing an unknown or already closed handle removes nothing, so it counts as a bad close.
  if (open_.erase(key) == 0) {
    ++badCloses_;
    return kErrorInvalidHandle;
  }
  ++closed_;
  return kErrorSuccess;
}

bool MemoryPlatform::QueryOsVersion(std::uint32_t& platformId) {
  ++versionQueries_;
  if (!versionSucceeds_) return false;
  platformId = platformId_;
  return true;
}

std::string MemoryPlatform::ReadMemoryBytes(std::uintptr_t address) {
  ++memoryReads_;
  const auto it = memory_.find(address);
  if (it == memory_.end()) return {};
  // When there is no zero byte, find returns npos and substr keeps the whole string.
  return it->second.substr(0, it->second.find('\0'));
}

// The root is ignored, so every volume shares the one serial.
bool MemoryPlatform::QueryVolumeSerial(std::u16string_view, std::uint32_t& serial) {
  if (!serial_) return false;
  serial = *serial_;
  return true;
}

}  // namespace mnemora
