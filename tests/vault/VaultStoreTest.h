#pragma once
// The vault store's tests share this fixture: a scratch folder holding data.mn.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "vault/Vault.h"
#include "vault/VaultStore.h"

namespace mnemora {

class VaultStoreTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    file_ = At("data.mn");
  }

  // One Add as a command does it: append an entry under the lock.
  static VaultUpdate Append(const VaultStore& store, const std::string& title, std::string sealed = "sealed") {
    Vault vault;
    return store.Update(vault, [&](Vault& v) {
      v.Entries.push_back({title, sealed});
      return true;
    });
  }
  // The bytes of a good vault holding `titles`.
  static std::string VaultOf(const std::vector<std::string>& titles) {
    Vault vault;
    for (const std::string& title : titles) vault.Entries.push_back({title, std::string(40, 's')});
    return VaultBytes(vault, "test");
  }
  static std::vector<std::string> Titles(const Vault& vault) {
    std::vector<std::string> titles;
    for (std::size_t i = 1; i < vault.Entries.size(); ++i) titles.push_back(vault.Entries[i].Title);
    return titles;
  }

  std::filesystem::path file_;
};

}  // namespace mnemora
