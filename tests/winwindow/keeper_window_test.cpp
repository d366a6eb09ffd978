// The Windows window's wiring: which control is which, where it lies, the tab
// order, the list and the boxes as the presenter sees them.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/KeeperPresenter.h"
#include "winwindow/KeeperWindow.h"
#include "winwindow/Layout.h"
#include "winwindow/PictureFont.h"
#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

// Dialogs answered by the test, each one noted.
class ScriptedDialogs : public DialogBoxes {
 public:
  void Message(HWND, const std::wstring& text, const std::wstring& title, BoxIcon) override {
    messages.push_back(title + L": " + text);
  }
  bool YesNo(HWND, const std::wstring&, const std::wstring&) override { return yes; }
  std::wstring Input(HWND, const std::wstring& prompt, const std::wstring& title, bool masked) override {
    prompts.push_back(title + L": " + prompt + (masked ? L" (masked)" : L""));
    return answer;
  }
  std::vector<std::wstring> messages;
  std::vector<std::wstring> prompts;
  std::wstring answer;
  bool yes = false;
};

class KeeperWindowTest : public testing::Test {
 protected:
  PictureFont font_;
  ScriptedDialogs dialogs_;
  KeeperWindow window_{GetModuleHandleW(nullptr), font_.FaceName(), dialogs_};

