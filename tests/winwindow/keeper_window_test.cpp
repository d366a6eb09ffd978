// The Windows window's wiring: which control is which, where it lies, the tab
// order, the list and the boxes as the presenter sees them.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/KeeperPresenter.h"
#include "core/MachineKey.h"
#include "picture/PasswordRaster.h"
#include "tests/support/FakeKeeperView.h"
#include "tests/support/MemoryPlatform.h"
#include "tests/support/ScratchFolder.h"
#include "winwindow/KeeperWindow.h"
#include "winwindow/Layout.h"
#include "winwindow/PictureFont.h"
#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

// Dialogs answered by the test, each one noted.
class ScriptedDialogs : public DialogBoxes {
 public:
  // Records the title and text as one "title: text" string, so a test can check both. The icon is
  // not recorded.
  void Message(HWND, const std::wstring& text, const std::wstring& title, BoxIcon) override {
    messages.push_back(title + L": " + text);
  }
  // Answers with `yes`, which the test sets before the window asks. It is false by default.
  bool YesNo(HWND, const std::wstring&, const std::wstring&) override { return yes; }
  // Records the prompt with its title, plus " (masked)" when the box hides typing. It then returns
  // `answer` whatever the prompt was.
  std::wstring Input(HWND, const std::wstring& prompt, const std::wstring& title, bool masked) override {
    prompts.push_back(title + L": " + prompt + (masked ? L" (masked)" : L""));
    return answer;
  }
  // Both lists grow in call order, so index 0 is the first dialog shown.
  std::vector<std::wstring> messages;
  std::vector<std::wstring> prompts;
  std::wstring answer;
  bool yes = false;
};

// font_ and dialogs_ are declared before window_ because members are built in declaration order
// and window_ uses both.
class KeeperWindowTest : public ::testing::Test {
 protected:
  PictureFont font_;
  ScriptedDialogs dialogs_;
  KeeperWindow window_{GetModuleHandleW(nullptr), font_.FaceName(), dialogs_};

  // A control's place in the window's client area.
  RECT PlaceOf(int id) const {
    RECT rect{};
    GetWindowRect(window_.Control(id), &rect);
    // GetWindowRect gives screen coordinates. Treating the RECT as two POINTs lets one call
    // convert both corners into the window's client coordinates.
    MapWindowPoints(HWND_DESKTOP, window_.Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  std::wstring ClassOf(int id) const {
    // Class names longer than 63 characters would be cut off, but the names compared here are
    // short.
    wchar_t name[64] = {};
    GetClassNameW(window_.Control(id), name, 64);
    return name;
  }
  LONG_PTR Style(int id) const { return GetWindowLongPtrW(window_.Control(id), GWL_STYLE); }
};

// Each layout entry is given in twips and compared after conversion at the window's own dpi, so
// the test holds at any display scaling.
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
  // 3270 / 15 = 218 exactly.
  EXPECT_EQ(TwipsToDevicePixels(3270, 96), 218);
  // 6255 × 192 / 1440 = 834.
  EXPECT_EQ(TwipsToDevicePixels(6255, 192), 834);
  EXPECT_EQ(TwipsToDevicePixels(615, 144), 62);  // 61.5 to the nearest pixel
}

TEST_F(KeeperWindowTest, CaptionTextsAndKinds) {
  wchar_t caption[64] = {};
  GetWindowTextW(window_.Handle(), caption, 64);
  EXPECT_STREQ(caption, L"Mnemora by Velkor Software");
  // Each control's expected caption and window class, with empty text for the edits and the list.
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
    // Compared without case, since window class names ignore case.
    EXPECT_EQ(_wcsicmp(ClassOf(e.id).c_str(), e.kind), 0) << e.id;
  }
  // Only the password box masks its text. The list lays rows out in columns and does not sort
  // them, which the row-order test relies on.
  EXPECT_TRUE(Style(kTxtPass) & ES_PASSWORD);
  EXPECT_FALSE(Style(kTxtName) & ES_PASSWORD);
  EXPECT_TRUE(Style(kList1) & LBS_MULTICOLUMN);
  EXPECT_FALSE(Style(kList1) & LBS_SORT);
  // A fixed frame without a maximize box; the minimize box comes with Show.
  const LONG_PTR frame = GetWindowLongPtrW(window_.Handle(), GWL_STYLE);
  // With no thick frame the window cannot be resized.
  EXPECT_FALSE(frame & WS_THICKFRAME);
  EXPECT_FALSE(frame & WS_MAXIMIZEBOX);
  EXPECT_FALSE(IsWindowVisible(window_.Handle()));
}

