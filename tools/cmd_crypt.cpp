// mnemora-tool encrypt / decrypt: a whole file through the cipher's frame.
//
// The key comes only from a file: a key on the command line would be readable by
// every user of the machine in the process list.

#include <optional>
#include <string>

#include "blowfish/clsBlowfish.h"
#include "common/Error.h"
#include "common/FileIo.h"
#include "common/Secrets.h"
#include "core/Recovery.h"
#include "tools/Command.h"
#include "tools/FileCommand.h"
#include "tools/Messages.h"

namespace mnemora::tool {
namespace {

// Any name other than "encrypt" decrypts. The key is read before anything else, so an unusable key
// file fails before the input is checked.
int RunCrypt(const std::string& name, const Arguments& args) {
  const bool overwrite = args.Has("--overwrite");
  const std::string in = args.Operands()[0], out = args.Operands()[1];
  // An unusable key file reaches the dispatcher as an error (exit status 1).
  std::string key = ReadKeyFile(*args.Value("--key-file"), "mnemora-tool " + name);

  // The failure is copied out of the block, so the FileCommand, with its progress bar and sweep,
  // is destroyed before the message is printed. The bar's closing newline therefore comes first.
  std::optional<Error> failure;
  {
    FileCommand command(in, out, "mnemora-tool " + name);
    clsBlowfish cipher;
    // The cipher passes the percentage by reference; it is forwarded unchanged to the bar.
    cipher.SetProgressHandler([&command](std::int32_t& percent) { command.Progress(percent); });
    const bool ok = name == "encrypt" ? cipher.EncryptFile(in, out, overwrite, key)
                                      : cipher.DecryptFile(in, out, overwrite, key);
    // The key is wiped as soon as the cipher returns, whether or not it succeeded.
    Wipe(key);
    if (!ok) {
      // When the cipher records no file error, a generic component error carrying the command's
      // name stands in.
      failure = cipher.LastFileError() ? *cipher.LastFileError() : Error(kErrComponent, name, "the operation failed");
    }
  }
  if (failure) {
    std::string text = failure->Description();
    // The hint is added only when --overwrite was not given, since with it the refusal means OUT
    // is not a regular file.
    if (failure->Number() == kErrFileAlreadyExists && !overwrite) text += " (--overwrite replaces a regular file)";
    return ReportFailure(name, text);
  }
  return kExitOk;
}

// Shared by encrypt and decrypt, so the help for both is the same.
const std::vector<Option> kCryptOptions = {
    {"--overwrite", "", "Replace an existing OUT that is a regular file; anything else at OUT's path (a link, a "
                        "folder, a FIFO, a device) is refused with or without it."},
    {"--key-file", "KEYFILE",
     "The file that holds the key: its bytes, less one trailing line end (LF or CR LF). Also --key-file=KEYFILE. "
     "An empty key, a key file larger than 4096 bytes and anything but a regular file are refused. There is no "
     "option that takes the key itself: a command line is visible to every user of the machine.",
     true},
};
// Two operands: OperandS()[0] is IN and [1] is OUT in RunCrypt.
const std::vector<Operand> kCryptOperands = {{"IN", "the input file"}, {"OUT", "the output file"}};

// Registration happens while this constant is initialized, before main runs; the stored bool is
// not read here.
const bool registeredEncrypt = RegisterCommand(
    {"encrypt", "encrypt the file IN into OUT under the key in KEYFILE",
     [](const Arguments& args) { return RunCrypt("encrypt", args); },
     "Encrypts the file IN into a cipher frame in OUT under the key held in KEYFILE. IN must be a regular file "
     "(a FIFO, a device or a folder is refused at once).\n"
     "\n"
     "OUT is written beside its place, synced to disk and renamed into it, readable and writable by its owner "
     "alone from its first byte; a failure or a stop (Ctrl-C, SIGTERM, SIGHUP) leaves no half-written file, and "
     "a temporary file a killed run left beside OUT is removed by the next. OUT may name IN itself (with "
     "--overwrite).",
     kCryptOptions, kCryptOperands});
// Same shape as encrypt; only the name passed to RunCrypt, which picks DecryptFile, differs.
const bool registeredDecrypt = RegisterCommand(
    {"decrypt", "decrypt the file IN into OUT under the key in KEYFILE",
     [](const Arguments& args) { return RunCrypt("decrypt", args); },
     "Decrypts the cipher frame in the file IN into OUT under the key held in KEYFILE. IN must be a regular "
     "file.\n"
     "\n"
     "A wrong key is not detected: the output is then garbage of full length. OUT is written beside its place, "
     "synced to disk and renamed into it, readable and writable by its owner alone from its first byte; a "
     "failure or a stop leaves no half-written file, and a temporary file a killed run left beside OUT is "
     "removed by the next. OUT may name IN itself (with --overwrite).",
     kCryptOptions, kCryptOperands});

}  // namespace
}  // namespace mnemora::tool
