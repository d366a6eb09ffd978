// The Windows window over a vault of 1,000 entries, timed in-process (Google
// Benchmark has no build for the cross toolchain): start-up (window, login,
// load, list, shown and painted), one Add (load, sample, seal, atomic save,
// refill) and one selection (unseal, draw). Prints the median of each.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KeeperPresenter.h"
#include "core/MachineKey.h"
#include "core/Sealer.h"
#include "picture/PasswordRaster.h"
#include "tests/support/FakeKeeperView.h"
#include "tests/support/MemoryPlatform.h"
#include "vault/Vault.h"
#include "winwindow/KeeperWindow.h"
#include "winwindow/Layout.h"
#include "winwindow/PictureFont.h"

namespace {

using namespace mnemora;
using Clock = std::chrono::steady_clock;
constexpr int kEntries = 1000;

// Stands in for the dialog boxes so the run needs no user: message boxes are only counted, every
// yes/no gets "no", and every input prompt, login included, gets the access code.
class Answering : public win::DialogBoxes {
 public:
  explicit Answering(std::wstring code) : code_(std::move(code)) {}
  void Message(HWND, const std::wstring&, const std::wstring&, win::BoxIcon) override { ++messages; }
  bool YesNo(HWND, const std::wstring&, const std::wstring&) override { return false; }
  std::wstring Input(HWND, const std::wstring&, const std::wstring&, bool) override { return code_; }
  int messages = 0;

 private:
  std::wstring code_;
};

// Drains the queue without waiting, so paints and posted work finish before the clock is read.
void Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Needs at least one sample. With 15 samples it returns index 7, the eighth smallest; with an even
// count it takes the upper middle value.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Members are built in declaration order: font and dialogs before window, which uses both, and
// window before presenter, which takes it. Reordering them would hand half-built objects to a
// constructor.
struct Open {
  Open(MemoryPlatform& machine, mnemora::testing::MemorySettings& settings, const std::filesystem::path& vault,
       const std::wstring& code)
      : dialogs(code), window(GetModuleHandleW(nullptr), font.FaceName(), dialogs),
        presenter(window, settings, &machine, [vault] { return vault; }) {
    // Links the window back to its presenter, which can only be done once both exist.
    window.Attach(presenter);
  }
  win::PictureFont font;
  Answering dialogs;
  win::KeeperWindow window;
  KeeperPresenter presenter;
};

}  // namespace

int main() {
  MemoryPlatform machine;
  machine.SetVolumeSerial(0x12345678u);
  // A fixed volume serial on the in-memory machine makes the key, and the access code derived from
  // it, the same in every run.
  const std::string key = DeriveMachineKey(machine);
  const std::string code = AccessCode(key);
  const std::wstring wideCode(code.begin(), code.end());
  mnemora::testing::MemorySettings settings;
  // The marker setting, which the presenter reads through settings.
  settings.Save(kMarkerApplication, kMarkerSection, kMarkerKey, "1");

  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps simultaneous runs apart.
  const std::filesystem::path folder = std::filesystem::path(temp) / ("mnemora-bench-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path vaultFile = folder / kVaultFileName;
  {
    win::PictureFont font;
    win::GdiSurface surface(GetModuleHandleW(nullptr), font.FaceName(), 0xFFFFFF);
    Sealer sealer(key);
    Vault vault;
    for (int i = 1; i <= kEntries; ++i) {
      // Only ten distinct passwords ("Pass0" to "Pass9"), each drawn on the real GDI surface and
      // sealed under the machine key.
      vault.Entries.push_back({"entry " + std::to_string(i),
                               sealer.Seal(SamplePasswordRaster(surface, "Pass" + std::to_string(i % 10)))});
    }
    // The block ends here, so its font, surface and sealer are released before any timing starts.
    SaveVault(vaultFile, vault);
  }

  std::vector<double> startup;
  // Each start-up is a new window and presenter, timed from construction through login, load,
  // show, a forced paint (UpdateWindow) and a drained queue. The clock is read before open goes
  // out of scope, so teardown is not timed.
  for (int run = 0; run < 15; ++run) {
    const auto start = Clock::now();
    Open open(machine, settings, vaultFile, wideCode);
    if (!open.presenter.Start()) {
      std::fprintf(stderr, "start-up failed\n");
      return 1;
    }
    open.window.Show();
    UpdateWindow(open.window.Handle());
    Pump();
    startup.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  // A separate, untimed window used for the Add and selection runs; its rows grow by one with each
  // Add.
  Open open(machine, settings, vaultFile, wideCode);
  if (!open.presenter.Start()) return 1;
  open.window.Show();
  Pump();
  std::vector<double> add;
  for (int n = 1; n <= 15; ++n) {
    // The fields are filled before the clock starts, so only the click and the work it triggers
    // are timed.
    SetWindowTextW(open.window.Control(win::kTxtName), (L"added " + std::to_wstring(n)).c_str());
    SetWindowTextW(open.window.Control(win::kTxtPass), (L"Secret" + std::to_wstring(n)).c_str());
    const auto start = Clock::now();
    // SendMessageW runs the button's handler synchronously, so the Add has finished when it
    // returns, apart from the queued work that Pump drains.
    SendMessageW(open.window.Control(win::kCmdAdd), BM_CLICK, 0, 0);
    Pump();
    add.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::vector<double> select;
  HWND list = open.window.Control(win::kList1);
  for (int n = 0; n < 15; ++n) {
    // Rows far down the list: the lookup walks the entries before them.
    const int row = n % 2 ? kEntries - 2 : kEntries - 1;
    const auto start = Clock::now();
    // LB_SETCURSEL does not send a selection-change notification to the parent, so the presenter's
    // Select is called directly to do the unseal and draw.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    open.presenter.Select();
    UpdateWindow(open.window.Handle());
    Pump();
    select.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const auto rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
  std::printf("start-up over %d entries: %.1f ms (median of %zu)\n", kEntries, Median(startup), startup.size());
  std::printf("Add with %d entries:       %.1f ms (median of %zu; %ld rows after)\n", kEntries, Median(add),
              add.size(), static_cast<long>(rows));
  std::printf("selection of row %d:      %.1f ms (median of %zu)\n", kEntries, Median(select), select.size());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Success only if no message box appeared and all 15 Adds became rows: 1,000 + 15 = 1,015.
  return open.dialogs.messages == 0 && rows == kEntries + 15 ? 0 : 1;
}
