/*
 * Keeps the program's verbs as constant rows and answers from them: which row a name means, how
 * the words after it are parsed, and what its help prints. A caller gets a row from FindVerb,
 * passes it to ParseVerbArguments to fill an Args, and can then call the row's Run with that Args.
 * The option arrays are defined ahead of the rows because each row holds a view of its array, and
 * both parsing and help read that same view. No state changes here between calls; results go out
 * through the caller's pointers or stream.
 */
#include "cli/verbs.h"

#include "cli/streams.h"

#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace qvd::cli {

namespace {

// Each verb's own options, in the order its help lists them.
// clang-format off
constexpr Option JsonOption = {"--json", nullptr, "print one JSON document instead of the lines"};
// An array even for a single option, since a row's Options is a table. The second member names the
// option's value; nullptr there marks a plain switch.
constexpr Option ShowOptions[] = {JsonOption};
constexpr Option GetOptions[] = {JsonOption};
// RunCheck asks for these by the same spelling, "--strict" and "--json", so a rename has to be
// made in both places.
constexpr Option CheckOptions[] = {
    {"--strict", nullptr, "a warning line fails the check (exit 1) as an error line does"},
    JsonOption,
};
// The range and the defaults in these texts are words for the help; an Option carries no limit or
// default that parsing could apply. Changing one means changing the code that reads the value too.
constexpr Option ExportOptions[] = {
    {"--mode", "N", "the WinCE mode number, 0 to 1000 (default 0)"},
    {"--eol", "lf|crlf", "end the lines in LF alone, or in CR LF as the program does\n"
                         "(the default)"},
    {"-o", "FILE", "write FILE (- standard output) instead of the usual name in\n"
                   "the current folder"},
};
// RunTiming takes a missing -o as "-", which is why the text calls the two the same. For write a
// missing -o means something else: save into IMAGE.
constexpr Option TimingOptions[] = {
    {"-o", "FILE", "write FILE whole (- standard output, as without -o)"},
};
// Rules between options are not expressed here: RunWrite itself refuses --json with -o - unless
// --dry-run is given, as both would use standard output. --json is spelled out instead of using
// JsonOption because its help text differs. When --json and --quiet come together, Report prints
// the document.
constexpr Option WriteOptions[] = {
    {"-o", "COPY", "save into COPY (File Save As) instead of IMAGE; - writes the\n"
                   "new image to standard output, nothing saved in place"},
    {"--preserve-addresses", nullptr, "keep the image's display buffer address"},
    {"--dry-run", nullptr, "write nothing; say what the save would change (the bytes\n"
                           "that differ)"},
    {"--quiet", nullptr, "print nothing on standard output but a --json document (the\n"
                         "exit status tells)"},
    {"--json", nullptr, "print one JSON document: the file, where it went, and each\n"
                        "setting and register byte the edits changed, before and after"},
};
// Several names also occur in WriteOptions with other wording. They cannot clash, because a parse
// sees the table of one verb, plus EditOptions where the verb takes edits.
constexpr Option ConfigureOptions[] = {
    {"--preserve-addresses", nullptr, "keep each image's display buffer address"},
    {"--jobs", "N", "N files at a time, 1 to 256 (default: one per processor)"},
    {"--dry-run", nullptr, "write nothing; say per file what would change"},
    JsonOption,
    {"--each", nullptr, "apply only the edits to each image's own configuration,\n"
                        "keeping its other values (no -i SOURCE)"},
    {"--strict", nullptr, "a folder that holds no image fails the run (exit 3)"},
    {"--quiet", nullptr, "print nothing on standard output but a --json document (the\n"
                         "exit status tells)"},
    {"-z", nullptr, "end each line with a NUL byte, the paths as they are (else a\n"
                    "path with a control byte, \" or bytes that are not UTF-8 is\n"
                    "C-quoted in double quotes, as git quotes paths)"},
};
constexpr Option ListOptions[] = {JsonOption};
constexpr Option SaveConfigOptions[] = {
    {"--minimal", nullptr, "only what differs from the starting configuration"},
    {"-o", "FILE", "write FILE (- standard output, as without -o)"},
};
// The diff row does not take edits, so EditOptions is left out of its parse and whatever option
// diff needs has to be listed here. The help text of --format is shared with serve.
constexpr Option DiffOptions[] = {
    JsonOption,
    {"--format", "raw|prc|srec|ihex", FormatOptionHelp},
};
constexpr Option PanelsOptions[] = {
    {"--def", "FILE", "read FILE instead of the installed definition file"},
    JsonOption,
};
constexpr Option ServeOptions[] = {
    {"--port", "N", "listen on port N, 0 to 65535 (default: a free one)"},
    {"--bind", "ADDR", "listen on ADDR (default 127.0.0.1)"},
    {"--allow-remote", nullptr, "allow an ADDR that is not the loopback (the token travels\n"
                                "in clear)"},
    {"--no-browser", nullptr, "do not open the browser"},
    {"--read-only", nullptr, "refuse every save"},
    {"--format", "raw|prc|srec|ihex", FormatOptionHelp},
};
// clang-format on

}  // namespace