// Starting from kTxtName (order[0]), the k-th Tab should land on order[k]. With 8 entries, k = 8
// wraps to index 0, so Tab after kPicPass returns to kTxtName.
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
  // The duplicate "beta" is kept, and the count of 4 shows rows are neither merged nor sorted.
  window_.SetRows({"beta", "alpha", "caf\xC3\xA9", "beta"});
  EXPECT_EQ(SendMessageW(window_.Control(kList1), LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(window_.SelectedRow(), -1);
  EXPECT_EQ(window_.RowText(0), "beta");
  EXPECT_EQ(window_.RowText(1), "alpha");
  EXPECT_EQ(window_.RowText(2), "caf\xC3\xA9");
  // Selects row 3 directly, as a click would.
  SendMessageW(window_.Control(kList1), LB_SETCURSEL, 3, 0);
  EXPECT_EQ(window_.SelectedRow(), 3);
  // Bytes that are not UTF-8 still make a row.
  window_.SetRows({std::string("\xFF\xFE", 2)});
  EXPECT_EQ(window_.SelectedRow(), -1);
  EXPECT_EQ(window_.RowText(0), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Two columns: half the list's width each.
  RECT list{};
  // The client rectangle starts at 0, so right is the width. The first item spans half of it.
  GetClientRect(window_.Control(kList1), &list);
  RECT item{};
  SendMessageW(window_.Control(kList1), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.right - item.left, list.right / 2);
}

TEST_F(KeeperWindowTest, BoxesAndCommandsAsThePresenterSeesThem) {
  // A multibyte UTF-8 title survives the round trip through the wide-text control.
  window_.SetTitleText("Mail \xE2\x82\xAC");
  EXPECT_EQ(window_.TitleText(), "Mail \xE2\x82\xAC");
  // Text set straight on the control stands in for typing.
  SetWindowTextW(window_.Control(kTxtPass), L"s3cret");
  EXPECT_EQ(window_.PasswordText(), "s3cret");
  window_.ClearPasswordText();
  EXPECT_EQ(window_.PasswordText(), "");
  // Disabling Change leaves the other buttons as they were.
  window_.SetCommandEnabled(KeeperCommand::Change, false);
  EXPECT_FALSE(IsWindowEnabled(window_.Control(kCmdChange)));
  EXPECT_TRUE(IsWindowEnabled(window_.Control(kCmdAdd)));
  window_.SetCommandEnabled(KeeperCommand::Change, true);
  EXPECT_TRUE(IsWindowEnabled(window_.Control(kCmdChange)));
}

// An empty title becomes the program's short name.
TEST_F(KeeperWindowTest, DialogsCarryTheirTitlesAndAnEmptyOneIsTheProgramsTitle) {
  window_.ShowMessage("text", "CONFIDENCIAL INFO", MessageIcon::Warning);
  window_.ShowMessage("refused", "", MessageIcon::Stop);
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0], L"CONFIDENCIAL INFO: text");
  EXPECT_EQ(dialogs_.messages[1], L"Mnemora: refused");
  // The preset answer comes back unchanged, and the masked flag shows in the recorded prompt.
  dialogs_.answer = L"AbCd";
  EXPECT_EQ(window_.AskText("Please insert you confidencial password:", "Login", true), "AbCd");
  ASSERT_EQ(dialogs_.prompts.size(), 1u);
  EXPECT_EQ(dialogs_.prompts[0], L"Login: Please insert you confidencial password: (masked)");
}

// The window with the real presenter over a vault in a scratch folder, driven
// through its controls as a person would: typing into the boxes, clicking,
// the arrow keys in the list.
class KeeperWindowWorkflowTest : public ScratchFolderTest {
 protected:
  // A fixed volume serial gives the same machine key, and so the same access code, on every run.
  // code_ is what the first-run messages must show.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    machine_.SetVolumeSerial(0x2468ACE0u);
    code_ = AccessCode(DeriveMachineKey(machine_));
  }

  // A Session is a full window with its presenter, built in declaration order: font, dialogs,
  // window, then the presenter over that window. Attach lets the window pass control events to the
  // presenter.
  struct Session {
    Session(MemoryPlatform& machine, mnemora::testing::MemorySettings& settings, std::filesystem::path vault)
        : presenter(window, settings, &machine, [vault] { return vault; }) {
      window.Attach(presenter);
    }
    // Sets the text in one step, with no key messages.
    void Type(int id, const wchar_t* text) { SetWindowTextW(window.Control(id), text); }
    // BM_CLICK makes the button send its command to the window, as a mouse click would.
    void Click(int id) { SendMessageW(window.Control(id), BM_CLICK, 0, 0); }
    // Focus is set first so the list handles the keys as it would for a person.
    void Key(int id, WPARAM key) {
      SetFocus(window.Control(id));
      SendMessageW(window.Control(id), WM_KEYDOWN, key, 0);
      SendMessageW(window.Control(id), WM_KEYUP, key, 0);
    }
    std::wstring Text(int id) {
      wchar_t text[256] = {};
      GetWindowTextW(window.Control(id), text, 256);
      return text;
    }
    // Reads the window's picture at each raster grid point: black becomes '0' (a dot), anything
    // else '1'. The result can then be compared with SamplePasswordRaster.
    std::string Grid() {
      std::string raster;
      for (int k = 0; k < kRasterLength; ++k) {
        const TwipPoint p = RasterGridPoint(k);
        raster.push_back(window.Surface().ReadPoint(p.X, p.Y) == 0 ? '0' : '1');
      }
      return raster;
    }

    PictureFont font;
    ScriptedDialogs dialogs;
    KeeperWindow window{GetModuleHandleW(nullptr), font.FaceName(), dialogs};
    KeeperPresenter presenter;
  };

  MemoryPlatform machine_;
  mnemora::testing::MemorySettings settings_;
  std::string code_;
};

