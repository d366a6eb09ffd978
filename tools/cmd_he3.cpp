// mnemora-tool he3-encode / he3-decode: a whole file to or from an HE3 block.

#include <string>
#include <vector>

#include "huffman/clsHuffman.h"
#include "tools/Command.h"
#include "tools/ProgressBar.h"

namespace mnemora::tool {
namespace {

int RunHe3(const std::string& name, bool encode, const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError(name);
  const std::filesystem::path source(args[0]);
  const std::filesystem::path dest(args[1]);
  // The codec's errors reach the dispatcher, which reports them with exit status 1.
  ProgressBar bar;
  clsHuffman codec;
  codec.SetProgressHandler([&bar](std::int16_t& percent) { bar.Show(percent); });
  if (encode) {
    codec.EncodeFile(source, dest);
  } else {
    codec.DecodeFile(source, dest);
  }
  return kExitOk;
}

const bool registeredEncode = RegisterCommand(
    {"he3-encode", "SRC DST", "compress the file SRC into the HE3 block DST",
     [](const std::vector<std::string>& args) { return RunHe3("he3-encode", true, args); }});
const bool registeredDecode = RegisterCommand(
    {"he3-decode", "SRC DST", "expand the HE3 block in the file SRC into DST",
     [](const std::vector<std::string>& args) { return RunHe3("he3-decode", false, args); }});

}  // namespace
}  // namespace mnemora::tool