// One row per verb, in the order the usage text lists them.
// clang-format off
const Verb Verbs[] = {
    {"show", RunShow, "show  [-i IMAGE] [EDITS] [--json]\n"
     "                                    summary, settings, registers, checks",
     "Prints the panel summary, every setting with its value text and unit, every\n"
     "register with its breakdown, and the check lines: the clocks in MHz (get\n"
     "gives them in Hz), the memory in bytes, hexadecimal values with 0x.\n",
     ShowOptions, true},
    {"get", RunGet, "get   [-i IMAGE] [EDITS] [--json] KEY...\n"
     "                                    value text of each setting (key or id)",
     "Prints the value text of each setting named, one per line, in the order given;\n"
     "the JSON document gives key, id, name, value, text and unit of each.\n",
     GetOptions, true},
    {"check", RunCheck, "check [-i IMAGE] [EDITS] [--strict] [--json]\n"
     "                                    error and warning lines; exit 1 on errors",
     "Prints the error lines, then the warning lines, of the configuration; the exit\n"
     "status is 1 when there is an error line. The JSON document gives the lines and\n"
     "whether the check passed.\n",
     CheckOptions, true},
    {"export", RunExport, "export KIND [-i IMAGE] [EDITS] [--mode N] [--eol lf|crlf] [-o FILE]\n"
     "                                    KIND appcfg, chip, wince, generic, csv or html; -o - to stdout",
     "Writes one export file byte for byte as the program does (CR LF line ends):\n"
     "without -o into the current folder under its usual name.\n",
     ExportOptions, true},
    {"timing", RunTiming, "timing [-i IMAGE] [EDITS] [-o FILE.svg]\n"
     "                                    the timing pictures as one SVG; -o - to stdout",
     "Draws the horizontal and vertical timing of the panel interface (display and\n"
     "non-display periods, the FPLINE and FPFRAME pulses with their start and\n"
     "polarity, in pixel clocks and microseconds, lines and milliseconds) and the\n"
     "map of the display memory (the display buffer, the PivotScan area) with the\n"
     "pixel clock and the frame rate, as one SVG document.\n",
     TimingOptions, true},
    {"write", RunWrite, "write -i IMAGE [EDITS] [-o COPY] [--preserve-addresses] [--dry-run]\n"
     "          [--quiet] [--json]\n"
     "                                    save the edited configuration into IMAGE or into COPY",
     "Opens IMAGE, applies the edits and saves the configuration into IMAGE (File\n"
     "Save) or into COPY (File Save As). An edit refused leaves IMAGE as it was.\n",
     WriteOptions, true},
    {"configure", RunConfigure, "configure [-i SOURCE] [EDITS] [--preserve-addresses] [--jobs N]\n"
     "          [--dry-run] [--json] [--each] [--strict] [--quiet] [-z] PATH...\n"
     "                                    the configuration into every image, in place",
     "Saves the configuration (SOURCE's, or the starting one, with the edits) into\n"
     "each image PATH in place, as Configure Multiple does; a folder gives the files\n"
     "in it (not those of its subfolders; one that holds no configuration data is\n"
     "skipped). One line per file in the order given, OK, Error or Skipped and the\n"
     "path, then a summary; exit 3 when any file failed (each failed file is left\n"
     "as it was). A file named twice is configured once; a folder that holds no image\n"
     "is named on standard error. With -i SOURCE the register\n"
     "address is copied as SOURCE stores it, as Configure Multiple does (diff SOURCE\n"
     "IMAGE may then differ for an image of the other byte order); one that a -c\n"
     "file sets goes into each image in that image's byte order.\n",
     ConfigureOptions, true},
    {"list", RunList, "list  [-i IMAGE] [EDITS] [--json] [KEY...]\n"
     "                                    each setting: key, id, value, unit, entries taken, value names",
     "Lists the settings named (all without KEY): key, id, value (and its text),\n"
     "unit, the entries the pages take for it and the names of its values.\n",
     ListOptions, true},
    {"save-config", RunSaveConfig, "save-config [-i IMAGE] [EDITS] [--minimal] [-o FILE]\n"
     "                                    the configuration as a text configuration",
     "Writes the configuration as text (LF line ends): the first line names the\n"
     "format and its version, then one KEY = VALUE line per setting the pages write,\n"
     "with the value text and unit in a comment, then the reg and field lines that\n"
     "keep what the settings do not determine, applied verbatim after them. Applied\n"
     "with -c FILE to the starting configuration it gives back all 66 bytes of the\n"
     "record. Without -o the text goes to standard output.\n",
     SaveConfigOptions, true},
    {"diff", RunDiff, "diff A B [--json] [--format F]\n"
     "                                    the settings and register bytes that differ",
     "Compares A and B, each an image or a text configuration (told by its first\n"
     "line): one line per setting that differs, KEY: TEXT IN A -> TEXT IN B UNIT,\n"
     "then each register byte and record field that differs. The register address\n"
     "is compared as each image's byte order reads it. Exit status 0 when they are\n"
     "the same, 1 when they differ, 3 when one could not be read. A or B may be -,\n"
     "standard input.\n",
     DiffOptions, false, true},
    {"panels", RunPanels, "panels [--def FILE] [--json]      predefined panels as loaded, with reasons",
     "Lists the predefined panels as the program loads them: DEBUG.DEF, else\n"
     "PANELS.DEF beside the program (where neither is there, the same in the\n"
     "installed data folder, ../share/62811cfg from the program's folder), or FILE\n"
     "(one named DEBUG.DEF keeps its disqualified panels, marked ** with the\n"
     "reason). Standard error names the file read. The JSON document gives each\n"
     "panel's index, name and, when disqualified, the reason.\n",
     PanelsOptions, false},
    {"serve", RunServe, "serve [PATH...] [--port N] [--bind ADDR] [--allow-remote] [--no-browser]\n"
     "          [--read-only] [--format F]\n"
     "                                    a web page on this machine that edits the images",
     "Serves the images PATH (a folder gives the files in it, as configure reads\n"
     "folders; default the current folder) to a browser on this machine: a page and\n"
     "its JSON API under /api/. Listens on 127.0.0.1, prints the address with its\n"
     "token on one line and opens the browser on it (not without a desktop). The\n"
     "token, or the cookie its first visit sets, opens everything; only this\n"
     "machine's names are taken as the Host, and a change only from the page\n"
     "itself. Ctrl+C stops it.\n",
     ServeOptions, false},
    // clang-format on
};
// Computed here because the header declares Verbs without a bound, so sizeof cannot be applied to
// it elsewhere. With twelve rows it gives 12 and follows the table when a row is added. The extern
// declarations in the header also give these two constants external linkage; a const at namespace
// scope would otherwise stay private to this source.
const std::size_t VerbCount = sizeof(Verbs) / sizeof(Verbs[0]);

