#pragma once
// The font passwords are printed in, added from the program's resources for
// the life of the program.

namespace mnemora::win {

class PictureFont {
 public:
  PictureFont();
  ~PictureFont();
  PictureFont(const PictureFont&) = delete;
  PictureFont& operator=(const PictureFont&) = delete;

  // False when the system refused the font; GDI then falls back to another.
  bool Loaded() const { return handle_ != nullptr; }
  // The family name to ask GDI for.
  const wchar_t* FaceName() const;

 private:
  void* handle_ = nullptr;  // the font added from the program's resources
};

}  // namespace mnemora::win
