// mnemora-tool verify and rekey over a vault of 1,000 real entries, each as a
// whole process, as a user runs them after a firmware update.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Sealer.h"
#include "picture/PasswordRaster.h"
#include "tests/support/FakeSurface.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

// Passed to posix_spawn so the tool inherits this process's environment.
extern char** environ;

namespace mnemora {
namespace {
namespace fs = std::filesystem;

constexpr int kEntries = 1000;
constexpr char kKeyA[] = "1d643a2085ed365b60e2250cc3acb0e3c0bbc648dd6841e6267861084dfbc47b";
constexpr char kKeyB[] = "1bad6b8cf97131fceab8543e81f7757195fbb1d36b376ee994ad1cf17699c464";

// A temporary folder holding two key files and a vault sealed under the first key. underA records
// which key the vault is sealed under now, because rekey switches it on every iteration.
struct Fixture {
  fs::path dir;
  fs::path vault;
  fs::path keyA;
  fs::path keyB;
  bool underA = true;  // which key the vault is sealed under now

  Fixture() {
    // A random suffix keeps runs that happen at the same time from sharing a folder.
    dir = fs::temp_directory_path() / ("mnemora-bench-recovery-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    vault = dir / "data.mn";
    keyA = dir / "a.key";
    keyB = dir / "b.key";
    std::ofstream(keyA) << kKeyA << '\n';
    std::ofstream(keyB) << kKeyB << '\n';
    testing::FakeSurface surface;
    Sealer sealer(kKeyA);
    Vault content;
    for (int i = 1; i <= kEntries; ++i) {
      // Each entry gets its own password, "Pass1" to "Pass1000", drawn on the fake surface and
      // sealed under key A.
      const std::string raster = SamplePasswordRaster(surface, "Pass" + std::to_string(i));
      content.Entries.push_back({"entry " + std::to_string(i), sealer.Seal(raster)});
    }
    SaveVault(vault, content);
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// One fixture shared by both benchmarks, so a rekey leaves the vault under the other key, and
// verify must follow underA.
Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Runs the tool to its end; false unless it exits 0.
bool Run(const std::vector<std::string>& args) {
  // MNEMORA_TOOL is the tool's path, given at build time; posix_spawn does not search PATH. The
  // argument strings are copied so argv can point to mutable char buffers that live until the
  // child is waited for.
  std::vector<char*> argv;
  std::string tool = MNEMORA_TOOL;
  argv.push_back(tool.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal is not WIFEXITED, so it counts as a failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_VerifyProcess(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) {
    // Uses whichever key the vault is sealed under at this point, so verify still passes after any
    // number of rekeys.
    const fs::path& key = data.underA ? data.keyA : data.keyB;
    if (!Run({"verify", "--key-file", key.string(), "--vault", data.vault.string()})) {
      state.SkipWithError("verify failed");
      return;
    }
  }
}
BENCHMARK(BM_VerifyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RekeyProcess(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) {
    const fs::path& from = data.underA ? data.keyA : data.keyB;
    const fs::path& to = data.underA ? data.keyB : data.keyA;
    if (!Run({"rekey", "--from-key-file", from.string(), "--to-key-file", to.string(), "--vault",
              data.vault.string()})) {
      state.SkipWithError("rekey failed");
      return;
    }
    // Switched only after a successful rekey; each iteration reseals the whole vault from one key
    // to the other.
    data.underA = !data.underA;
  }
}
BENCHMARK(BM_RekeyProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mnemora

BENCHMARK_MAIN();