// Compares whole names with letter case: "show" is found, "Show" and "sho" are not. name must not
// be null. The pointer returned leads into the constant table, so it stays valid for the whole run
// and is not to be freed.
const Verb* FindVerb(const char* name) {
  for (const Verb& verb : Verbs)
    if (std::strcmp(verb.Name, name) == 0) return &verb;
  return nullptr;
}

// Works in a fixed order: parse, report help, fill args, take the common options, then count the
// readers of standard input. A failed parse leaves args untouched, but a later failure leaves it
// partly filled, so args is to be used only after true. The three output pointers must not be
// null.
bool ParseVerbArguments(const Verb& verb, int argc, char** argv, Args* args, bool* help,
                        std::string* error) {
  const OptionTable tables[] = {verb.Options, EditOptions};
  ParsedOptions parsed;
  // The span covers both tables or just the first, so a verb without edits, such as panels, is
  // parsed without EditOptions. Parsing starts at argv[2], past the program and the verb: in
  // "62811cli get -i a.bin KEY" the first word read is "-i".
  const bool parsedWell = ParseOptions(verb.Name, std::span(tables, verb.TakesEdits ? 2 : 1), argc,
                                       argv, 2, &parsed, error);
  *help = parsed.Help;
  // *help is set before this return, so the caller can see a request for help even when the parse
  // failed.
  if (!parsedWell) return false;
  args->Verb = verb.Name;
  args->Given = std::move(parsed.Given);
  args->Rest = std::move(parsed.Operands);
  // Has to follow the lines that fill args, which is all it is given to work from. The count below
  // reads HasImage, Image and Edits, which nothing earlier in this function sets.
  if (!TakeCommonOptions(args, error)) return false;
  // Standard input is read once: by one of -i, -c and the operands.
  int readers = args->HasImage && IsStandardInput(args->Image);
  // Each match adds 1, so "-i - -c -" gives 2 and so does "-c -" given twice. Testing the kind
  // first keeps an edit of another kind from counting, whatever its Target holds.
  for (const Edit& edit : args->Edits)
    readers += edit.What == Edit::ConfigFile && IsStandardInput(edit.Target);
  // Applies to diff: "diff - b.bin" counts 1 and passes, "diff - -" counts 2 and is refused. For
  // other verbs an operand "-" is not counted.
  if (verb.InputOperands)
    for (const std::string& operand : args->Rest) readers += IsStandardInput(operand);
  if (readers > 1) {
    *error = "only one of -i, -c and the files may be - (standard input)";
    return false;
  }
  // True does not mean that the verb has what it needs: RunGet still refuses an empty Rest, and
  // RunWrite a missing IMAGE.
  return true;
}

