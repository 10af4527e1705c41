// write: open an image, apply the edits, save it in place or into a copy,
// as File Save and Save As do; or, with --dry-run, say what that would write.
#include <cstdio>
#include <string>

#include "cli/quoting.h"
#include "cli/save_preview.h"
#include "cli/verbs.h"
#include "imagefiles/config_file.h"

namespace qvd::cli {

int RunWrite(Args& args) {
  const std::string* given = args.ValueOf("-o");
  const bool hasCopy = given != nullptr;
  // -o -: the new image to standard output, nothing saved in place.
  const std::string copy = !hasCopy ? "" : *given == "-" ? StandardOutputName : *given;
  const bool preserve = args.Has("--preserve-addresses");
  const bool dryRun = args.Has("--dry-run");
  if (!args.Rest.empty()) return UsageError("write takes no argument " + Quoted(args.Rest[0]));
  if (!args.HasImage) return UsageError("write needs -i IMAGE");

  ConfigContext ctx;
  StderrReporter reporter;
  int editStatus = ExitOk;
  SavePreview preview;
  FileOptions options = ImageOptions();
  if (dryRun) options.DryRun = &preview;
  bool bigEndian = false;  // the image's order, told before the edits
  options.BigEndian = &bigEndian;
  // One read of the image: opened, edited and saved under one lock; an edit
  // refused leaves the file as it was.
  if (!EditConfigFile(
          ctx, args.Image.c_str(), hasCopy ? copy.c_str() : nullptr, preserve,
          [&](ConfigContext& edited) {
            editStatus = ApplyEdits(edited, args, bigEndian);
            return editStatus == ExitOk;
          },
          reporter, SystemFileSystem(), options))
    return editStatus != ExitOk ? editStatus : ExitOpenFailed;
  const char* saved = (hasCopy ? copy : args.Image).c_str();
  if (!dryRun && copy == StandardOutputName) {
    // The image itself is the output.
  } else if (!dryRun) {
    Print(MsgSaved, saved);
    Print("\n");
  } else if (hasCopy) {
    Print("Configuration data would be saved in file \"%s\", a copy of \"%s\" (%s).\n", saved,
          args.Image.c_str(), DescribePreview(preview).c_str());
  } else {
    Print("Configuration data would be saved in file \"%s\" (%s).\n", saved,
          DescribePreview(preview).c_str());
  }
  return ExitOk;
}

}  // namespace qvd::cli
