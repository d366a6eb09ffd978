#pragma once
// The system seam: every call that differs between systems, behind one header
// with one implementation file per system (SystemPosix.cpp, SystemWindows.cpp,
// chosen by CMake). The file layer (FileIo.h) is built on it; the vault store
// and the tool use the few calls here that are not about files. Failures set
// errno.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/FileIo.h"

namespace mnemora::sys {

int OpenForReading(const std::filesystem::path& path);
// Up to `n` bytes; 0 at the end of the file, -1 on failure. Retries when a
// signal interrupts it.
long long ReadSome(int fd, char* to, std::size_t n);
// What the open file is: false when that cannot be told.
bool Inspect(int fd, std::uint64_t& size, bool& regular, bool& folder);
bool SeekToStart(int fd);
// A new file for writing, private from its first byte; never follows a link and
// never opens anything already there (EEXIST).
int OpenNew(const std::filesystem::path& path);
// Opens the file for appending, creating it private when missing.
int OpenOrCreate(const std::filesystem::path& path);
// Up to `n` bytes; how many were written, or -1 on failure. Retries when a
// signal interrupts it.
long long WriteSome(int fd, const char* data, std::size_t n);
bool SyncFile(int fd);
bool CloseFile(int fd);
// Makes a rename inside `folder` durable.
bool SyncFolder(const std::filesystem::path& folder);
// Renames `from` over whatever file is at `to`.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` unless something, a dangling link included, is there
// (EEXIST).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes the open file private to its owner (0600); the umask may have narrowed it.
bool MakePrivate(int fd);
// Gives the open file to `owner` unless it is theirs already; false (errno set)
// when that is not allowed.
bool GiveTo(int fd, const FileOwner& owner);
bool MakeFolder(const std::filesystem::path& folder);  // private (0700) when new

// Why nothing may be written through or in place of `path`, or empty when it may
// (or nothing is there): "is a symbolic link", "is not a regular file", "belongs
// to another user".
std::string UnsafeReason(const std::filesystem::path& path, const FileOwner& owner);

// The system's text for an error number.
std::string ErrorText(int err);

// `when` in the local time zone.
std::tm LocalTime(std::time_t when);

// The folder the system itself names for this user's application data
// (%LOCALAPPDATA% on Windows); empty where no such folder is given and the
// XDG data-home rules apply instead. Raises Error (with `source`) where the
// system names one but it cannot be found.
std::filesystem::path SystemDataFolder(const std::string& source);

// Standard input and output carry bytes as they are (no line-end conversion).
void BinaryStandardStreams();

}  // namespace mnemora::sys
