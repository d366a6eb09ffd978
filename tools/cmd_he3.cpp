// mnemora-tool he3-encode / he3-decode: a whole file to or from an HE3 block.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/Error.h"
#include "common/FileStreams.h"
#include "huffman/clsHuffman.h"
#include "tools/Command.h"
#include "tools/Messages.h"
#include "tools/ProgressBar.h"

namespace mnemora::tool {
namespace {

namespace fs = std::filesystem;

struct He3Args {
  bool overwrite = false;
  fs::path source, dest;
};

std::optional<He3Args> Parse(const std::vector<std::string>& args) {
  He3Args parsed;
  bool optionsDone = false;
  std::vector<std::string> positional;
  for (const std::string& a : args) {
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--overwrite") {
      parsed.overwrite = true;
    } else {
      return std::nullopt;
    }
  }
  if (positional.size() != 2) return std::nullopt;
  parsed.source = positional[0];
  parsed.dest = positional[1];
  return parsed;
}

// Why the codec found no source: its own message is fixed, the system's reason
// is asked for here.
std::string MissingSource(const fs::path& source) {
  std::error_code ec;
  const fs::file_status status = fs::status(source, ec);
  if (ec) return CannotText("Cannot read", source, ec.message());
  if (status.type() == fs::file_type::directory) return CannotText("Cannot read", source, EISDIR);
  return CannotText("Cannot read", source, "not a regular file");
}

int RunHe3(const std::string& name, bool encode, const std::vector<std::string>& args) {
  const auto parsed = Parse(args);
  if (!parsed) return UsageError(name);
  ProgressBar bar;
  clsHuffman codec;
  codec.SetProgressHandler([&bar](std::int16_t& percent) { bar.Show(percent); });
  try {
    if (encode) {
      codec.EncodeFile(parsed->source, parsed->dest, parsed->overwrite);
    } else {
      codec.DecodeFile(parsed->source, parsed->dest, parsed->overwrite);
    }
  } catch (const Error& e) {
    if (e.Number() == kErrHe3NoSource) {
      return ReportFailure(name, MissingSource(parsed->source));
    }
    if (e.Number() == kErrFileAlreadyExists && !parsed->overwrite) {
      return ReportFailure(name, e.Description() + " (--overwrite replaces a regular file)");
    }
    // The codec's own errors say what is wrong with the data; file errors name
    // their file already.
    const bool aboutTheData = e.Number() == kErrComponent || e.Number() == kErrSubscriptOutOfRange ||
                              e.Number() == kErrOverflow || e.Number() == kErrOutOfMemory;
    if (aboutTheData) {
      return ReportFailure(name, CannotText(encode ? "Cannot encode" : "Cannot decode", parsed->source,
                                            e.Description()));
    }
    return ReportFailure(name, e.Description());
  }
  return kExitOk;
}

const std::vector<OptionHelp> kHe3Options = {
    {"--overwrite", "Replace an existing DST that is a regular file; anything else at DST's path (a link, a "
                    "folder, a FIFO, a device) is refused with or without it."},
};

const bool registeredEncode = RegisterCommand(
    {"he3-encode", "[--overwrite] SRC DST", "compress the file SRC into the HE3 block DST",
     [](const std::vector<std::string>& args) { return RunHe3("he3-encode", true, args); },
     "Compresses the file SRC into an HE3 block in DST.\n"
     "\n"
     "An existing DST is refused unless --overwrite is given. DST is written beside its place and renamed into "
     "it, readable and writable by its owner alone; a failure leaves no half-written file.",
     kHe3Options});
const bool registeredDecode = RegisterCommand(
    {"he3-decode", "[--overwrite] SRC DST", "expand the HE3 block in the file SRC into DST",
     [](const std::vector<std::string>& args) { return RunHe3("he3-decode", false, args); },
     "Expands the HE3 block in the file SRC into DST. A damaged block is refused with an error and "
     "nothing is written.\n"
     "\n"
     "An existing DST is refused unless --overwrite is given. DST is written beside its place and renamed into "
     "it, readable and writable by its owner alone; a failure leaves no half-written file.",
     kHe3Options});

}  // namespace
}  // namespace mnemora::tool
