#pragma once
// The one parser of the tool's command lines, used by the dispatcher.

#include <optional>
#include <string>
#include <vector>

#include "tools/Command.h"

namespace mnemora::tool {

struct ArgumentParser {
  // Fills `out` from `args` (what follows the command's name) and answers
  // nothing, or answers what is wrong ("unknown option '--x'", "missing the
  // output file"). Options come as "--name", "--name VALUE" or "--name=VALUE";
  // "--" ends them; "-" alone is an operand (the usual name of standard input).
  static std::optional<std::string> Parse(const Command& command, const std::vector<std::string>& args,
                                          Arguments& out);
  // "[--overwrite] --key-file KEYFILE IN OUT": the options in their order, then
  // the operands; what may be left out in brackets.
  static std::string Usage(const Command& command);
};

}  // namespace mnemora::tool
