// The vault's file on POSIX systems: modes and folders as the system keeps them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/Error.h"
#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

class VaultPosixTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = dir_ / "data.mn";
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);  // a test may have taken the right to write it
    ScratchFolderTest::TearDown();
  }
  fs::path file_;
};

TEST_F(VaultPosixTest, UnwritableFolderLeavesTheOldFileWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  Vault vault;
  vault.Entries = {{}, {"A", "a"}};
  SaveVault(file_, vault);
  const std::string old = Read(file_);
  ::chmod(dir_.c_str(), 0500);
  vault.Entries.push_back({"B", "b"});
  EXPECT_THROW(SaveVault(file_, vault), Error);
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Read(file_), old);
}

TEST_F(VaultPosixTest, SaveLeavesTheFilePrivate) {
  Write(file_, VaultBytes(Vault{}, "test"));  // an empty vault
  ::chmod(file_.c_str(), 0640);  // as an earlier build could leave it
  Vault vault = LoadVault(file_);
  vault.Entries.push_back({"A", "a"});
  SaveVault(file_, vault);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace mnemora
