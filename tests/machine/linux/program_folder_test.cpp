// The program's folder comes from the running file with its name's bytes, so
// that a portable vault is found beside a program in a folder whose name is not
// UTF-8.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "machine/MachinePlatform.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

constexpr char kReportTo[] = "MNEMORA_TEST_PROGRAM_FOLDER_TO";

// Run as a copy of this test program: writes what ProgramFolder() answers there.
TEST(ProgramFolderTest, IsTheRunningFilesFolderByteForByte) {
  if (const char* report = std::getenv(kReportTo)) {
    std::ofstream(report, std::ios::binary) << ProgramFolder().native();
    return;
  }
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("mnemora-prog-\xff\xfe\xe9-" + std::to_string(random()));
  fs::create_directories(folder);
  const fs::path copy = folder / "copy";
  fs::copy_file("/proc/self/exe", copy);
  fs::permissions(copy, fs::perms::owner_all);
  const fs::path report = folder / "report";

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv(kReportTo, report.c_str(), 1);
    ::execl(copy.c_str(), copy.c_str(), "--gtest_filter=ProgramFolderTest.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(report, std::ios::binary);
  const std::string answered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(answered, folder.native());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace mnemora
