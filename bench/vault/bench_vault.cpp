// Load and save of a 10,000-entry vault (about 25 MB) beside a plain read and a
// plain write-and-fsync of the same bytes. Reading is timed on the CPU (the file
// stays cached, and wall time on a shared machine is mostly waiting for a core);
// writing on the wall clock, since most of it is waiting for the disk.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "common/FileIo.h"
#include "common/System.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace {
namespace fs = std::filesystem;

constexpr int kEntries = 10000;
constexpr std::size_t kSealedSize = 2456;

struct Fixture {
  fs::path dir;
  fs::path file;
  mnemora::Vault vault;
  std::string bytes;

  explicit Fixture(int entries) {
    dir = fs::temp_directory_path() / ("mnemora-bench-vault-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    file = dir / "data.mn";
    std::mt19937 rng(6);
    for (int i = 1; i <= entries; ++i) {
      std::string sealed(kSealedSize, '\0');
      for (auto& c : sealed) c = static_cast<char>(rng());
      vault.Entries.push_back({"Entry " + std::to_string(i), std::move(sealed)});
    }
    bytes = mnemora::VaultBytes(vault, file.string());
    mnemora::SaveVault(file, vault);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// One fixture per size, made on first use.
Fixture& Data(int entries = kEntries) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  auto& fixture = fixtures[entries];
  if (!fixture) fixture = std::make_unique<Fixture>(entries);
  return *fixture;
}

void BM_PlainRead(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) {
    std::FILE* f = std::fopen(data.file.string().c_str(), "rb");
    if (!f) {
      state.SkipWithError("cannot open");
      return;
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(data.bytes.size());
    const std::size_t got = std::fread(buffer.get(), 1, data.bytes.size(), f);
    std::fclose(f);
    if (got != data.bytes.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes.size()));
}

void BM_LoadVault(benchmark::State& state) {
  const auto entries = static_cast<int>(state.range(0));
  auto& data = Data(entries);
  for (auto _ : state) {
    const mnemora::Vault vault = mnemora::LoadVault(data.file);
    if (vault.Entries.size() != static_cast<std::size_t>(entries) + 1) state.SkipWithError("wrong entry count");
    benchmark::DoNotOptimize(vault.Entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes.size()));
}

void BM_PlainWriteFsync(benchmark::State& state) {
  auto& data = Data();
  const fs::path target = data.dir / "plain.bin";
  for (auto _ : state) {
    // A new file each time, as every save makes one.
    mnemora::RemoveFile(target);
    const int fd = mnemora::sys::OpenNew(target);
    bool ok = fd >= 0;
    for (std::size_t at = 0; ok && at < data.bytes.size();) {
      const long long n = mnemora::sys::WriteSome(fd, data.bytes.data() + at, data.bytes.size() - at);
      ok = n > 0;
      at += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && mnemora::sys::SyncFile(fd);
    if (fd >= 0) mnemora::sys::CloseFile(fd);
    if (!ok) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes.size()));
}

void BM_SaveVault(benchmark::State& state) {
  auto& data = Data();
  for (auto _ : state) mnemora::SaveVault(data.file, data.vault);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes.size()));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
// A realistic vault of 200 entries (about half a megabyte), and a huge one.
BENCHMARK(BM_LoadVault)->Arg(200)->Arg(kEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveVault)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