void PrintVerbHelp(const Verb& verb, std::FILE* out) {
  // The layout relies on how the rows are written: Usage ends without a line break and Help ends
  // with one, so that the "\n" after Help makes the blank line before "Options:". Both are passed
  // as arguments, so a percent sign in them would print as it is.
  std::fprintf(out, "usage: 62811cli %s\n\n%s\nOptions:\n", verb.Usage, verb.Help);
  // Takes the entry at index 0 of EditOptions, so the order of that table decides which option
  // heads the list. The edits get their own part at the end.
  if (verb.TakesEdits) PrintOptionLines(EditOptions.first(1), out);
  PrintOptionLines(verb.Options, out);
  // Written by hand because none of the verbs' own tables lists --help; the parser reports it
  // separately, in parsed.Help.
  std::fputs("  --help        print this help\n", out);
  // The inner test searches the usage text itself: "[-i " occurs in "[-i IMAGE]" and in
  // configure's "[-i SOURCE]", but not in "write -i IMAGE", where the option has no bracket.
  // Rewording a Usage can therefore turn the note about the starting configuration on or off.
  if (verb.TakesEdits) {
    // (Not where the verb needs its image: write.)
    if (std::strstr(verb.Usage, "[-i ") != nullptr)
      std::fputs("\nWithout -i IMAGE the configuration is the one the main window starts with.\n",
                 out);
    // Stands outside the inner test, so a blank line comes before the edits whether or not the
    // note was printed.
    std::fputs("\n", out);
    PrintEditsHelp(out);
  }
}

}  // namespace qvd::cli
