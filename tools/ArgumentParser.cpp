/*
 * Checks a subcommand's argument list against its declared options and operands, filling an
 * Arguments object and returning the first problem as text, or nothing on success. Parse makes one
 * pass that stores each option as a name/value pair in the order given and each other argument as
 * an operand. Only after that pass does it check required options and operand counts.
 * Arguments::Value looks options up by name for both the parser and the command. Usage builds its
 * line from the same declarations, so it always matches what Parse accepts.
 */
#include "tools/ArgumentParser.h"

#include <algorithm>

#include "tools/Messages.h"

namespace mnemora::tool {

// Linear scan returning the first match. Parse rejects repeats, so each name appears at most once.
std::optional<std::string> Arguments::Value(std::string_view option) const {
  for (const auto& [name, value] : given_) {
    if (name == option) return value;
  }
  return std::nullopt;
}

std::optional<std::string> ArgumentParser::Parse(const Command& command, const std::vector<std::string>& args,
                                                 Arguments& out) {
  // out is reset at the start. On an error it keeps whatever was parsed before the failing
  // argument.
  out = Arguments{};
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Operands are everything after "--", anything shorter than two characters (so a lone "-"),
    // and anything not starting with '-'. A name like "-x" is looked up among the options.
    if (optionsDone || arg.size() < 2 || arg[0] != '-') {
      out.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    // With no '=', eq is npos and substr takes the whole argument as the name.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const auto option = std::find_if(command.options.begin(), command.options.end(),
                                     [&](const Option& o) { return o.name == name; });
    if (option == command.options.end()) return "unknown option " + Quoted(name);
    if (out.Value(name)) return "option '" + name + "' is given twice";
    std::string value;
    // A flag rejects any "=", even "--flag=" with nothing after it.
    if (option->value.empty()) {
      if (eq != std::string::npos) return "option '" + name + "' takes no value";
    } else {
      // Without '=', the next argument is taken as the value even if it starts with '-'. For
      // example, "--key-file --overwrite" gives "--overwrite" as the value. An empty value, or a
      // missing one at the end, is an error.
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (value.empty()) return "missing the value of '" + name + "' (" + option->value + ")";
    }
    out.given_.emplace_back(name, std::move(value));
  }
  // Required options are checked only after all arguments are read, so their position does not
  // matter.
  for (const Option& option : command.options) {
    if (option.required && !out.Value(option.name)) return "missing " + option.name + " " + option.value;
  }
  const std::size_t given = out.operands_.size();
  // With 3 operands declared and 4 given, the quoted one is operands_[3], the first extra.
  if (given > command.operands.size()) {
    return "unexpected argument " + Quoted(out.operands_[command.operands.size()]);
  }
  // The check starts at the first unfilled position, so a required operand after an unfilled
  // optional one is still reported missing.
  for (std::size_t k = given; k < command.operands.size(); ++k) {
    if (!command.operands[k].optional) return "missing " + command.operands[k].what;
  }
  return std::nullopt;
}

std::string ArgumentParser::Usage(const Command& command) {
  std::string usage;
  // Parts are joined by single spaces, and a part that may be left out is put in brackets.
  const auto add = [&](const std::string& part, bool optional) {
    if (!usage.empty()) usage += ' ';
    usage += optional ? "[" + part + "]" : part;
  };
  for (const Option& option : command.options) {
    // A flag shows only its name; an option with a value adds the value's placeholder. An option
    // not marked required is bracketed.
    add(option.value.empty() ? option.name : option.name + " " + option.value, !option.required);
  }
  for (const Operand& operand : command.operands) add(operand.name, operand.optional);
  return usage;
}

}  // namespace mnemora::tool