  // A control's place in the window's client area.
  RECT PlaceOf(int id) const {
    RECT rect{};
    GetWindowRect(window_.Control(id), &rect);
    MapWindowPoints(HWND_DESKTOP, window_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  std::wstring ClassOf(int id) const {
    wchar_t name[64] = {};
    GetClassNameW(window_.Control(id), name, 64);
    return name;
  }
  LONG_PTR Style(int id) const { return GetWindowLongPtrW(window_.Control(id), GWL_STYLE); }
};

TEST_F(KeeperWindowTest, EveryControlLiesWhereTheLayoutPutsItInTwips) {
  const int dpi = window_.Dpi();
  ASSERT_GT(dpi, 0);
  for (const ControlPlace& place : kLayout) {
    const RECT rect = PlaceOf(place.Id);
    EXPECT_EQ(rect.left, TwipsToDevicePixels(place.Left, dpi)) << place.Id;
    EXPECT_EQ(rect.top, TwipsToDevicePixels(place.Top, dpi)) << place.Id;
    EXPECT_EQ(rect.right - rect.left, TwipsToDevicePixels(place.Width, dpi)) << place.Id;
    EXPECT_EQ(rect.bottom - rect.top, TwipsToDevicePixels(place.Height, dpi)) << place.Id;
  }
  // 15 twips a pixel at 96 dpi, twice as many pixels at 192.
  EXPECT_EQ(TwipsToDevicePixels(6510, 96), 434);
  EXPECT_EQ(TwipsToDevicePixels(3270, 96), 218);
  EXPECT_EQ(TwipsToDevicePixels(6255, 192), 834);
  EXPECT_EQ(TwipsToDevicePixels(615, 144), 62);  // 61.5 to the nearest pixel
}

TEST_F(KeeperWindowTest, CaptionTextsAndKinds) {
  wchar_t caption[64] = {};
  GetWindowTextW(window_.Handle(), caption, 64);
  EXPECT_STREQ(caption, L"Mnemora by Velkor Software");
  const struct {
    int id;
    const wchar_t* text;
    const wchar_t* kind;
  } expected[] = {
      {kLabel2, L"Title:", L"Static"},       {kLabel3, L"Password:", L"Static"}, {kLabel1, L"Password:", L"Static"},
      {kCmdAdd, L"Add", L"Button"},          {kCmdChange, L"Change", L"Button"}, {kCmdDel, L"Delete", L"Button"},
      {kCmdExit, L"Exit", L"Button"},        {kTxtName, L"", L"Edit"},           {kTxtPass, L"", L"Edit"},
      {kList1, L"", L"ListBox"},
  };
  for (const auto& e : expected) {
    wchar_t text[64] = {};
    GetWindowTextW(window_.Control(e.id), text, 64);
    EXPECT_STREQ(text, e.text) << e.id;
    EXPECT_EQ(_wcsicmp(ClassOf(e.id).c_str(), e.kind), 0) << e.id;
  }
  EXPECT_TRUE(Style(kTxtPass) & ES_PASSWORD);
  EXPECT_FALSE(Style(kTxtName) & ES_PASSWORD);
  EXPECT_TRUE(Style(kList1) & LBS_MULTICOLUMN);
  EXPECT_FALSE(Style(kList1) & LBS_SORT);
  // A fixed frame without a maximize box; the minimize box comes with Show.
  const LONG_PTR frame = GetWindowLongPtrW(window_.Handle(), GWL_STYLE);
  EXPECT_FALSE(frame & WS_THICKFRAME);
  EXPECT_FALSE(frame & WS_MAXIMIZEBOX);
  EXPECT_FALSE(IsWindowVisible(window_.Handle()));
}

TEST_F(KeeperWindowTest, TabMovesInTheLayoutsOrderAndSkipsTheLabels) {
  const int order[] = {kTxtName, kTxtPass, kCmdAdd, kList1, kCmdChange, kCmdDel, kCmdExit, kPicPass};
  HWND control = window_.Control(kTxtName);
  for (std::size_t k = 1; k <= std::size(order); ++k) {
    control = GetNextDlgTabItem(window_.Handle(), control, FALSE);
    EXPECT_EQ(GetDlgCtrlID(control), order[k % std::size(order)]) << k;
  }
  for (int label : {kLabel1, kLabel2, kLabel3}) EXPECT_FALSE(Style(label) & WS_TABSTOP);
}

TEST_F(KeeperWindowTest, TheListKeepsRowsInOrderAndNoneSelectedAfterFilling) {
  window_.SetRows({"beta", "alpha", "caf\xC3\xA9", "beta"});
  EXPECT_EQ(SendMessageW(window_.Control(kList1), LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(window_.SelectedRow(), -1);
  EXPECT_EQ(window_.RowText(0), "beta");
  EXPECT_EQ(window_.RowText(1), "alpha");
  EXPECT_EQ(window_.RowText(2), "caf\xC3\xA9");
  SendMessageW(window_.Control(kList1), LB_SETCURSEL, 3, 0);
  EXPECT_EQ(window_.SelectedRow(), 3);
  // Bytes that are not UTF-8 still make a row.
  window_.SetRows({std::string("\xFF\xFE", 2)});
  EXPECT_EQ(window_.SelectedRow(), -1);
  EXPECT_EQ(window_.RowText(0), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Two columns: half the list's width each.
  RECT list{};
  GetClientRect(window_.Control(kList1), &list);
  RECT item{};
  SendMessageW(window_.Control(kList1), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.right - item.left, list.right / 2);
}

TEST_F(KeeperWindowTest, BoxesAndCommandsAsThePresenterSeesThem) {
  window_.SetTitleText("Mail \xE2\x82\xAC");
  EXPECT_EQ(window_.TitleText(), "Mail \xE2\x82\xAC");
  SetWindowTextW(window_.Control(kTxtPass), L"s3cret");
  EXPECT_EQ(window_.PasswordText(), "s3cret");
  window_.ClearPasswordText();
  EXPECT_EQ(window_.PasswordText(), "");
  window_.SetCommandEnabled(KeeperCommand::Change, false);
  EXPECT_FALSE(IsWindowEnabled(window_.Control(kCmdChange)));
  EXPECT_TRUE(IsWindowEnabled(window_.Control(kCmdAdd)));
  window_.SetCommandEnabled(KeeperCommand::Change, true);
  EXPECT_TRUE(IsWindowEnabled(window_.Control(kCmdChange)));
}

TEST_F(KeeperWindowTest, DialogsCarryTheirTitlesAndAnEmptyOneIsTheProgramsTitle) {
  window_.ShowMessage("text", "CONFIDENCIAL INFO", MessageIcon::Warning);
  window_.ShowMessage("refused", "", MessageIcon::Stop);
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0], L"CONFIDENCIAL INFO: text");
  EXPECT_EQ(dialogs_.messages[1], L"Mnemora: refused");
  dialogs_.answer = L"AbCd";
  EXPECT_EQ(window_.AskText("Please insert you confidencial password:", "Login", true), "AbCd");
  ASSERT_EQ(dialogs_.prompts.size(), 1u);
  EXPECT_EQ(dialogs_.prompts[0], L"Login: Please insert you confidencial password: (masked)");
}

}  // namespace
}  // namespace mnemora::win
