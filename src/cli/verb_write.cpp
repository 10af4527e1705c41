// write: open an image, apply the edits, save it in place or into a copy,
// as File Save and Save As do; or, with --dry-run, say what that would write.
#include <cstdio>
#include <string>

#include "cli/quoting.h"
#include "cli/save_preview.h"
#include "cli/streams.h"
#include "cli/verbs.h"
#include "export/export_file.h"
#include "imagefiles/config_file.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/image_format.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qvd::cli {

namespace {

// write -i - -o COPY: the image standard input holds, edited, into COPY
// (- standard output); nothing is saved in place.
int WriteFromInput(Args& args, const std::string& copy, bool preserve, bool dryRun) {
  const std::string* bytes = nullptr;
  ConfigContext ctx;
  FoundBlock found;
  bool bigEndian = false;
  if (!LoadInputImage(ctx, &bytes, &found, &bigEndian)) return ExitOpenFailed;  // says why
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  ImageChange change;
  Reason why = Reason::NoConfigData;
  const char* shown = copy == StandardOutputName ? "-" : copy.c_str();
  if (!PlanHalStore(ctx, data, bytes->size(), preserve, &change, &why, &found,
                    ImageOptions().Format)) {
    std::fprintf(stderr, "62811cli: %s\n",
                 OneLineMessage(FillMessage(MsgSaveFailed, shown, ReasonText(why))).c_str());
    return ExitOpenFailed;
  }
  std::string image = bytes->substr(0, change.Offset);
  image.append(change.Bytes.begin(), change.Bytes.end());
  image += bytes->substr(change.Offset + change.Removed);
  if (dryRun) {
    SavePreview preview;
    preview.OldSize = bytes->size();
    preview.NewSize = image.size();
    if (change.KeepsLength()) {
      for (std::size_t i = 0; i < change.Bytes.size(); ++i)
        preview.Differing += change.Bytes[i] != data[change.Offset + i];
    } else {
      preview.Differing = change.Bytes.size();
    }
    Print("Configuration data would be saved in file \"%s\", a copy of \"-\" (%s).\n", shown,
          DescribePreview(preview).c_str());
    return ExitOk;
  }
  if (copy == StandardOutputName) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    PrintBytes(image.data(), image.size());
    return ExitOk;
  }
  StderrReporter reporter;
  if (!WriteBytesToFile(copy.c_str(), image.data(), image.size(), reporter)) return ExitOpenFailed;
  Print(MsgSaved, copy.c_str());
  Print("\n");
  return ExitOk;
}

}  // namespace

int RunWrite(Args& args) {
  const std::string* given = args.ValueOf("-o");
  const bool hasCopy = given != nullptr;
  // -o -: the new image to standard output, nothing saved in place.
  const std::string copy = !hasCopy ? "" : *given == "-" ? StandardOutputName : *given;
  const bool preserve = args.Has("--preserve-addresses");
  const bool dryRun = args.Has("--dry-run");
  if (!args.Rest.empty()) return UsageError("write takes no argument " + Quoted(args.Rest[0]));
  if (!args.HasImage) return UsageError("write needs -i IMAGE");
  if (IsStandardInput(args.Image)) {
    if (!hasCopy)
      return UsageError("write -i - needs -o COPY: standard input is not saved in place");
    return WriteFromInput(args, copy, preserve, dryRun);
  }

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
