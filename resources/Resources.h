#pragma once
// Where the program's pictures live among its compiled-in resources (library
// mnemora_resources, Qt resource system).

namespace mnemora {

// Bitmap 101: the wood-grain background of the password picture.
inline constexpr char kBitmap101Resource[] = ":/mnemora/bitmap101.bmp";
// The window's icon.
inline constexpr char kWindowIconResource[] = ":/mnemora/icon.png";

}  // namespace mnemora
