#include "winwindow/PictureFont.h"

#include <windows.h>

#include "resources/Resources.h"

namespace mnemora::win {

// The font compiled into the program, added for this process alone: every
// machine prints a password with the same glyphs.
PictureFont::PictureFont() {
  const std::span<const unsigned char> file = PictureFontFile();
  DWORD fonts = 0;
  handle_ = AddFontMemResourceEx(const_cast<unsigned char*>(file.data()), static_cast<DWORD>(file.size()), nullptr,
                                 &fonts);
}

PictureFont::~PictureFont() {
  if (handle_ != nullptr) RemoveFontMemResourceEx(handle_);
}

const wchar_t* PictureFont::FaceName() const { return L"Hack"; }

}  // namespace mnemora::win
