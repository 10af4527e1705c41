// save-config: the configuration as a text configuration (text_config.h),
// on standard output or into a file.
#include <cstdio>
#include <string>

#include "cli/text_config.h"
#include "cli/verbs.h"

namespace qvd::cli {

int RunSaveConfig(Args& args) {
  bool minimal = false;
  std::string output = "-";
  bool hasOutput = false;
  for (std::size_t i = 0; i < args.Rest.size(); ++i) {
    const std::string& arg = args.Rest[i];
    if (arg == "--minimal") {
      minimal = true;
    } else if (arg == "-o") {
      if (i + 1 >= args.Rest.size()) return UsageError("option -o needs a value");
      if (hasOutput) return UsageError("only one -o FILE may be given");
      output = args.Rest[++i];
      hasOutput = true;
    } else {
      return UsageError("save-config takes no argument \"" + arg + "\"");
    }
  }

  ConfigContext ctx;
  bool bigEndian = false;
  if (args.HasImage) {
    if (!LoadImageFile(ctx, args.Image, &bigEndian)) return ExitOpenFailed;
  } else {
    PrepareConfig(ctx, args);
    // Without an image, the byte order the files were taken from.
    for (const TextConfig& config : args.Configs)
      if (config.ByteOrder != 0) bigEndian = config.ByteOrder == 2;
  }
  if (const int status = ApplyEdits(ctx, args)) return status;

  // LF line ends, as on every system.
  return WriteOutput(output, WriteTextConfig(ctx, minimal, bigEndian));
}

}  // namespace qvd::cli
