// save-config: the configuration as a text configuration (text_config.h),
// on standard output or into a file.
#include <cstdio>
#include <string>

#include "cli/quoting.h"
#include "cli/text_config.h"
#include "cli/verbs.h"

namespace qvd::cli {

int RunSaveConfig(Args& args) {
  const bool minimal = args.Has("--minimal");
  const std::string* given = args.ValueOf("-o");
  const std::string output = given ? *given : "-";
  if (!args.Rest.empty())
    return UsageError("save-config takes no argument " + Quoted(args.Rest[0]));

  ConfigContext ctx;
  bool bigEndian = false;
  if (const int status = PrepareConfig(ctx, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;

  // LF line ends, as on every system.
  return WriteOutput(output, WriteTextConfig(ctx, minimal, bigEndian));
}

}  // namespace qvd::cli
