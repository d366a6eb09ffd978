// The window over a vault of 1,000 entries: one Add (load, sample, seal, atomic
// save, refill), one selection (unseal, draw), and start-up to the first paint
// beside a bare window of the same size started the same way.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blowfish/clsBlowfish.h"
#include "huffman/clsHuffman.h"
#include "machine/BiosData.h"
#include "core/MachineKey.h"
#include "tests/support/MemoryPlatform.h"
#include "sha256/clsSHA256.h"
#include "tests/support/ScriptedToolkit.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"
#include "picture/PasswordRaster.h"
#include "window/frmMain.h"
#include "window/picture_panel/PicturePanel.h"

extern char** environ;

namespace mnemora {
namespace {

constexpr int kEntries = 1000;

// A program folder holding a vault of `entries` real entries sealed under `key`,
// and a settings folder past the first run.
struct Fixture {
  QTemporaryDir programDir;
  QTemporaryDir settingsDir;

  explicit Fixture(const std::string& key, int entries = kEntries) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QtToolkit().SaveSetting(kMarkerApplication, kMarkerSection, kMarkerKey, "1");
    PicturePanel panel;
    clsHuffman huffman;
    clsBlowfish blowfish;
    Vault vault;
    for (int i = 1; i <= entries; ++i) {
      const std::string raster = SamplePasswordRaster(panel, "Pass" + std::to_string(i % 10));
      vault.Entries.push_back(VaultEntry{"entry " + std::to_string(i),
                                         blowfish.EncryptString(huffman.EncodeString(raster), key, false)});
    }
    SaveVault(Folder() / kVaultFileName, vault);
  }
  std::filesystem::path Folder() const { return programDir.path().toStdString(); }
};

std::string KeyOf(MachinePlatform& platform) { return DeriveMachineKey(platform); }

// The real toolkit with the login answered and every message box counted, not shown.
testing::ScriptedToolkit Answering(const std::string& code) {
  testing::ScriptedToolkit toolkit;
  toolkit.answers = {QString::fromStdString(code)};
  return toolkit;
}

// A machine of known facts.
MemoryPlatform& FakeMachine(MemoryPlatform& machine) {
  machine.SetVolumeSerial(0x12345678u);
  return machine;
}

// The window started and shown over the 1,000-entry fixture, on a fake machine.
struct OpenWindow {
  OpenWindow()
      : key(KeyOf(FakeMachine(machine))),
        fixture(key),
        toolkit(Answering(AccessCode(key))),
        window([this] { return fixture.Folder() / kVaultFileName; }, toolkit, &machine) {
    loaded = window.Load();
    if (loaded) window.show();
  }
  MemoryPlatform machine;
  std::string key;
  Fixture fixture;
  testing::ScriptedToolkit toolkit;
  frmMain window;
  bool loaded = false;
};

void BM_Add(benchmark::State& state) {
  OpenWindow open;
  frmMain& window = open.window;
  const testing::ScriptedToolkit& toolkit = open.toolkit;
  if (!open.loaded) {
    state.SkipWithError("start-up failed");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    window.txtName->setText(QStringLiteral("added %1").arg(++n));
    window.txtPass->setText(QStringLiteral("Secret%1").arg(n));
    window.cmdAdd->click();
  }
  if (toolkit.MessageCount() != 0 || window.Ended()) state.SkipWithError("Add failed");
  state.counters["rows"] = static_cast<double>(window.List1->count());
}
BENCHMARK(BM_Add)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Select(benchmark::State& state) {
  OpenWindow open;
  frmMain& window = open.window;
  const testing::ScriptedToolkit& toolkit = open.toolkit;
  if (!open.loaded) {
    state.SkipWithError("start-up failed");
    return;
  }
  int row = 0;
  for (auto _ : state) {
    // Rows far down the list: the lookup walks the entries before them.
    row = row == kEntries - 1 ? kEntries - 2 : kEntries - 1;
    window.List1->setCurrentRow(row);
  }
  const QString shown = window.txtName->text();
  if (toolkit.MessageCount() != 0 || window.Ended() || (shown != "entry 999" && shown != "entry 1000")) {
    state.SkipWithError("selection failed");
  }
}
BENCHMARK(BM_Select)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start-up to first paint, as a new process each time.
void RunProbe(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the probe");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the probe failed");
      return;
    }
    state.SetIterationTime(elapsed.count());
  }
}

void BM_StartupWindow(benchmark::State& state) {
  // This machine's own facts, as the program reads them.
  const std::string key = KeyOf(SystemPlatform());
  Fixture fixture(key, static_cast<int>(state.range(0)));
  // The probe reads its settings from the folder the fixture wrote to.
  setenv("XDG_CONFIG_HOME", fixture.settingsDir.path().toLocal8Bit().constData(), 1);
  RunProbe(state, {MNEMORA_STARTUP_PROBE, "window", fixture.Folder().string(), AccessCode(key)});
}
// Over 1,000 entries, and over an empty vault to show what reading the entries costs.
BENCHMARK(BM_StartupWindow)->Arg(kEntries)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_StartupBare(benchmark::State& state) { RunProbe(state, {MNEMORA_STARTUP_PROBE, "bare"}); }
BENCHMARK(BM_StartupBare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The bare window with one line of text: what setting up text rendering costs.
void BM_StartupBareWithText(benchmark::State& state) { RunProbe(state, {MNEMORA_STARTUP_PROBE, "text"}); }
BENCHMARK(BM_StartupBareWithText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace mnemora

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
