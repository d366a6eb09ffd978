#pragma once
// The window's layout in twips, in keyboard tab order, and the rule that turns
// twips into a monitor's pixels.

#include <array>
#include <cstdint>

namespace mnemora::win {

enum class ControlKind { Label, TextBox, PasswordBox, Button, List, Picture };

struct ControlPlace {
  int Id;  // the child window's identifier
  ControlKind Kind;
  int Left, Top, Width, Height;  // twips
  const wchar_t* Text;
};

// Child identifiers; none is IDOK or IDCANCEL, which Enter and Esc send.
enum ControlId : int {
  kTxtName = 100,
  kTxtPass,
  kCmdAdd,
  kList1,
  kCmdChange,
  kCmdDel,
  kCmdExit,
  kPicPass,
  kLabel1,
  kLabel2,
  kLabel3,
};

inline constexpr int kClientWidthTwips = 6510;
inline constexpr int kClientHeightTwips = 3270;

// Children are made in this order, which is the tab order; labels take no focus.
inline constexpr std::array<ControlPlace, 11> kLayout{{
    {kTxtName, ControlKind::TextBox, 600, 240, 2175, 285, L""},
    {kTxtPass, ControlKind::PasswordBox, 3720, 240, 1815, 285, L""},
    {kCmdAdd, ControlKind::Button, 5640, 240, 735, 315, L"Add"},
    {kList1, ControlKind::List, 120, 720, 5415, 1395, L""},
    {kCmdChange, ControlKind::Button, 5640, 720, 735, 315, L"Change"},
    {kCmdDel, ControlKind::Button, 5640, 1080, 735, 315, L"Delete"},
    {kCmdExit, ControlKind::Button, 5640, 1800, 735, 315, L"Exit"},
    {kPicPass, ControlKind::Picture, 120, 2520, 6255, 615, L""},
    {kLabel1, ControlKind::Label, 120, 2280, 855, 255, L"Password:"},
    {kLabel2, ControlKind::Label, 120, 240, 495, 255, L"Title:"},
    {kLabel3, ControlKind::Label, 2880, 240, 855, 255, L"Password:"},
}};

// The boxes' and the list's back colour, 0x00BBGGRR (a COLORREF as it stands).
inline constexpr std::uint32_t kPeach = 0x00C0E0FF;

// Pixels for twips on a monitor of `dpi` dots per inch (1440 twips an inch), to
// the nearest pixel: 15 twips a pixel at 96 dpi.
constexpr int TwipsToDevicePixels(int twips, int dpi) {
  const long long scaled = static_cast<long long>(twips) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}

}  // namespace mnemora::win
