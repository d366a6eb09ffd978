// The vault store on Windows: where the vault lives, and files private to their
// user whatever access list the folder hands down.

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {
namespace {
namespace fs = std::filesystem;

// Adds nothing to ScratchFolderTest; the name groups these tests.
class VaultStoreWindowsTest : public ScratchFolderTest {};

// Sets an environment variable for the test's life.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    // When the variable is unset, old_ stays empty, and restoring it with an empty value removes
    // the variable.
    if (const wchar_t* old = _wgetenv(name)) old_ = old;
    _wputenv_s(name, value.c_str());
  }
  ~ScopedVariable() { _wputenv_s(name_, old_.c_str()); }

 private:
  // Kept as a pointer, so the name must outlive the object; string literals do.
  const wchar_t* name_;
  std::wstring old_;
};

std::vector<char> CurrentUserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  // This first call only reports the size the TOKEN_USER data needs.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> info(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, info.data(), size, &size));
  CloseHandle(token);
  // The TOKEN_USER's Sid points into this same buffer, so the vector must stay alive while that
  // Sid is used.
  return info;
}

// Wine keeps no access lists on files: it makes one up from the Unix mode.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The file's own access list lets in this user alone and takes nothing from its folder.
void ExpectPrivate(const fs::path& file) {
  SCOPED_TRACE(file.string());
  ASSERT_TRUE(fs::exists(file));
  // When UnderWine reports true, the access list is made from the Unix mode, so there is nothing
  // of the file's own to check.
  if (UnderWine()) return;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                  nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  // Protected: the list takes no entries inherited from the folder.
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  const std::vector<char> user = CurrentUserSid();
  // An allowed entry's SID begins at its SidStart field.
  EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart),
                       reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid));
  // acl points inside the descriptor, so this one call frees both.
  LocalFree(descriptor);
}

TEST_F(VaultStoreWindowsTest, EveryFileOfTheStoreIsPrivateToItsUser) {
  const fs::path file = At("data.mn");
  Write(file, std::string("MN\0\1\0\0\0\0\0\0\0", 11));  // cut short: a damaged copy is kept
  const VaultStore store(file);
  Vault vault;
  const auto append = [&](const std::string& title) {
    return store.Update(vault, [&](Vault& v) {
      v.Entries.push_back({title, "sealed"});
      return true;
    });
  };
  const VaultUpdate first = append("Mail");
  append("Bank");
  ASSERT_FALSE(first.damagedCopy.empty());
  // Each file is checked, the damaged copy included.
  for (const fs::path& path : {file, store.BackupFile(), store.LockFile(), first.damagedCopy}) ExpectPrivate(path);
}

TEST_F(VaultStoreWindowsTest, TheVaultIsInLocalAppDataUnlessOneIsBesideTheProgram) {
  const ScopedVariable local(L"LOCALAPPDATA", At("local").wstring());
  const fs::path program = At("program");
  fs::create_directories(program);
  // LOCALAPPDATA points into the scratch folder, so the store's folder is made there.
  EXPECT_EQ(PerUserDataFolder(), At("local") / "Mnemora");
  EXPECT_EQ(ChooseVaultFile(program), At("local") / "Mnemora" / "data.mn");
  EXPECT_TRUE(fs::is_directory(At("local") / "Mnemora"));
  // The folder itself is private as well, not only its files.
  ExpectPrivate(At("local") / "Mnemora");
  Write(program / "data.mn", "");  // portable use: a vault beside the program
  EXPECT_EQ(ChooseVaultFile(program), program / "data.mn");
}

TEST_F(VaultStoreWindowsTest, LinksAtTheStoresNamesAreRefusedAndNothingIsCreatedThroughThem) {
  const fs::path file = At("data.mn");
  const VaultStore store(file);
  Vault vault;
  const auto append = [&] {
    store.Update(vault, [](Vault& v) {
      v.Entries.push_back({"Mail", "sealed"});
      return true;
    });
  };
  append();
  const std::string before = Read(file);
  for (const char* name : {"data.mn.lock", "data.mn.bak"}) {
    SCOPED_TRACE(name);
    fs::remove(At(name));
    // Wine answers success and makes nothing, so the folder is asked too.
    WIN32_FIND_DATAW entry{};
    const bool made = CreateSymbolicLinkW(At(name).c_str(), At("nowhere").c_str(), 0x2 /* unprivileged */);
    // Whether the link exists is checked by looking it up by name.
    const HANDLE found = FindFirstFileW(At(name).c_str(), &entry);
    if (!made || found == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no symbolic links can be made here";
    FindClose(found);
    try {
      append();
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_NE(e.Description().find(At(name).string() + "' is a symbolic link"), std::string::npos)
          << e.Description();
    }
    EXPECT_EQ(Read(file), before);
    // No file was created at the dangling link's target.
    EXPECT_FALSE(fs::exists(At("nowhere")));
    fs::remove(At(name));
  }
}

}  // namespace
}  // namespace mnemora
