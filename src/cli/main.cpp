// 62811cli: the command-line companion of 62811CFG.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/verbs.h"

int main(int argc, char** argv) {
  using namespace qvd::cli;
  if (argc < 2) return UsageError("no verb given");
  const char* verb = argv[1];
  if (std::strcmp(verb, "help") == 0 || std::strcmp(verb, "--help") == 0 ||
      std::strcmp(verb, "-h") == 0) {
    PrintUsage(stdout);
    return ExitOk;
  }
  for (std::size_t i = 0; i < VerbCount; ++i) {
    if (std::strcmp(Verbs[i].Name, verb) != 0) continue;
    Args args;
    args.Verb = verb;
    std::string error;
    if (!ParseCommon(argc, argv, 2, &args, &error)) return UsageError(error);
    return Verbs[i].Run(args);
  }
  return UsageError(std::string("unknown verb \"") + verb + "\"");
}
