#pragma once
// The program's compiled-in resources (library mnemora_resources): the picture
// font as plain bytes. The pictures beside it are compiled in by each window
// its own way (Qt's resources, a Windows resource script).

#include <span>

namespace mnemora {

// The font passwords are printed in, Hack Bold: the bytes of its
// TrueType file, the same in every build. Its licence is installed beside the
// program.
std::span<const unsigned char> PictureFontFile();


}  // namespace mnemora
