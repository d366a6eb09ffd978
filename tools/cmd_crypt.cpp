// mnemora-tool encrypt / decrypt: a whole file through the cipher's frame.
//
// The key comes only from a file: a key on the command line would be readable by
// every user of the machine in the process list.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/FileIo.h"
#include "common/FileStreams.h"
#include "tools/Command.h"
#include "tools/Messages.h"
#include "tools/ProgressBar.h"

namespace mnemora::tool {
namespace {

struct CryptArgs {
  bool overwrite = false;
  std::string keyFile;
  std::string in, out;
};

std::optional<CryptArgs> Parse(const std::vector<std::string>& args) {
  CryptArgs parsed;
  bool haveKey = false, optionsDone = false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--overwrite") {
      parsed.overwrite = true;
    } else if (a == "--key-file" || a.rfind("--key-file=", 0) == 0) {
      if (haveKey) return std::nullopt;
      if (a == "--key-file") {
        if (++i == args.size()) return std::nullopt;
        parsed.keyFile = args[i];
      } else {
        parsed.keyFile = a.substr(std::string("--key-file=").size());
      }
      if (parsed.keyFile.empty()) return std::nullopt;
      haveKey = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveKey || positional.size() != 2) return std::nullopt;
  parsed.in = positional[0];
  parsed.out = positional[1];
  return parsed;
}

int RunCrypt(const std::string& name, const std::vector<std::string>& args) {
  const auto parsed = Parse(args);
  if (!parsed) return UsageError(name);

  // An unreadable key file reaches the dispatcher as an error (exit status 1).
  std::string key = ReadFileBytes(parsed->keyFile, "mnemora-tool " + name);
  // One line end, as an editor leaves it; a lone trailing CR is part of the key.
  if (key.size() >= 2 && key.compare(key.size() - 2, 2, "\r\n") == 0) {
    key.resize(key.size() - 2);
  } else if (!key.empty() && key.back() == '\n') {
    key.pop_back();
  }
  if (key.empty()) {
    // An empty key would leave the cipher on its unkeyed tables.
    return ReportFailure(name, CannotText("Cannot use", parsed->keyFile, "the key file holds no key"));
  }

  clsBlowfish cipher;
  ProgressBar bar;
  cipher.SetProgressHandler([&bar](std::int32_t& percent) { bar.Show(percent); });
  const bool ok = name == "encrypt" ? cipher.EncryptFile(parsed->in, parsed->out, parsed->overwrite, key)
                                    : cipher.DecryptFile(parsed->in, parsed->out, parsed->overwrite, key);
  if (!ok) {
    const Error* error = cipher.LastFileError();
    std::string text = error ? error->Description() : "the operation failed";
    if (error && error->Number() == kErrFileAlreadyExists && !parsed->overwrite) {
      text += " (--overwrite replaces a regular file)";
    }
    return ReportFailure(name, text);
  }
  return kExitOk;
}

const std::vector<OptionHelp> kCryptOptions = {
    {"--key-file KEYFILE", "The file that holds the key: its bytes, less one trailing line end (LF or CR LF). "
                           "Also --key-file=KEYFILE. An empty key is refused. There is no option that takes the "
                           "key itself: a command line is visible to every user of the machine."},
    {"--overwrite", "Replace an existing OUT that is a regular file; anything else at OUT's path (a link, a "
                    "folder, a FIFO, a device) is refused with or without it."},
};

const bool registeredEncrypt = RegisterCommand(
    {"encrypt", "[--overwrite] --key-file KEYFILE IN OUT", "encrypt the file IN into OUT under the key in KEYFILE",
     [](const std::vector<std::string>& args) { return RunCrypt("encrypt", args); },
     "Encrypts the file IN into a cipher frame in OUT under the key held in KEYFILE.\n"
     "\n"
     "OUT is written beside its place and renamed into it, readable and writable by its owner alone from its "
     "first byte; a failure leaves no half-written file. OUT may name IN itself (with --overwrite).",
     kCryptOptions});
const bool registeredDecrypt = RegisterCommand(
    {"decrypt", "[--overwrite] --key-file KEYFILE IN OUT", "decrypt the file IN into OUT under the key in KEYFILE",
     [](const std::vector<std::string>& args) { return RunCrypt("decrypt", args); },
     "Decrypts the cipher frame in the file IN into OUT under the key held in KEYFILE.\n"
     "\n"
     "A wrong key is not detected: the output is then garbage of full length. OUT is written beside its place "
     "and renamed into it, readable and writable by its owner alone from its first byte; a failure leaves no "
     "half-written file. OUT may name IN itself (with --overwrite).",
     kCryptOptions});

}  // namespace
}  // namespace mnemora::tool
