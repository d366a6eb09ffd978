/*
 * Builds and runs the program's main window with the Win32 API and forwards user actions to
 * presenter_ when one is set. The constructor registers two window classes, creates a GdiSurface
 * for the password picture, the top-level window and its child controls from kLayout, then sizes
 * and fonts them for the window's DPI. WindowProc finds this object through GWLP_USERDATA, set on
 * WM_NCCREATE from the create parameter, and routes messages to Handle and OnCommand; PictureProc
 * finds the GdiSurface the same way and stretches its DC into the picture control. The remaining
 * methods read and set control text, fill the list, enable commands, show dialogs and close.
 */
#include "winwindow/KeeperWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "common/Error.h"
#include "core/KeeperPresenter.h"
#include "winwindow/Dialogs.h"
#include "winwindow/Layout.h"
#include "winwindow/ResourceIds.h"
#include "winwindow/WideText.h"

namespace mnemora::win {
namespace {

constexpr wchar_t kWindowClass[] = L"MnemoraKeeperWindow";
constexpr wchar_t kPictureClass[] = L"MnemoraPicture";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr std::int32_t kErrWindow = 7;

// Maps each command to its button's control id, with 0 for a value outside the enum.
int CommandControl(KeeperCommand command) {
  switch (command) {
    case KeeperCommand::Add: return kCmdAdd;
    case KeeperCommand::Change: return kCmdChange;
    case KeeperCommand::Delete: return kCmdDel;
  }
  return 0;
}

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return L"STATIC";
    case ControlKind::TextBox:
    case ControlKind::PasswordBox: return L"EDIT";
    case ControlKind::Button: return L"BUTTON";
    case ControlKind::List: return L"LISTBOX";
    case ControlKind::Picture: return kPictureClass;
  }
  return L"STATIC";
}

DWORD StyleOf(ControlKind kind) {
  // Every focusable control opens its own group, so IsDialogMessageW's arrow-key movement stays
  // within one control.
  const DWORD focusable = WS_TABSTOP | WS_GROUP;
  switch (kind) {
    case ControlKind::Label: return SS_LEFT | SS_NOPREFIX;
    case ControlKind::TextBox: return focusable | ES_AUTOHSCROLL | ES_LEFT;
    // What is typed stays hidden; the picture shows the password after Add and Change.
    case ControlKind::PasswordBox: return focusable | ES_AUTOHSCROLL | ES_LEFT | ES_PASSWORD;
    case ControlKind::Button: return focusable | BS_PUSHBUTTON;
    // Two columns, rows in the order added; the rows fill the first column from
    // top to bottom, then the second, and the list scrolls sideways.
    case ControlKind::List: return focusable | LBS_NOTIFY | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | WS_HSCROLL;
    // The picture takes focus too; PictureProc draws a focus rectangle while it has it.
    case ControlKind::Picture: return focusable | WS_BORDER;
  }
  return 0;
}

// A sunken edge for the two boxes and the list only.
DWORD ExStyleOf(ControlKind kind) {
  return kind == ControlKind::TextBox || kind == ControlKind::PasswordBox || kind == ControlKind::List
             ? WS_EX_CLIENTEDGE
             : 0;
}

void RegisterClasses(HINSTANCE instance, WNDPROC windowProc, WNDPROC pictureProc) {
  // Registration happens once per process, so a second KeeperWindow reuses the classes instead of
  // registering the same names again.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_BTNFACE + 1 is the system-colour brush form: the window background follows the dialog
  // face colour.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_MNEMORA), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_MNEMORA), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  WNDCLASSEXW pictureClass{};
  pictureClass.cbSize = sizeof pictureClass;
  pictureClass.lpfnWndProc = pictureProc;
  pictureClass.hInstance = instance;
  pictureClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  pictureClass.lpszClassName = kPictureClass;
  if (RegisterClassExW(&windowClass) == 0 || RegisterClassExW(&pictureClass) == 0) {
    throw Error(kErrWindow, "KeeperWindow", "The window class cannot be registered");
  }
  registered = true;
}

std::wstring WindowText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  // Room for the terminator, then trimmed to the units actually copied; a failed copy leaves an
  // empty string.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace

