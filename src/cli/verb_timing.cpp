// timing: the timing pictures of the configuration as one SVG document, on
// standard output or into a file.
#include <string>

#include "cli/quoting.h"
#include "cli/verbs.h"
#include "drawing/timing_svg.h"

namespace qvd::cli {

int RunTiming(Args& args) {
  if (!args.Rest.empty()) return UsageError("timing takes no operand, not " + Quoted(args.Rest[0]));
  const std::string* given = args.ValueOf("-o");
  const std::string output = given ? *given : "-";

  ConfigContext ctx;
  bool bigEndian = false;
  if (const int status = PrepareConfig(ctx, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;

  return WriteOutput(output, TimingPictureSvg(ctx.State()));
}

}  // namespace qvd::cli
