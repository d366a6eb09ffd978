#pragma once
// Inside the file layer only: the calls that differ per system, one file each
// (FileIoPosix.cpp, FileIoWindows.cpp, chosen by CMake). Failures set errno.

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/FileIo.h"

namespace mnemora::sys {

int OpenForReading(const std::filesystem::path& path);
long long ReadSome(int fd, char* to, std::size_t n);
// The file's length, leaving the position at its start; -1 on failure.
long long LengthOf(int fd);
// A new file for writing, private from its first byte; never follows a link and
// never opens anything already there (EEXIST).
int OpenNew(const std::filesystem::path& path);
// Opens the file for appending, creating it private when missing.
int OpenOrCreate(const std::filesystem::path& path);
bool WriteAll(int fd, const char* data, std::size_t size);
bool SyncFile(int fd);
bool CloseFile(int fd);
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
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

}  // namespace mnemora::sys
