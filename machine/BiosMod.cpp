#include "machine/BiosMod.h"

#include <algorithm>
#include <new>

namespace mnemora::BiosMod {
namespace {

// Closes an opened key exactly once, also when an exception leaves the reader.
class KeyCloser {
 public:
  KeyCloser(MachinePlatform& platform, RegistryKey key) : platform_(platform), key_(key) {}
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;
  ~KeyCloser() { platform_.CloseRegistryKey(key_); }

 private:
  MachinePlatform& platform_;
  RegistryKey key_;
};

std::u16string BytesToText(const std::vector<unsigned char>& buffer, std::size_t count) {
  return AnsiToText(std::string_view(reinterpret_cast<const char*>(buffer.data()), count));
}

}  // namespace

bool DetectNtFamily(MachinePlatform& platform) {
  std::uint32_t platformId = 0;
  return platform.QueryOsVersion(platformId) && platformId == kVerPlatformWin32Nt;
}

std::u16string ReadMemoryString(MachinePlatform& platform, std::uintptr_t address) {
  return CutAtNull(AnsiToText(platform.ReadMemoryBytes(address)));
}

std::u16string CutAtNull(std::u16string_view text) {
  return std::u16string(text.substr(0, text.find(u'\0')));
}

RegistryValue ReadRegistryValue(MachinePlatform& platform, RegistryKey rootKey, std::u16string_view keyPath,
                                std::u16string_view valueName, const RegistryValue& Default) {
  RegistryValue result = Default;
  RegistryKey key = 0;
  if (platform.OpenRegistryKey(rootKey, TextToAnsi(keyPath), kKeyRead, key) != kErrorSuccess) return result;
  const KeyCloser closer(platform, key);

  const std::string name = TextToAnsi(valueName);
  std::uint32_t type = kRegNone;
  std::uint32_t size = kFirstQuerySize;
  std::vector<unsigned char> buffer(kFirstQuerySize, 0);
  if (platform.QueryRegistryValue(key, name, type, buffer.data(), size) == kErrorMoreData) {
    try {
      buffer = std::vector<unsigned char>(size, 0);
    } catch (const std::bad_alloc&) {
      return result;
    }
    // Only the type decides below; the status of this query is not looked at.
    platform.QueryRegistryValue(key, name, type, buffer.data(), size);
  }
  // The reported size can exceed the buffer (the value grew between the two
  // queries): never read past what was filled.
  const std::size_t length = std::min<std::size_t>(size, buffer.size());

  switch (type) {
    case kRegSz:
    case kRegExpandSz:  // references stay unexpanded
      result = length >= 1 ? BytesToText(buffer, length - 1) : std::u16string();
      break;
    case kRegMultiSz:  // the strings keep one U+0000 between them
      result = length >= 2 ? BytesToText(buffer, length - 2) : std::u16string();
      break;
    case kRegDword: {
      std::uint32_t word = 0;
      for (std::size_t i = 0; i < 4 && i < buffer.size(); ++i) word |= std::uint32_t{buffer[i]} << (8 * i);
      result = static_cast<std::int32_t>(word);
      break;
    }
    case kRegBinary:
      result = std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
      break;
    default:
      break;
  }
  return result;
}

}  // namespace mnemora::BiosMod
