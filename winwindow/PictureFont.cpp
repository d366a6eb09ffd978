#include "winwindow/PictureFont.h"

#include <windows.h>

namespace mnemora::win {

PictureFont::PictureFont() = default;

PictureFont::~PictureFont() {
  if (handle_ != nullptr) RemoveFontMemResourceEx(handle_);
}

const wchar_t* PictureFont::FaceName() const { return L"Liberation Sans"; }

}  // namespace mnemora::win
