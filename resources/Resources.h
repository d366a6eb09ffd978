#pragma once
// The program's compiled-in resources (library mnemora_resources): the picture
// font as plain bytes, and where the pictures live among the Qt resources.

#include <span>

namespace mnemora {

// The font passwords are printed in, Hack Bold: the bytes of its
// TrueType file, the same in every build. Its licence is installed beside the
// program.
std::span<const unsigned char> PictureFontFile();

// Bitmap 101: the wood-grain background of the password picture.
inline constexpr char kBitmap101Resource[] = ":/mnemora/bitmap101.bmp";
// The window's icon.
inline constexpr char kWindowIconResource[] = ":/mnemora/icon.png";

}  // namespace mnemora
