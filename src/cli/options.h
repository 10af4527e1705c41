// The options of 62811cli's verbs, parsed GNU-style from one table per verb:
// "--name=value" or "--name value", "-xvalue" or "-x value", flags of one
// letter run together ("-zq"), "--" ending the options. A required value is
// the next argument whatever it looks like. The same table prints the
// verb's option lines (PrintOptionLines), which the bash completion and the
// manual page's check read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace qvd::cli {

// One option of a verb.
struct Option {
  const char* Name;         // as typed: "-o" (a dash and one letter) or "--jobs"
  const char* Value;        // the value's name in the help ("N", "FILE"; "lf|crlf" for
                            // the values themselves), nullptr for a flag
  const char* Help;         // its help, lines separated by '\n'
  bool Repeatable = false;  // may be given more than once (each kept, in order)
};

using OptionTable = std::span<const Option>;

// An option as given, in command-line order.
struct GivenOption {
  const Option* Definition;
  std::string Value;  // "" for a flag
};

// What ParseOptions made of the arguments.
struct ParsedOptions {
  std::vector<GivenOption> Given;  // the options, in order
  std::vector<std::string> Operands;
  bool Help = false;  // -h or --help stood where an option may
};

// Parses argv[first..] for verb against the tables (the first one found
// that names an option decides). False with the first error in *error
// ("unknown option --foo for export", "option --jobs needs a value",
// "option --json takes no value", "only one -o FILE may be given"); the
// rest is still parsed so that a later --help is seen.
bool ParseOptions(const char* verb, std::span<const OptionTable> tables, int argc, char** argv,
                  int first, ParsedOptions* parsed, std::string* error);

// The option lines of table: "  NAME VALUE  help", the help starting in
// column 17 (after two spaces where the name is longer), its further lines
// there too.
void PrintOptionLines(OptionTable table, std::FILE* out);

}  // namespace qvd::cli
