#pragma once
// The per-user settings store on Windows: the current user's registry hive.
// Application A, section S and key K are the string value K of
// HKEY_CURRENT_USER\Software\A\S (the marker: Software\Mnemora\Pass, "Value").

#include "core/KeeperView.h"

namespace mnemora::win {

class RegistrySettings : public SettingsStore {
 public:
  std::string Get(const std::string& application, const std::string& section, const std::string& key) override;
  bool Save(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) override;
};

}  // namespace mnemora::win