KeeperWindow::KeeperWindow(HINSTANCE instance, const wchar_t* pictureFace, DialogBoxes& dialogs)
    : instance_(instance), dialogs_(dialogs) {
  // The classes must exist before CreateWindowExW, and the surface before CreateControls, which
  // hands it to the picture control.
  RegisterClasses(instance, WindowProc, PictureProc);
  // Blank, the picture looks like a window's content area.
  surface_ = std::make_unique<GdiSurface>(instance, pictureFace, GetSysColor(COLOR_WINDOW));
  peachBrush_ = CreateSolidBrush(kPeach);
  // this travels in lpCreateParams so WindowProc can bind the object, and set window_, on
  // WM_NCCREATE before this call returns.
  window_ = CreateWindowExW(0, kWindowClass, ToWide(kCaption).c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    // The destructor does not run when the constructor throws, so the brush is released here;
    // surface_ goes with its owning pointer.
    DeleteObject(peachBrush_);
    throw Error(kErrWindow, "KeeperWindow", "The window cannot be created");
  }
  CreateControls();
  // Any title the box takes fits the vault's length field.
  SendMessageW(Control(kTxtName), EM_LIMITTEXT, static_cast<WPARAM>(kTitleMaxUnits), 0);
  // Every control was created with zero size; ApplyDpi places them for the DPI of wherever the
  // window was created.
  ApplyDpi(static_cast<int>(GetDpiForWindow(window_)));
  HWND picture = Control(kPicPass);
  // One repaint request covers every change until the next paint: a redrawing
  // sets thousands of points.
  surface_->OnChanged([picture] {
    // A window property marks a repaint as pending; PictureProc removes it on WM_PAINT, so every
    // change between two paints costs one InvalidateRect.
    if (GetPropW(picture, L"MnemoraPending") != nullptr) return;
    SetPropW(picture, L"MnemoraPending", reinterpret_cast<HANDLE>(1));
    InvalidateRect(picture, nullptr, FALSE);
  });
}

KeeperWindow::~KeeperWindow() {
  if (window_ != nullptr) {
    tearingDown_ = true;  // no quit message for a window torn down with its owner
    DestroyWindow(window_);
  }
  // The font and brush are deleted only after the window and its controls, which draw with them,
  // are gone.
  if (font_) DeleteObject(font_);
  if (peachBrush_) DeleteObject(peachBrush_);
}

