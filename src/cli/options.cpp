/*
 * Splits a verb's arguments into options and operands by looking each option up in the tables the
 * caller gives. ParseOptions walks the arguments and hands those that begin with a dash to a
 * Parser, whose Long and Short find the definition and pass it with its value to Take. The Parser
 * keeps the first error while the walk goes on, and reports back when it consumed the following
 * argument as a value. PrintOptionLines prints the help from the same kind of table.
 */
#include "cli/options.h"

#include <cstring>

#include "cli/quoting.h"

namespace qvd::cli {

namespace {

constexpr std::size_t HelpColumn = 16;  // where a help line starts, after "  "

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

const Option* Find(std::span<const OptionTable> tables, const std::string& name) {
  for (const OptionTable& table : tables)
    for (const Option& option : table)
      if (name == option.Name) return &option;
  return nullptr;
}

// How an option is named in a message: "-o FILE", "--jobs N".
std::string Label(const Option& option) {
  return option.Value ? std::string(option.Name) + " " + option.Value : option.Name;
}

class Parser {
 public:
  Parser(const char* verb, std::span<const OptionTable> tables, ParsedOptions* parsed)
      : Verb(verb), Tables(tables), Parsed(parsed) {}

  // Takes option found with its value (given: the value came with it).
  void Take(const Option& option, const std::string& value) {
    // A flag may be repeated without an error; only an option with a value is held to one use.
    // Definitions are compared by address, so the tables must outlive the parsed options that
    // point into them.
    if (!option.Repeatable && option.Value) {
      for (const GivenOption& given : Parsed->Given)
        if (given.Definition == &option) return Fail("only one " + Label(option) + " may be given");
    }
    Parsed->Given.push_back({&option, value});
  }

  void Fail(const std::string& message) {
    // Parsing goes on after an error, so later messages must not replace the first.
    if (Error.empty()) Error = message;
  }

  void Unknown(const std::string& name) { Fail("unknown option " + Cut(name) + " for " + Verb); }

  // A long option, "--name" or "--name=value"; *next is the argument after
  // it, taken as its value where it needs one (then *used).
  void Long(const std::string& arg, const char* next, bool* used) {
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const Option* option = Find(Tables, name);
    if (!option) return Unknown(name);
    if (!option->Value) {
      if (equals != std::string::npos) return Fail("option " + name + " takes no value");
      return Take(*option, "");
    }
    if (equals != std::string::npos) return Take(*option, arg.substr(equals + 1));
    if (!next) return Fail("option " + name + " needs a value");
    *used = true;
    Take(*option, next);
  }

  // One or more short options, "-x", "-xvalue", "-xy".
  void Short(const std::string& arg, const char* next, bool* used) {
    // Flags run on until an option that takes a value, which gets the rest of the argument: where
    // -z is a flag and -o takes a value, "-zoout" gives -z, then -o with "out".
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const std::string name = std::string("-") + arg[at];
      if (name == "-h") {
        Parsed->Help = true;
        continue;
      }
      const Option* option = Find(Tables, name);
      if (!option) return Unknown(name);
      if (!option->Value) {
        Take(*option, "");
        continue;
      }
      if (at + 1 < arg.size()) return Take(*option, arg.substr(at + 1));
      if (!next) return Fail("option " + name + " needs a value");
      *used = true;
      return Take(*option, next);
    }
  }

  std::string Error;

 private:
  const char* Verb;
  std::span<const OptionTable> Tables;
  ParsedOptions* Parsed;
};

}  // namespace

bool ParseOptions(const char* verb, std::span<const OptionTable> tables, int argc, char** argv,
                  int first, ParsedOptions* parsed, std::string* error) {
  Parser parser(verb, tables, parsed);
  bool operandsOnly = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    bool used = false;
    // A lone "-" is shorter than two characters and so counts as an operand.
    if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
      parsed->Operands.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelp(arg)) {
      parsed->Help = true;
    } else if (arg[1] == '-') {
      parser.Long(arg, next, &used);
    } else {
      parser.Short(arg, next, &used);
    }
    if (used) ++i;
  }
  *error = parser.Error;
  return error->empty();
}

void PrintOptionLines(OptionTable table, std::FILE* out) {
  for (const Option& option : table) {
    const std::string label = Label(option);
    std::fprintf(out, "  %s", label.c_str());
    // The help in its column, or two spaces after a name too long for it.
    const std::size_t width = 2 + label.size();
    // "--jobs N" has 8 characters, so width is 10 and 6 spaces lead to the column; a label of 13
    // gives width 15 and gets the 2 spaces instead.
    std::fprintf(out, "%*s", static_cast<int>(width + 2 <= HelpColumn ? HelpColumn - width : 2),
                 "");
    for (const char* c = option.Help; *c; ++c) {
      std::fputc(*c, out);
      if (*c == '\n' && c[1]) std::fprintf(out, "%*s", static_cast<int>(HelpColumn), "");
    }
    std::fputc('\n', out);
  }
}

}  // namespace qvd::cli
