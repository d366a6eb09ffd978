#pragma once
// A window held in memory for the presenter's tests: text boxes, rows and
// buttons as plain values, a FakeSurface for the picture, dialogs recorded and
// answered from queues, and settings in a map.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/KeeperView.h"
#include "tests/support/FakeSurface.h"

namespace mnemora::testing {

struct ViewDialog {
  enum class Kind { Message, Input, Question };
  Kind kind = Kind::Message;
  std::string text;  // message, prompt or question
  std::string title;
  MessageIcon icon = MessageIcon::Warning;
  bool masked = false;
};

class FakeKeeperView final : public KeeperView {
 public:
  std::string title;
  std::string password;
  std::vector<std::string> rows;
  int selected = -1;
  std::map<KeeperCommand, bool> enabled{
      {KeeperCommand::Add, true}, {KeeperCommand::Change, true}, {KeeperCommand::Delete, true}};
  FakeSurface surface;

  std::vector<ViewDialog> dialogs;
  // Input boxes answer these in turn (Cancel, an empty text, once empty); Yes/No
  // boxes answer `yesNo` in turn (No once empty).
  std::deque<std::string> answers;
  std::deque<bool> yesNo;
  // Runs while a dialog is up, as a person would look at the window behind it.
  std::function<void(const ViewDialog&)> onDialog;

  bool closed = false;
  int closedWith = -1;

  // The user picks a row.
  void Choose(int row) { selected = row; }

  int Messages() const {
    int count = 0;
    for (const auto& dialog : dialogs) count += dialog.kind == ViewDialog::Kind::Message ? 1 : 0;
    return count;
  }
  const ViewDialog& Last() const { return dialogs.back(); }

  std::string TitleText() const override { return title; }
  void SetTitleText(const std::string& text) override { title = text; }
  std::string PasswordText() const override { return password; }
  void ClearPasswordText() override { password.clear(); }
  void SetRows(const std::vector<std::string>& titles) override {
    rows = titles;
    selected = -1;
  }
  int SelectedRow() const override { return selected; }
  std::string RowText(int row) const override { return rows.at(static_cast<std::size_t>(row)); }
  void SetCommandEnabled(KeeperCommand command, bool on) override { enabled[command] = on; }
  PictureSurface& Picture() override { return surface; }
  void ShowMessage(const std::string& text, const std::string& boxTitle, MessageIcon icon) override {
    Record({ViewDialog::Kind::Message, text, boxTitle, icon, false});
  }
  std::string AskText(const std::string& prompt, const std::string& boxTitle, bool masked) override {
    Record({ViewDialog::Kind::Input, prompt, boxTitle, MessageIcon::Warning, masked});
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool AskYesNo(const std::string& text, const std::string& boxTitle) override {
    Record({ViewDialog::Kind::Question, text, boxTitle, MessageIcon::Warning, false});
    if (yesNo.empty()) return false;
    const bool answer = yesNo.front();
    yesNo.pop_front();
    return answer;
  }
  void Close(int exitCode) override {
    closed = true;
    closedWith = exitCode;
  }

 private:
  void Record(ViewDialog dialog) {
    dialogs.push_back(std::move(dialog));
    if (onDialog) onDialog(dialogs.back());
  }
};

// The per-user settings store in a map; `saves` false makes every save fail.
class MemorySettings final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;
  bool saves = true;

  std::string Get(const std::string& application, const std::string& section, const std::string& key) override {
    const auto found = values.find(application + "/" + section + "/" + key);
    return found == values.end() ? std::string() : found->second;
  }
  bool Save(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value) override {
    if (!saves) return false;
    values[application + "/" + section + "/" + key] = value;
    return true;
  }
};

}  // namespace mnemora::testing
