#pragma once
// Inside the vault store only: what differs per system (StorePlatformPosix.cpp,
// StorePlatformWindows.cpp, chosen by CMake). PerUserDataFolder() is declared in
// VaultStore.h and defined there too.

#include <string>

namespace mnemora::store {

// The local date and time as "YYYYMMDD-HHMMSS", for the names of damaged copies.
std::string LocalTimeStamp();

}  // namespace mnemora::store
