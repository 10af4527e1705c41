// 62811cli: the command-line companion of 62811CFG.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/verbs.h"

#ifndef _WIN32
#include <csignal>
#endif

int main(int argc, char** argv) {
  using namespace qvd::cli;
#ifndef _WIN32
  // A reader that went away and a file-size limit become write errors
  // (EPIPE, EFBIG) that are reported, rather than ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  if (argc < 2) return UsageError("no verb given");
  const char* verb = argv[1];
  if (std::strcmp(verb, "help") == 0 || std::strcmp(verb, "--help") == 0 ||
      std::strcmp(verb, "-h") == 0) {
    PrintUsage(stdout);
    return FinishOutput(ExitOk);
  }
  for (std::size_t i = 0; i < VerbCount; ++i) {
    if (std::strcmp(Verbs[i].Name, verb) != 0) continue;
    Args args;
    args.Verb = verb;
    std::string error;
    if (!ParseCommon(argc, argv, 2, &args, &error)) return UsageError(error);
    return FinishOutput(Verbs[i].Run(args));
  }
  return UsageError(std::string("unknown verb \"") + verb + "\"");
}