TEST_F(KeeperWindowWorkflowTest, FirstRunShowsTheCodeTwiceThenAddAndTheArrowKeysDrawTheEntry) {
  Session first(machine_, settings_, At("data.mn"));
  // A first run shows two messages, asks for nothing, and saves the marker "1" in the settings.
  ASSERT_TRUE(first.presenter.Start());
  ASSERT_EQ(first.dialogs.messages.size(), 2u);
  const std::wstring code = ToWide(code_);
  EXPECT_NE(first.dialogs.messages[0].find(L"CONFIDENCIAL INFO: Your password for this program is '" + code + L"'"),
            std::wstring::npos);
  EXPECT_EQ(first.dialogs.messages[1], L"CONFIDENCIAL INFO: YOU PASS IS: '" + code + L"'. SAVE IT PLEASE!!!");
  EXPECT_TRUE(first.dialogs.prompts.empty());
  EXPECT_EQ(settings_.Get("Mnemora", "Pass", "Value"), "1");

  first.Type(kTxtName, L"Mail");
  first.Type(kTxtPass, L"Secret42");
  first.Click(kCmdAdd);
  first.Type(kTxtName, L"Bank");
  first.Type(kTxtPass, L"Other 7");
  first.Click(kCmdAdd);
  ASSERT_EQ(SendMessageW(first.window.Control(kList1), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(first.window.RowText(0), "Mail");
  EXPECT_EQ(first.window.SelectedRow(), -1);
  // The picture shows the typed password printed on white until a title is selected.
  const std::string printed = first.Grid();
  // After Add, and before any row is selected, the picture holds the last typed password.
  EXPECT_EQ(printed, SamplePasswordRaster(first.window.Surface(), "Other 7"));

  // Down in the list selects the first row and draws its entry, as a click does.
  first.Key(kList1, VK_DOWN);
  EXPECT_EQ(first.window.SelectedRow(), 0);
  EXPECT_EQ(first.Text(kTxtName), L"Mail");
  const std::string mail = first.Grid();
  first.Key(kList1, VK_DOWN);
  EXPECT_EQ(first.window.SelectedRow(), 1);
  EXPECT_EQ(first.Text(kTxtName), L"Bank");
  const std::string bank = first.Grid();
  EXPECT_NE(mail, bank);
  // A separate white surface samples each password on its own, apart from the window's drawn
  // state.
  GdiSurface alone(GetModuleHandleW(nullptr), first.font.FaceName(), 0xFFFFFF);
  EXPECT_EQ(mail, SamplePasswordRaster(alone, "Secret42"));
  EXPECT_EQ(bank, SamplePasswordRaster(alone, "Other 7"));
  // Drawn on wood: a grid point without a dot is not white.
  EXPECT_NE(first.window.Surface().ReadPoint(6241, 1), 0xFFFFFF);
}

TEST_F(KeeperWindowWorkflowTest, LaterStartsAskForTheCodeInAMaskedBoxAndAWrongOneEndsIt) {
  {
    // Each block ends its session, destroying that window, while the vault file and settings_
    // carry over to the next start.
    Session first(machine_, settings_, At("data.mn"));
    ASSERT_TRUE(first.presenter.Start());
    first.Type(kTxtName, L"Mail");
    first.Type(kTxtPass, L"Secret42");
    first.Click(kCmdAdd);
  }
  {
    Session again(machine_, settings_, At("data.mn"));
    // The code is typed in upper case, and Start still succeeds.
    std::string upper = code_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    again.dialogs.answer = ToWide(upper);
    ASSERT_TRUE(again.presenter.Start());
    ASSERT_EQ(again.dialogs.prompts.size(), 1u);
    EXPECT_EQ(again.dialogs.prompts[0], L"Login: Please insert you confidencial password: (masked)");
    EXPECT_TRUE(again.dialogs.messages.empty());
    EXPECT_EQ(again.window.RowText(0), "Mail");
    // Exit ends the presenter with status 0 and destroys the window.
    again.Click(kCmdExit);
    EXPECT_TRUE(again.presenter.Ended());
    EXPECT_EQ(again.presenter.ExitCode(), 0);
    EXPECT_EQ(again.window.Handle(), nullptr);
  }
  // Three refused answers: empty, the code with a leading space, and unrelated text. Each ends
  // Start with status 0, no message, and the window still hidden.
  for (const std::wstring& wrong : std::vector<std::wstring>{L"", L" " + ToWide(code_), L"zzzz"}) {
    Session refused(machine_, settings_, At("data.mn"));
    refused.dialogs.answer = wrong;
    EXPECT_FALSE(refused.presenter.Start());
    EXPECT_EQ(refused.presenter.ExitCode(), 0);
    EXPECT_TRUE(refused.dialogs.messages.empty());
    EXPECT_FALSE(IsWindowVisible(refused.window.Handle()));
  }
}

}  // namespace
}  // namespace mnemora::win
