#pragma once
// The font passwords are printed in, for the life of the program.

namespace mnemora::win {

class PictureFont {
 public:
  PictureFont();
  ~PictureFont();
  PictureFont(const PictureFont&) = delete;
  PictureFont& operator=(const PictureFont&) = delete;

  // The family name to ask GDI for.
  const wchar_t* FaceName() const;

 private:
  void* handle_ = nullptr;  // the font added from the program's resources
};

}  // namespace mnemora::win
