// write: open an image, apply the edits, save it in place or into a copy,
// as File Save and Save As do; or, with --dry-run, say what that would write.
#include <cstdio>
#include <string>
#include <utility>

#include "cli/quoting.h"
#include "cli/cli_json.h"
#include "cli/save_preview.h"
#include "cli/streams.h"
#include "cli/verbs.h"
#include "export/export_file.h"
#include "imagefiles/config_file.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/image_format.h"
#include "model/register_table.h"
#include "model/setting_ids.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qvd::cli {

namespace {

// What a run of write is and says once the save is done.
struct WriteRun {
  std::string Source;  // IMAGE as given ("-": standard input)
  std::string Saved;   // where the configuration went ("-": standard output)
  bool HasCopy = false;
  bool DryRun = false;
  SavePreview Preview;  // a dry run's
  ConfigState Before;   // the configuration as read
  ConfigState After;    // and as saved
};

// One setting's value and text in state, read from a copy (reading some
// settings changes a context).
std::pair<std::uint32_t, std::string> ValueIn(const ConfigState& state, SettingId id) {
  ConfigContext copy;
  copy.State() = state;
  const std::uint32_t value = copy.GetSetting(id);
  return {value, copy.GetSettingText(id)};
}

// --json: the file, where it went, and what the edits changed: each setting
// and register byte, before and after.
void PrintWriteJson(const WriteRun& run) {
  Json document = JsonDocument("write", 1);
  SetPath(document, "file", run.Source);
  SetPath(document, "saved_to", run.Saved);
  document["dry_run"] = run.DryRun;
  if (run.DryRun) {
    document["unchanged"] = run.Preview.Unchanged();
    document["differing_bytes"] = run.Preview.Differing;
    document["size"] = run.Preview.OldSize;
    document["new_size"] = run.Preview.NewSize;
  }
  Json settings = Json::array();
  for (const SettingDesc& row : SettingTable) {
    const auto before = ValueIn(run.Before, row.Id), after = ValueIn(run.After, row.Id);
    if (before == after) continue;
    const char* unit = ValueUnit(row.Id);
    settings.push_back({{"key", SettingKeyOf(row.Id)},
                        {"id", row.Id},
                        {"name", row.LongName},
                        {"unit", unit ? unit : ""},
                        {"before", {{"value", before.first}, {"text", before.second}}},
                        {"after", {{"value", after.first}, {"text", after.second}}}});
  }
  document["settings"] = std::move(settings);
  Json registers = Json::array();
  ConfigContext before, after;
  before.State() = run.Before;
  after.State() = run.After;
  for (int index = 0; index < static_cast<int>(RegisterCount); ++index)
    if (before.GetRegister(index, -1) != after.GetRegister(index, -1))
      registers.push_back({{"register", index},
                           {"before", before.GetRegister(index, -1)},
                           {"after", after.GetRegister(index, -1)}});
  document["registers"] = std::move(registers);
  PrintJson(document);
}

// What write says once the save is done: the program's line, or a dry
// run's; nothing with --quiet; the JSON document with --json.
int Report(const Args& args, const WriteRun& run) {
  const char* saved = run.Saved.c_str();
  if (args.Has("--json")) {
    PrintWriteJson(run);
  } else if (args.Has("--quiet") || (!run.DryRun && run.Saved == "-")) {
    // Nothing (with -o - the image itself is the output).
  } else if (!run.DryRun) {
    Print(MsgSaved, saved);
    Print("\n");
  } else if (run.HasCopy) {
    Print("Configuration data would be saved in file \"%s\", a copy of \"%s\" (%s).\n", saved,
          run.Source.c_str(), DescribePreview(run.Preview).c_str());
  } else {
    Print("Configuration data would be saved in file \"%s\" (%s).\n", saved,
          DescribePreview(run.Preview).c_str());
  }
  return ExitOk;
}

// write -i - -o COPY: the image standard input holds, edited, into COPY
// (- standard output); nothing is saved in place.
int WriteFromInput(Args& args, const std::string& copy, bool preserve, WriteRun& run) {
  const std::string* bytes = nullptr;
  ConfigContext ctx;
  FoundBlock found;
  bool bigEndian = false;
  if (!LoadInputImage(ctx, &bytes, &found, &bigEndian)) return ExitOpenFailed;  // says why
  run.Before = ctx.State();
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;
  run.After = ctx.State();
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
  if (run.DryRun) {
    SavePreview& preview = run.Preview;
    preview.OldSize = bytes->size();
    preview.NewSize = image.size();
    if (change.KeepsLength()) {
      for (std::size_t i = 0; i < change.Bytes.size(); ++i)
        preview.Differing += change.Bytes[i] != data[change.Offset + i];
    } else {
      preview.Differing = change.Bytes.size();
    }
  } else if (copy == StandardOutputName) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    PrintBytes(image.data(), image.size());
  } else {
    StderrReporter reporter;
    if (!WriteBytesToFile(copy.c_str(), image.data(), image.size(), reporter))
      return ExitOpenFailed;
  }
  return Report(args, run);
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
  if (args.Has("--json") && hasCopy && *given == "-" && !dryRun)
    return UsageError("write --json and -o - both want standard output");
  WriteRun run;
  run.Source = args.Image;
  run.Saved = hasCopy ? *given : args.Image;
  run.HasCopy = hasCopy;
  run.DryRun = dryRun;
  if (IsStandardInput(args.Image)) {
    if (!hasCopy)
      return UsageError("write -i - needs -o COPY: standard input is not saved in place");
    return WriteFromInput(args, copy, preserve, run);
  }

  ConfigContext ctx;
  StderrReporter reporter;
  int editStatus = ExitOk;
  FileOptions options = ImageOptions();
  if (dryRun) options.DryRun = &run.Preview;
  bool bigEndian = false;  // the image's order, told before the edits
  options.BigEndian = &bigEndian;
  // One read of the image: opened, edited and saved under one lock; an edit
  // refused leaves the file as it was.
  if (!EditConfigFile(
          ctx, args.Image.c_str(), hasCopy ? copy.c_str() : nullptr, preserve,
          [&](ConfigContext& edited) {
            run.Before = edited.State();
            editStatus = ApplyEdits(edited, args, bigEndian);
            run.After = edited.State();
            return editStatus == ExitOk;
          },
          reporter, SystemFileSystem(), options))
    return editStatus != ExitOk ? editStatus : ExitOpenFailed;
  return Report(args, run);
}

}  // namespace qvd::cli
