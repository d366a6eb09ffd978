// mnemora-tool sha256: the digest of standard input, read as UTF-8 text.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "common/System.h"
#include "common/Text.h"
#include "sha256/clsSHA256.h"
#include "tools/Command.h"
#include "tools/Console.h"

namespace mnemora::tool {
namespace {

int RunSha256(const Arguments&) {
  // Makes the standard streams binary before anything is read, so that the digest is taken over
  // the bytes standard input holds.
  sys::BinaryStandardStreams();
  // Reads all of standard input, up to its end, into one string; empty input gives an empty
  // string, which still converts and is digested.
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto text = Utf8ToUtf16(input);
  // An empty result means the input was not valid UTF-8: nothing goes to standard output, and the
  // status is kExitFailed.
  if (!text) {
    std::fputs("mnemora-tool sha256: standard input is not valid UTF-8\n", stderr);
    return kExitFailed;
  }
  // The digest is taken over the UTF-16 text, one byte per code unit, as the registered
  // description states.
  std::printf("%s\n", clsSHA256().SHA256(*text).c_str());
  return kExitOk;
}

// Registers during static initialization, before main runs; the flag is kept only so that the call
// happens.
const bool registered = RegisterCommand(
    {"sha256", "SHA-256 of standard input (UTF-8 text, one byte per UTF-16 code unit)", RunSha256,
     "Prints the SHA-256 digest of standard input as 64 lower-case hexadecimal digits.\n"
     "\n"
     "The input is read as UTF-8 text and digested with one byte per UTF-16 code unit, the rule the machine key "
     "is made with. Input that is not valid UTF-8 is refused.\n"
     "\n"
     "example:\n"
     "  printf 'text' | mnemora-tool sha256"});

}  // namespace
}  // namespace mnemora::tool
