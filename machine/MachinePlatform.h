#pragma once
// The few operating-system services the machine facts need, behind one seam:
// a registry reader, the OS version query, a BIOS-memory string reader and the
// volume serial. Each platform has its own implementation; tests use the
// in-memory one (tests/support/MemoryPlatform.h).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mnemora {

// Registry key handles. The predefined roots carry the numbers Windows gives them.
using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegistryKey kHkeyLocalMachine = 0x80000002u;

// Registry value types.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegLink = 6;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Registry statuses and access rights.
inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kKeyRead = 0x20019;

// The OS version query's platform id for the NT family.
inline constexpr std::uint32_t kVerPlatformWin32Nt = 2;

class MachinePlatform {
 public:
  virtual ~MachinePlatform() = default;

  // Opens `subKey` (ANSI bytes) under `root`; 0 and `key` set on success.
  virtual std::int32_t OpenRegistryKey(RegistryKey root, std::string_view subKey, std::uint32_t access,
                                        RegistryKey& key) = 0;
  // Queries `valueName` (ANSI bytes) into `data`, which holds `size` bytes on entry.
  // On return `size` is the value's size and `type` its type (both also on 234,
  // "more data"); a missing value leaves `type` as it was.
  virtual std::int32_t QueryRegistryValue(RegistryKey key, std::string_view valueName, std::uint32_t& type,
                                           unsigned char* data, std::uint32_t& size) = 0;
  virtual std::int32_t CloseRegistryKey(RegistryKey key) = 0;

  // The OS version query: false when it fails, else the platform id.
  virtual bool QueryOsVersion(std::uint32_t& platformId) = 0;

  // The bytes of the zero-terminated string at a BIOS memory address, without
  // the terminator.
  virtual std::string ReadMemoryBytes(std::uintptr_t address) = 0;

  // The serial number of the volume whose root is `root` (program text); false
  // when it cannot be read.
  virtual bool QueryVolumeSerial(std::u16string_view root, std::uint32_t& serial) = 0;
};

// The implementation for the operating system the program was built for.
MachinePlatform& SystemPlatform();

// The folder that holds this program's file, with its name's bytes exactly as the
// system gives them (a name that is not UTF-8 included): the place of a portable
// vault. Empty when the system cannot tell.
std::filesystem::path ProgramFolder();

// Text and bytes in the system ANSI code page (UTF-8 on Linux, read leniently so
// that no byte is dropped).
std::u16string AnsiToText(std::string_view bytes);
std::string TextToAnsi(std::u16string_view text);

}  // namespace mnemora
