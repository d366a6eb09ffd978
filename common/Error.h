#pragma once
// The program's one error type. Every subsystem raises it; the window shows its
// description. A number, the operation that raised it, and a text for people.

#include <cstdint>
#include <exception>
#include <string>

namespace mnemora {

// Error numbers shared by the subsystems.
inline constexpr std::int32_t kErrOverflow = 6;
inline constexpr std::int32_t kErrOutOfMemory = 7;
inline constexpr std::int32_t kErrSubscriptOutOfRange = 9;  // "range error"
inline constexpr std::int32_t kErrFileNotFound = 53;
inline constexpr std::int32_t kErrDeviceIo = 57;
inline constexpr std::int32_t kErrFileAlreadyExists = 58;  // an output's path is already taken
inline constexpr std::int32_t kErrPathFileAccess = 75;
inline constexpr std::int32_t kErrBadFileFormat = 321;
// Base number for errors that components define themselves (0x80040000).
inline constexpr std::int32_t kErrComponent = INT32_MIN + 0x40000;

// The vault store's refusals that leave everything as it was, so the user can
// simply try again: another window or program holds the vault's lock, or the
// vault file was made read-only.
inline constexpr std::int32_t kErrVaultBusy = kErrComponent + 0x101;
inline constexpr std::int32_t kErrVaultReadOnly = kErrComponent + 0x102;

class Error : public std::exception {
 public:
  Error(std::int32_t number, std::string source, std::string description)
      : number_(number), source_(std::move(source)), description_(std::move(description)) {}

  std::int32_t Number() const noexcept { return number_; }
  const std::string& Source() const noexcept { return source_; }
  const std::string& Description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::int32_t number_;
  std::string source_;
  std::string description_;
};

}  // namespace mnemora
