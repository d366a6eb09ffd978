#pragma once
// Where the Qt window finds its pictures among Qt's resources (library
// mnemora_qt_pictures, made from the files in resources/).

namespace mnemora {

// Bitmap 101: the wood-grain background of the password picture.
inline constexpr char kBitmap101Resource[] = ":/mnemora/bitmap101.bmp";
// The window's icon.
inline constexpr char kWindowIconResource[] = ":/mnemora/icon.png";

}  // namespace mnemora
