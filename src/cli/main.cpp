// 62811cli: the command-line companion of 62811CFG.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/quoting.h"
#include "cli/verbs.h"
#include "model/build_number.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace {

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qvd::cli;
#ifndef _WIN32
  // A reader that went away and a file-size limit become write errors
  // (EPIPE, EFBIG) that are reported, rather than ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  if (argc < 2) return UsageError("no verb given");
  const char* name = argv[1];
  // A lone "help" prints the general usage; with a word after it, it goes on to the branch below.
  if (IsHelp(name) || (std::strcmp(name, "help") == 0 && argc == 2)) {
    PrintUsage(stdout);
    return FinishOutput(ExitOk);
  }
  if (std::strcmp(name, "--version") == 0) {
    Print("62811cli %s (Build %d)\n", qvd::ProductVersionText, qvd::BuildNumber);
    return FinishOutput(ExitOk);
  }
  if (std::strcmp(name, "help") == 0) {
    // argc is at least 3 here, because "help" with nothing after it has returned above, so argv[2]
    // exists.
    const Verb* verb = FindVerb(argv[2]);
    if (verb == nullptr || argc > 3)
      return UsageError("help takes one VERB, not " + Quoted(argv[2]));
    PrintVerbHelp(*verb, stdout);
    return FinishOutput(ExitOk);
  }
  const Verb* verb = FindVerb(name);
  if (verb == nullptr) return UsageError("unknown verb " + Quoted(name));
  SetCurrentVerb(verb->Name);
  Args args;
  std::string error;
  bool help = false;
  const bool parsed = ParseVerbArguments(*verb, argc, argv, &args, &help, &error);
  // Tested before parsed, so that a request for help wins over a mistake elsewhere in the
  // arguments.
  if (help) {
    PrintVerbHelp(*verb, stdout);
    return FinishOutput(ExitOk);
  }
  if (!parsed) return UsageError(error);
  // Runs before the verb, so a bad -c file or panel name ends the program first. It also puts the
  // panel's index into the edit's Value, which ApplyPanelEdit reads later.
  if (verb->TakesEdits)
    if (const int status = ReadEditFiles(args)) return FinishOutput(status);
  return FinishOutput(verb->Run(args));
}
