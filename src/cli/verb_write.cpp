// write: open an image, apply the edits, save it in place or into a copy,
// as File Save and Save As do.
#include <cstdio>
#include <string>

#include "cli/verbs.h"
#include "imagefiles/config_file.h"

namespace qvd::cli {

int RunWrite(Args& args) {
  std::string copy;
  bool hasCopy = false;
  bool preserve = false;
  for (std::size_t i = 0; i < args.Rest.size(); ++i) {
    const std::string& arg = args.Rest[i];
    if (arg == "-o") {
      if (i + 1 >= args.Rest.size()) return UsageError("option -o needs a value");
      if (hasCopy) return UsageError("only one -o COPY may be given");
      copy = args.Rest[++i];
      hasCopy = true;
    } else if (arg == "--preserve-addresses") {
      preserve = true;
    } else {
      return UsageError("write takes no argument \"" + arg + "\"");
    }
  }
  if (!args.HasImage) return UsageError("write needs -i IMAGE");

  ConfigContext ctx;
  StderrReporter reporter;
  int editStatus = ExitOk;
  // One read of the image: opened, edited and saved under one lock; an edit
  // refused leaves the file as it was.
  if (!EditConfigFile(
          ctx, args.Image.c_str(), hasCopy ? copy.c_str() : nullptr, preserve,
          [&](ConfigContext& edited) {
            editStatus = ApplyEdits(edited, args);
            return editStatus == ExitOk;
          },
          reporter))
    return editStatus != ExitOk ? editStatus : ExitOpenFailed;
  Print(MsgSaved, (hasCopy ? copy : args.Image).c_str());
  Print("\n");
  return ExitOk;
}

}  // namespace qvd::cli
