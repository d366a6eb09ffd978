#pragma once
// Keeping secrets out of places they could leak from: core dumps and freed memory.

#include <string>

namespace mnemora {

// Turns core dumps off for this process (a dump would hold typed passwords and
// the machine key), and on Linux makes it undumpable, which also keeps other
// processes of the user from reading its memory. Sanitizer builds stay dumpable,
// since their leak checker has to attach to the process.
void DisableCoreDumps() noexcept;

// Overwrites the string's bytes in a way the compiler cannot drop, then empties it.
void Wipe(std::string& secret) noexcept;

}  // namespace mnemora
