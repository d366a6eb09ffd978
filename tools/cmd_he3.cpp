// mnemora-tool he3-encode / he3-decode: a whole file to or from an HE3 block.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/Error.h"
#include "common/FileIo.h"
#include "huffman/clsHuffman.h"
#include "tools/Command.h"
#include "tools/FileCommand.h"
#include "tools/Messages.h"

namespace mnemora::tool {
namespace {

namespace fs = std::filesystem;

// Why there is no source to read, with the system's reason.
std::string MissingSource(const fs::path& source) {
  // The error_code overload of fs::status does not throw. A failure there gives the system's own
  // message as the reason.
  std::error_code ec;
  const fs::file_status status = fs::status(source, ec);
  if (ec) return CannotText("Cannot read", source, ec.message());
  // A folder is given EISDIR's system text. Any other existing type, such as a FIFO, is called
  // "not a regular file".
  if (status.type() == fs::file_type::directory) return CannotText("Cannot read", source, EISDIR);
  return CannotText("Cannot read", source, "not a regular file");
}

// The codec reports failures by throwing Error, where the cipher returns false. All its failures
// are therefore handled in one catch.
int RunHe3(const std::string& name, bool encode, const Arguments& args) {
  const bool overwrite = args.Has("--overwrite");
  const fs::path source = args.Operands()[0], dest = args.Operands()[1];
  try {
    // Built inside the try, so its refusal of a folder, FIFO or device is caught below. Leaving
    // the try destroys it before the handler runs, so its progress bar ends its line before any
    // message.
    FileCommand command(source, dest, "mnemora-tool " + name);
    // Said here, in the tool's words, rather than read back from the codec's error.
    if (!PathExists(source)) return ReportFailure(name, MissingSource(source));
    clsHuffman codec;
    // The codec's percentage is a 16-bit value, widened for the bar.
    codec.SetProgressHandler([&command](std::int16_t& percent) { command.Progress(percent); });
    if (encode) {
      codec.EncodeFile(source, dest, overwrite);
    } else {
      codec.DecodeFile(source, dest, overwrite);
    }
  } catch (const Error& e) {
    // The hint is added only when --overwrite was absent; with it, a refusal means DST is not a
    // regular file.
    if (e.Number() == kErrFileAlreadyExists && !overwrite) {
      return ReportFailure(name, e.Description() + " (--overwrite replaces a regular file)");
    }
    // The codec's own errors say what is wrong with the data; file errors name
    // their file already.
    const bool aboutTheData = e.Number() == kErrComponent || e.Number() == kErrSubscriptOutOfRange ||
                              e.Number() == kErrOverflow || e.Number() == kErrOutOfMemory;
    if (aboutTheData) {
      return ReportFailure(name, CannotText(encode ? "Cannot encode" : "Cannot decode", source,
                                            e.Description()));
    }
    // File errors already name their path, so they are printed as they are.
    return ReportFailure(name, e.Description());
  }
  return kExitOk;
}

// SRC is Operands()[0] and DST Operands()[1] in RunHe3.
const std::vector<Operand> kHe3Operands = {{"SRC", "the source file"}, {"DST", "the destination file"}};
// Unlike the crypt commands, no key option: the codec takes only the two paths and the overwrite
// flag.
const std::vector<Option> kHe3Options = {
    {"--overwrite", "", "Replace an existing DST that is a regular file; anything else at DST's path (a link, a "
                    "folder, a FIFO, a device) is refused with or without it."},
};

// Registered while the constant is initialized, before main runs; the encode flag true selects
// EncodeFile.
const bool registeredEncode = RegisterCommand(
    {"he3-encode", "compress the file SRC into the HE3 block DST",
     [](const Arguments& args) { return RunHe3("he3-encode", true, args); },
     "Compresses the file SRC into an HE3 block in DST.\n"
     "\n"
     "An existing DST is refused unless --overwrite is given. DST is written beside its place, synced to disk "
     "and renamed into it, readable and writable by its owner alone; a failure or a stop (Ctrl-C, SIGTERM, "
     "SIGHUP) leaves no half-written file, and a temporary file a killed run left beside DST is removed by the "
     "next. SRC must be a regular file.",
     kHe3Options, kHe3Operands});
// Same as he3-encode except for the name and the flag false, which selects DecodeFile.
const bool registeredDecode = RegisterCommand(
    {"he3-decode", "expand the HE3 block in the file SRC into DST",
     [](const Arguments& args) { return RunHe3("he3-decode", false, args); },
     "Expands the HE3 block in the file SRC into DST. A damaged block is refused with an error and "
     "nothing is written.\n"
     "\n"
     "An existing DST is refused unless --overwrite is given. DST is written beside its place, synced to disk "
     "and renamed into it, readable and writable by its owner alone; a failure or a stop (Ctrl-C, SIGTERM, "
     "SIGHUP) leaves no half-written file, and a temporary file a killed run left beside DST is removed by the "
     "next. SRC must be a regular file.",
     kHe3Options, kHe3Operands});

}  // namespace
}  // namespace mnemora::tool
