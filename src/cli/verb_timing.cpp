// timing: the timing pictures of the configuration as one SVG document, on
// standard output or into a file.
#include <string>

#include "cli/verbs.h"
#include "drawing/timing_svg.h"

namespace qvd::cli {

int RunTiming(Args& args) {
  std::string output = "-";
  bool hasOutput = false;
  for (std::size_t i = 0; i < args.Rest.size(); ++i) {
    const std::string& arg = args.Rest[i];
    if (arg == "-o") {
      if (i + 1 >= args.Rest.size()) return UsageError("option -o needs a value");
      if (hasOutput) return UsageError("only one -o FILE may be given");
      output = args.Rest[++i];
      hasOutput = true;
    } else {
      return UsageError("timing takes no argument \"" + arg + "\"");
    }
  }

  ConfigContext ctx;
  if (const int status = PrepareConfig(ctx, args)) return status;
  if (const int status = ApplyEdits(ctx, args)) return status;

  return WriteOutput(output, TimingPictureSvg(ctx.State()));
}

}  // namespace qvd::cli
