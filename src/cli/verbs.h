// The verbs of 62811cli: one function each, in its own file, one row in Verbs.
#pragma once

#include "cli/cli_common.h"
#include "cli/options.h"

namespace qvd::cli {

using VerbFn = int (*)(Args& args);

struct Verb {
  const char* Name;
  VerbFn Run;
  const char* Usage;           // synopsis line(s) after the program name
  const char* Help;            // what VERB --help says after the synopsis
  OptionTable Options;         // the verb's own options (EditOptions besides, where it takes edits)
  bool TakesEdits;             // whether -i IMAGE and the EDITS apply
  bool InputOperands = false;  // an operand "-" reads standard input (diff)
};

// The row of name, or nullptr.
const Verb* FindVerb(const char* name);
// Parses the arguments after the verb into args (the verb's options and,
// where it takes them, the EDITS; the operands into args.Rest). False with
// the usage error's message in *error; *help tells that --help was asked.
bool ParseVerbArguments(const Verb& verb, int argc, char** argv, Args* args, bool* help,
                        std::string* error);
// VERB --help and 62811cli help VERB: synopsis, help, option lines, and the EDITS.
void PrintVerbHelp(const Verb& verb, std::FILE* out);

extern const Verb Verbs[];
extern const std::size_t VerbCount;

int RunShow(Args& args);
int RunGet(Args& args);
int RunCheck(Args& args);
int RunExport(Args& args);
int RunTiming(Args& args);
int RunPanels(Args& args);
int RunWrite(Args& args);
int RunList(Args& args);
int RunSaveConfig(Args& args);
int RunDiff(Args& args);
int RunConfigure(Args& args);
int RunServe(Args& args);

}  // namespace qvd::cli
