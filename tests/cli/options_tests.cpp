// The option tables of 62811cli: GNU forms parsed from a table, and every
// verb's synopsis naming the options its table holds; and how messages
// repeat what was given.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/quoting.h"
#include "cli/verbs.h"

namespace qvd::cli {
namespace {

constexpr Option Table[] = {
    {"-o", "FILE", "output"},
    {"--jobs", "N", "jobs"},
    {"--json", nullptr, "json"},
    {"-z", nullptr, "nul"},
    {"-s", "KEY=VALUE", "setting", true},
};

struct Case {
  std::vector<const char*> Args;  // after the verb
  const char* Want;  // the options as "NAME=VALUE;" in order, then "|" and the operands
                     // as "OPERAND;", or the error
};

std::string Parse(const std::vector<const char*>& given) {
  std::vector<char*> argv = {const_cast<char*>("62811cli"), const_cast<char*>("verb")};
  for (const char* arg : given) argv.push_back(const_cast<char*>(arg));
  const OptionTable tables[] = {Table};
  ParsedOptions parsed;
  std::string error;
  if (!ParseOptions("verb", tables, static_cast<int>(argv.size()), argv.data(), 2, &parsed, &error))
    return error;
  std::string text;
  for (const GivenOption& given : parsed.Given)
    text += std::string(given.Definition->Name) + "=" + given.Value + ";";
  text += "|";
  for (const std::string& operand : parsed.Operands) text += operand + ";";
  return parsed.Help ? text + "help" : text;
}

TEST(Options, GnuForms) {
  const Case cases[] = {
      {{"--jobs=4", "a"}, "--jobs=4;|a;"},
      {{"--jobs", "4"}, "--jobs=4;|"},
      {{"--jobs="}, "--jobs=;|"},
      {{"-oFILE"}, "-o=FILE;|"},
      {{"-o", "--json"}, "-o=--json;|"},  // a required value, whatever it looks like
      {{"-o", "-"}, "-o=-;|"},
      {{"-o-"}, "-o=-;|"},
      {{"-spanel_width=640", "-s", "-3=1"}, "-s=panel_width=640;-s=-3=1;|"},
      {{"-zoout", "x"}, "-z=;-o=out;|x;"},
      {{"a", "--json", "b", "-"}, "--json=;|a;b;-;"},
      {{"--", "--json", "-o"}, "|--json;-o;"},
      {{"--json", "--help"}, "--json=;|help"},
      {{"-o", "--help"}, "-o=--help;|"},
      {{"--jobs"}, "option --jobs needs a value"},
      {{"-o"}, "option -o needs a value"},
      {{"--json=1"}, "option --json takes no value"},
      {{"--foo"}, "unknown option --foo for verb"},
      {{"--foo=1"}, "unknown option --foo for verb"},
      {{"-x"}, "unknown option -x for verb"},
      {{"-zx"}, "unknown option -x for verb"},
      {{"--js"}, "unknown option --js for verb"},
      {{"-o", "a", "-ob"}, "only one -o FILE may be given"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.Args), c.Want) << c.Args[0];
}

// The option lines: the help in column 17, two spaces after a longer name,
// the further lines of the help in column 17 too.
TEST(Options, OptionLines) {
  constexpr Option lines[] = {
      {"-o", "FILE", "one\ntwo"},
      {"--preserve-addresses", nullptr, "keep"},
      {"-s", "KEY=VALUE", "set"},
  };
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  PrintOptionLines(lines, out);
  std::rewind(out);
  char text[512] = {};
  text[std::fread(text, 1, sizeof text - 1, out)] = '\0';
  std::fclose(out);
  EXPECT_STREQ(text,
               "  -o FILE       one\n"
               "                two\n"
               "  --preserve-addresses  keep\n"
               "  -s KEY=VALUE  set\n");
}

// Each verb's synopsis names the options of its table, and no other (an
// edit's option stands for itself in EDITS).
TEST(Options, SynopsisMatchesTheTable) {
  const std::regex option("(^|[[ |])(--?[a-z][a-z-]*)");
  for (std::size_t i = 0; i < VerbCount; ++i) {
    const Verb& verb = Verbs[i];
    std::set<std::string> table, synopsis;
    for (const Option& o : verb.Options) table.insert(o.Name);
    if (verb.TakesEdits) table.insert("-i");
    const std::string usage = verb.Usage;
    const std::string firstLines = usage.substr(0, usage.rfind("\n "));
    for (std::sregex_iterator it(firstLines.begin(), firstLines.end(), option), end; it != end;
         ++it)
      synopsis.insert((*it)[2]);
    EXPECT_EQ(synopsis, table) << verb.Name;
  }
}

// A given text in a message: whole up to 80 bytes, else cut where a UTF-8
// character begins, with "..." after it.
TEST(Quoting, CutsAtACharacter) {
  const std::string x79(79, 'x'), x80(80, 'x');
  struct Case {
    std::string Given, Want;
  } const cases[] = {
      {"", ""},
      {x80, x80},
      {x80 + "y", x80 + "..."},
      {x79 + "\xC3\xA9", x79 + "..."},  // the 80th byte begins a character
      {x79 + "\xE2\x82\xAC" + "z", x79 + "..."},
      {std::string(78, 'x') + "\xC3\xA9" + "zz", std::string(78, 'x') + "\xC3\xA9..."},
      {std::string(1000000, 'x'), x80 + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.Given), c.Want) << c.Given.size();
  EXPECT_EQ(Quoted(x80 + "y"), "\"" + x80 + "...\"");
}

// File names on a line: C escapes where git puts them, well-formed UTF-8
// kept; in double quotes only where something was escaped.
TEST(Quoting, FileNamesOnALine) {
  struct Case {
    const char* Name;
    const char* Escaped;
    bool Utf8;
  } const cases[] = {
      {"images/a.elf", "images/a.elf", true},
      {"plain \xC3\xA9.elf", "plain \xC3\xA9.elf", true},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd", true},
      {"q\"b\\s", "q\\\"b\\\\s", true},
      {"\x01\x1F\x7F", "\\001\\037\\177", true},
      {"\xFF.elf", "\\377.elf", false},
      {"\xC0\x80", "\\300\\200", false},                    // too long a form of NUL
      {"\xED\xA0\x80", "\\355\\240\\200", false},           // a surrogate
      {"\xE2\x82", "\\342\\202", false},                    // cut short
      {"\xF4\x90\x80\x80", "\\364\\220\\200\\200", false},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CEscaped(c.Name), c.Escaped) << c.Name;
    EXPECT_EQ(IsUtf8(c.Name), c.Utf8) << c.Name;
    const std::string name = c.Name, escaped = c.Escaped;
    EXPECT_EQ(LineName(name), escaped == name ? name : "\"" + escaped + "\"") << c.Name;
  }
  // Backslashes alone (a Windows path) leave a name unquoted.
  EXPECT_EQ(LineName("C:\\images\\a.elf"), "C:\\images\\a.elf");
  EXPECT_EQ(LineName("C:\\new\nline"), "\"C:\\\\new\\nline\"");
}

}  // namespace
}  // namespace qvd::cli