void KeeperWindow::CreateControls() {
  // Made in tab order: the order of creation is the order Tab moves in.
  for (const ControlPlace& place : kLayout) {
    // Only the picture control receives the surface, which PictureProc stores on WM_NCCREATE.
    const LPVOID param = place.Kind == ControlKind::Picture ? surface_.get() : nullptr;
    // Created at zero size; ApplyDpi gives each control its place.
    HWND control = CreateWindowExW(ExStyleOf(place.Kind), ClassOf(place.Kind), place.Text,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | StyleOf(place.Kind), 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.Id)), instance_, param);
    if (control == nullptr) throw Error(kErrWindow, "KeeperWindow", "A control of the window cannot be created");
    // The labels lie beneath the rest: "Password:" overlaps the picture's top edge.
    if (place.Kind == ControlKind::Label) {
      SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

HWND KeeperWindow::Control(int id) const { return GetDlgItem(window_, id); }

void KeeperWindow::ApplyDpi(int dpi) {
  // A DPI of zero or less falls back to 96, where one pixel is 15 twips.
  dpi_ = dpi > 0 ? dpi : 96;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // If the per-DPI query fails, the system's own metrics are used instead.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi_))) {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  // The message font at this DPI becomes every control's font; the old one is deleted only after
  // each control has been switched, so none is left using a deleted font.
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  for (const ControlPlace& place : kLayout) {
    HWND control = Control(place.Id);
    SetWindowPos(control, nullptr, TwipsToDevicePixels(place.Left, dpi_), TwipsToDevicePixels(place.Top, dpi_),
                 TwipsToDevicePixels(place.Width, dpi_), TwipsToDevicePixels(place.Height, dpi_),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (font_) DeleteObject(font_);
  font_ = font;
  RECT list{};
  GetClientRect(Control(kList1), &list);
  // Two columns, each half the list's client width and at least one pixel: a 300-pixel list gives
  // 150-pixel columns.
  SendMessageW(Control(kList1), LB_SETCOLUMNWIDTH, static_cast<WPARAM>(std::max<LONG>(list.right / 2, 1)), 0);
  // Everything moved, so the whole client area is erased and repainted.
  InvalidateRect(window_, nullptr, TRUE);
}

void KeeperWindow::Show() {
  // The fixed frame gains its minimize box, and no maximize box; other bits stay.
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  SetWindowLongPtrW(window_, GWL_STYLE, style | WS_MINIMIZEBOX);
  // The client size in device pixels; AdjustWindowRectExForDpi grows it by the caption and borders
  // for the new style at this DPI.
  RECT frame{0, 0, TwipsToDevicePixels(kClientWidthTwips, dpi_), TwipsToDevicePixels(kClientHeightTwips, dpi_)};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(style | WS_MINIMIZEBOX), FALSE, 0,
                           static_cast<UINT>(dpi_));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  // Centred on the monitor's work area; one too tall starts at its top, so that
  // the title bar stays reachable.
  const int left = area.left + (area.right - area.left - width) / 2;
  // A work area from 0 to 1040 and a window 600 tall give top 220; a window 1200 tall would give
  // -80, raised to 0.
  const int top = std::max(area.top, area.top + (area.bottom - area.top - height) / 2);
  // SWP_FRAMECHANGED makes the changed style, with its minimize box, take effect.
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(Control(kTxtName));
}

int KeeperWindow::Run() {
  MSG message{};
  // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog manager gives Tab and Shift+Tab their meaning among the controls.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // exitCode_ is set by Close before the window is destroyed.
  return exitCode_;
}

LRESULT CALLBACK KeeperWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<KeeperWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Set here so that messages handled during creation, before CreateWindowExW returns, already
    // see the handle.
    self->window_ = window;
  }
  auto* self = reinterpret_cast<KeeperWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE reach no object and get default handling.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Unbound at WM_NCDESTROY, the window's last message, and window_ cleared so neither the
    // destructor nor Close destroys it again.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT KeeperWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // Edit boxes and the list draw on peach: the text background and the returned brush must
      // agree, and peachBrush_ lives as long as the window.
      SetBkColor(reinterpret_cast<HDC>(wParam), kPeach);
      return reinterpret_cast<LRESULT>(peachBrush_);
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // Labels draw their text transparently over the face-colour brush, the same colour as the
      // window's class brush.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DPICHANGED: {
      // The new DPI is in the high word; lParam holds the rectangle Windows suggests for the
      // window at that DPI.
      ApplyDpi(HIWORD(wParam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // Closing by the frame is Exit.
      if (presenter_ != nullptr) presenter_->Exit();
      if (!closed_) Close(0);
      return 0;
    case WM_DESTROY:
      // Only a window that goes away by itself ends the message loop; the destructor sets
      // tearingDown_ first.
      if (!tearingDown_) PostQuitMessage(exitCode_);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void KeeperWindow::OnCommand(int id, int code) {
  // Without a presenter, every command is ignored.
  if (presenter_ == nullptr) return;
  if (id == kList1) {
    // A click and the arrow keys alike.
    if (code == LBN_SELCHANGE) presenter_->Select();
    return;
  }
  // Buttons act only on a click; other notifications, such as those of the edit boxes, are
  // ignored.
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCmdAdd: presenter_->Add(); break;
    case kCmdChange: presenter_->Change(); break;
    case kCmdDel: presenter_->Delete(); break;
    case kCmdExit: presenter_->Exit(); break;
    default: break;  // Enter and Esc in a box (IDOK, IDCANCEL) do nothing
  }
}

LRESULT CALLBACK KeeperWindow::PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The GdiSurface passed in CreateControls is bound here; a null surface only skips the copy in
    // WM_PAINT.
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* surface = reinterpret_cast<GdiSurface*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      // Cleared first, so a change made after this point asks for a new paint.
      RemovePropW(window, L"MnemoraPending");
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      if (surface != nullptr) {
        // Whole pixels, no blending: every dot stays pure black.
        SetStretchBltMode(dc, COLORONCOLOR);
        // The 415 x 39 area is stretched to the control's client size, whatever the DPI made it.
        StretchBlt(dc, 0, 0, client.right, client.bottom, surface->Dc(), 0, 0, GdiSurface::kAreaWidth,
                   GdiSurface::kAreaHeight, SRCCOPY);
      }
      // The focus rectangle is drawn over the picture, which is why WM_SETFOCUS and WM_KILLFOCUS
      // repaint it.
      if (GetFocus() == window) DrawFocusRect(dc, &client);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY:
      // The pending mark is a window property, so it is removed before the window goes away.
      RemovePropW(window, L"MnemoraPending");
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::string KeeperWindow::TitleText() const { return ToUtf8(WindowText(Control(kTxtName))); }

void KeeperWindow::SetTitleText(const std::string& text) {
  HWND box = Control(kTxtName);
  SetWindowTextW(box, ToWide(text).c_str());
  // A selected title is shown from its start.
  SendMessageW(box, EM_SETSEL, 0, 0);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

std::string KeeperWindow::PasswordText() const {
  std::wstring typed = WindowText(Control(kTxtPass));
  std::string text = ToUtf8(typed);
  // The wide copy of the password is wiped once converted; the UTF-8 copy goes to the caller.
  WipeWide(typed);
  return text;
}

void KeeperWindow::ClearPasswordText() { SetWindowTextW(Control(kTxtPass), L""); }

void KeeperWindow::SetRows(const std::vector<std::string>& titles) {
  HWND list = Control(kList1);
  // Redraw stays off while rows are added, so the list paints once at the end.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Reserves room for every row, about 32 characters each, before the rows are added one by one.
  SendMessageW(list, LB_INITSTORAGE, titles.size(), titles.size() * 32 * sizeof(wchar_t));
  for (const std::string& title : titles) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(title).c_str()));
  }
  // A refilled list starts with no row selected.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

int KeeperWindow::SelectedRow() const {
  const LRESULT row = SendMessageW(Control(kList1), LB_GETCURSEL, 0, 0);
  // -1 when no row is selected.
  return row == LB_ERR ? -1 : static_cast<int>(row);
}

std::string KeeperWindow::RowText(int row) const {
  HWND list = Control(kList1);
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // A row out of range reads as an empty string.
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
  return ToUtf8(text);
}

void KeeperWindow::SetCommandEnabled(KeeperCommand command, bool enabled) {
  HWND button = Control(CommandControl(command));
  // A disabled button drops the keyboard focus, which would leave the window
  // deaf to Tab and the arrow keys: the button takes it back once enabled.
  if (!enabled && GetFocus() == button) focusBeforeDisabling_ = button;
  EnableWindow(button, enabled ? TRUE : FALSE);
  if (enabled && focusBeforeDisabling_ == button) {
    focusBeforeDisabling_ = nullptr;
    const HWND focus = GetFocus();
    // Focus is given back only when nothing or the bare window holds it, so a control the user
    // moved to keeps it.
    if (focus == nullptr || focus == window_) SetFocus(button);
  }
}

HWND KeeperWindow::DialogOwner() const {
  // A hidden or destroyed window owns no dialog; with no owner, Flags makes the box task-modal and
  // brings it to the front.
  return window_ != nullptr && IsWindowVisible(window_) ? window_ : nullptr;
}

void KeeperWindow::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  // An empty title falls back to the program title; only Stop maps to the stop icon, any other to
  // the warning icon.
  dialogs_.Message(DialogOwner(), ToWide(text), ToWide(title.empty() ? std::string(kProgramTitle) : title),
               icon == MessageIcon::Stop ? BoxIcon::Stop : BoxIcon::Warning);
}

std::string KeeperWindow::AskText(const std::string& prompt, const std::string& title, bool masked) {
  std::wstring answer = dialogs_.Input(DialogOwner(), ToWide(prompt),
                                 ToWide(title.empty() ? std::string(kProgramTitle) : title), masked);
  // The wide answer is wiped after conversion, since a masked answer is a password.
  std::string text = ToUtf8(answer);
  WipeWide(answer);
  return text;
}

bool KeeperWindow::AskYesNo(const std::string& text, const std::string& title) {
  return dialogs_.YesNo(DialogOwner(), ToWide(text), ToWide(title.empty() ? std::string(kProgramTitle) : title));
}

void KeeperWindow::Close(int exitCode) {
  // Runs once: WM_CLOSE and the presenter can both ask to close.
  if (closed_) return;
  closed_ = true;
  exitCode_ = exitCode;
  if (window_ != nullptr) {
    DestroyWindow(window_);
  } else {
    // With the window already gone, the message loop is ended directly with the exit code.
    PostQuitMessage(exitCode);
  }
}

}  // namespace mnemora::win
