#include "cli/verbs.h"

#include <cstring>

namespace qvd::cli {

// One row per verb, in the order the usage text lists them.
// clang-format off
const Verb Verbs[] = {
    {"show", RunShow, "show  [-i IMAGE] [EDITS] [--json]\n"
     "                                    summary, settings, registers, checks",
     "Prints the panel summary, every setting with its value text and unit, every\n"
     "register with its breakdown, and the check lines: the clocks in MHz, the\n"
     "memory in bytes, hexadecimal values with 0x. --json prints one JSON document.\n", true},
    {"get", RunGet, "get   [-i IMAGE] [EDITS] [--json] KEY...\n"
     "                                    value text of each setting (key or id)",
     "Prints the value text of each setting named, one per line, in the order given;\n"
     "--json prints one JSON document: key, id, name, value, text and unit of each.\n", true},
    {"check", RunCheck, "check [-i IMAGE] [EDITS] [--strict] [--json]\n"
     "                                    error and warning lines; exit 1 on errors",
     "Prints the error lines, then the warning lines, of the configuration; the exit\n"
     "status is 1 when there is an error line (--strict: or a warning line). --json\n"
     "prints one JSON document with the lines and whether the check passed.\n", true},
    {"export", RunExport, "export KIND [-i IMAGE] [EDITS] [--mode N] [--eol lf|crlf] [-o FILE]\n"
     "                                    KIND appcfg, chip, wince, generic, csv or html; -o - to stdout",
     "Writes one export file byte for byte as the program does (CR LF line ends):\n"
     "without -o into the current folder under its usual name, with -o - to standard\n"
     "output. --mode N is the WinCE mode number, 0 to 1000 (default 0). --eol lf\n"
     "ends the lines in LF alone; --eol crlf (the default) as the program does.\n", true},
    {"timing", RunTiming, "timing [-i IMAGE] [EDITS] [-o FILE.svg]\n"
     "                                    the timing pictures as one SVG; -o - to stdout",
     "Draws the horizontal and vertical timing of the panel interface (display and\n"
     "non-display periods, the FPLINE and FPFRAME pulses with their start and\n"
     "polarity, in pixel clocks and microseconds, lines and milliseconds) and the\n"
     "map of the display memory (the display buffer, the PivotScan area) with the\n"
     "pixel clock and the frame rate, as one SVG document. Without -o (or with -o -)\n"
     "it goes to standard output; -o FILE writes it into FILE whole.\n", true},
    {"write", RunWrite, "write -i IMAGE [EDITS] [-o COPY] [--preserve-addresses] [--dry-run]\n"
     "                                    save the edited configuration into IMAGE or into COPY",
     "Opens IMAGE, applies the edits and saves the configuration into IMAGE (File\n"
     "Save) or into COPY (File Save As; -o - writes the new image to standard\n"
     "output, nothing saved in place); --preserve-addresses keeps the image's\n"
     "display buffer address. An edit refused leaves IMAGE as it was. --dry-run\n"
     "writes nothing and says what the save would change (the bytes that differ).\n", true},
    {"configure", RunConfigure, "configure [-i SOURCE] [EDITS] [--preserve-addresses] [--jobs N]\n"
     "          [--dry-run] [--json] PATH...\n"
     "                                    the configuration into every image, in place",
     "Saves the configuration (SOURCE's, or the starting one, with the edits) into\n"
     "each image PATH in place, as Configure Multiple does; a folder gives the files\n"
     "in it (not those of its subfolders; one that holds no configuration data is\n"
     "skipped). One line per file in the order given, OK, Error or Skipped and the\n"
     "path, then a summary; exit 3 when any file failed (each failed file is left\n"
     "as it was). A file named twice is configured once. --preserve-addresses keeps\n"
     "each image's display buffer address. --jobs N: N files at a time (default:\n"
     "one per processor). --dry-run writes nothing and says per file what would\n"
     "change. --json prints one JSON document instead of the lines.\n", true},
    {"list", RunList, "list  [-i IMAGE] [EDITS] [--json] [KEY...]\n"
     "                                    each setting: key, id, value, unit, entries taken, value names",
     "Lists the settings named (all without KEY): key, id, value (and its text),\n"
     "unit, the entries the pages take for it and the names of its values; --json\n"
     "prints one JSON document instead.\n", true},
    {"save-config", RunSaveConfig, "save-config [-i IMAGE] [EDITS] [--minimal] [-o FILE]\n"
     "                                    the configuration as a text configuration",
     "Writes the configuration as text (LF line ends): the first line names the\n"
     "format and its version, then one KEY = VALUE line per setting the pages write,\n"
     "with the value text and unit in a comment, then the reg and field lines that\n"
     "keep what the settings do not determine, applied verbatim after them. Applied\n"
     "with -c FILE to the starting configuration it gives back all 66 bytes of the\n"
     "record. --minimal writes only what differs from the starting configuration.\n"
     "Without -o (or with -o -) the text goes to standard output.\n", true},
    {"diff", RunDiff, "diff A B [--json]                 the settings and register bytes that differ",
     "Compares A and B, each an image or a text configuration (told by its first\n"
     "line): one line per setting that differs, KEY: TEXT IN A -> TEXT IN B UNIT,\n"
     "then each register byte and record field that differs. The register address\n"
     "is compared as each image's byte order reads it. Exit status 0 when they are\n"
     "the same, 1 when they differ, 3 when one could not be read. --json prints one\n"
     "JSON document instead.\n", false},
    {"panels", RunPanels, "panels [--def FILE] [--json]      predefined panels as loaded, with reasons",
     "Lists the predefined panels as the program loads them: DEBUG.DEF, else\n"
     "PANELS.DEF beside the program (where neither is there, the same in the\n"
     "installed data folder, ../share/62811cfg from the program's folder), or FILE\n"
     "(one named DEBUG.DEF keeps its disqualified panels, marked ** with the\n"
     "reason). Standard error names the file read. --json prints one JSON\n"
     "document: each panel's index, name and, when disqualified, the reason.\n", false},
#ifndef _WIN32
    {"serve", RunServe, "serve [PATH...] [--port N] [--bind ADDR] [--allow-remote] [--no-browser]\n"
     "          [--read-only]\n"
     "                                    a web page on this machine that edits the images",
     "Serves the images PATH (a folder gives the files in it, as configure reads\n"
     "folders; default the current folder) to a browser on this machine: a page and\n"
     "its JSON API under /api/. Listens on 127.0.0.1 (a free port unless --port N),\n"
     "prints the address with its token on one line and opens the browser on it\n"
     "(not with --no-browser, nor without a desktop). The token, or the cookie its\n"
     "first visit sets, opens everything; only this machine's names are taken as\n"
     "the Host, and a change only from the page itself. --bind ADDR listens there;\n"
     "an address that is not the loopback needs --allow-remote (the token travels\n"
     "in clear). --read-only refuses every save. Ctrl+C stops it.\n", false},
#endif
    // clang-format on
};
const std::size_t VerbCount = sizeof(Verbs) / sizeof(Verbs[0]);

const Verb* FindVerb(const char* name) {
  for (const Verb& verb : Verbs)
    if (std::strcmp(verb.Name, name) == 0) return &verb;
  return nullptr;
}

void PrintVerbHelp(const Verb& verb, std::FILE* out) {
  std::fprintf(out, "usage: 62811cli %s\n\n%s", verb.Usage, verb.Help);
  if (verb.TakesEdits) {
    // (Not where the verb needs its image: write.)
    if (std::strstr(verb.Usage, "[-i ") != nullptr)
      std::fputs("\nWithout -i IMAGE the configuration is the one the main window starts with.\n",
                 out);
    PrintEditsHelp(out);
  }
}

}  // namespace qvd::cli
