#include "cli/cli_common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/output_stream.h"
#include "cli/verbs.h"
#include "export/export_file.h"
#include "imagefiles/image_format.h"
#include "model/register_table.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qvd::cli {

namespace {

int OutputError = 0;  // errno of the first failed write to standard output

const ImageFormat* ForcedFormat = nullptr;  // --format

// The names --format takes, with the format each stands for.
struct FormatName {
  const char* Option;
  const char* Format;  // ImageFormat::Name
} const FormatNames[] = {
    {"raw", "raw"}, {"prc", "PRC"}, {"srec", "S-record"}, {"ihex", "Intel HEX"}};

const ImageFormat* FindFormat(const std::string& option) {
  for (const FormatName& name : FormatNames) {
    if (option != name.Option) continue;
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      if (std::strcmp(ImageFormats[i].Name, name.Format) == 0) return &ImageFormats[i];
  }
  return nullptr;
}

void NoteOutputError() {
  if (OutputError != 0) return;
  OutputError = errno != 0 ? errno : EIO;
  if (ReaderWentAway(OutputError)) OutputError = EPIPE;
}

// Splits "TARGET=VALUE" of -s and -r at its first '='.
bool SplitAssignment(const std::string& text, Edit* edit) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  edit->Target = text.substr(0, equals);
  edit->Value = text.substr(equals + 1);
  return true;
}

// "62811cli: LABEL: <message>" on standard error; ExitUsage.
int EditError(const std::string& label, const std::string& message) {
  std::fprintf(stderr, "62811cli: %s: %s\n", label.c_str(), message.c_str());
  return ExitUsage;
}

// How an edit names itself in what is said about it: "-s KEY=VALUE".
std::string EditLabel(const Edit& edit) {
  return (edit.What == Edit::Register ? "-r " : "-s ") + edit.Target + "=" + edit.Value;
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What a refused entry's line leaves unsaid: the values the page allows.
std::string AllowedValues(ConfigContext& ctx, SettingId id) {
  switch (EntryKindOf(id)) {
    case EntryKind::Choice: {
      if (id == setting::BitsPerPixel) return " (one of 1, 2, 4, 8)";
      const std::string names = ValueNameList(ctx, id);
      return names.empty() ? " (0 or 1)" : " (" + names + ")";
    }
    case EntryKind::Delay:
    case EntryKind::Clki: {
      std::uint32_t low = 0, high = 0;
      EntryBounds(ctx, id, &low, &high);
      return " (" + std::to_string(low) + " to " + std::to_string(high) + " " + ValueUnit(id) + ")";
    }
    default:
      return "";
  }
}

struct Explicit {
  bool FrameRate = false;
  bool LineByteCount = false;
};

int ApplySetting(ConfigContext& ctx, const Edit& edit, bool clamp, Explicit* set) {
  SettingId id = 0;
  const int status = ApplySettingEntry(ctx, EditLabel(edit), edit.Target, edit.Value, clamp, &id);
  if (id == setting::FrameRate) set->FrameRate = true;
  if (id == setting::LineByteCount) set->LineByteCount = true;
  return status;
}

int ApplyRegister(ConfigContext& ctx, const Edit& edit, bool clamp, Explicit* set) {
  std::int32_t number = 0;
  std::uint32_t value = 0;
  ParseSignedNumber(edit.Target, &number);  // both checked when the option was read
  ParseNumber(edit.Value, &value);
  if (!clamp && (number < 0 || number >= static_cast<std::int32_t>(RegisterCount))) {
    char text[80];
    std::snprintf(text, sizeof text, "there is no register %s (the registers are 00h to %02Xh)",
                  edit.Target.c_str(), static_cast<unsigned>(RegisterCount - 1));
    return EditError(EditLabel(edit), text);
  }
  if (!clamp && value > 0xFF) return EditError(EditLabel(edit), "a register holds 00h to FFh");
  const SettingDesc* lineBytes = FindSetting(setting::LineByteCount);
  if (number == static_cast<std::int32_t>(lineBytes->Register)) set->LineByteCount = true;
  ctx.SetRegister(number, value, -1);
  return ExitOk;
}

}  // namespace

int ApplySettingEntry(ConfigContext& ctx, const std::string& label, const std::string& target,
                      const std::string& value, bool clamp, SettingId* applied) {
  SettingId id = FindSettingByName(target);
  std::uint32_t number = 0;
  if (id == 0) {
    // --clamp: an id the model does not know is ignored, as SetSetting does.
    std::int32_t unknown = 0;
    if (clamp && ParseSignedNumber(target, &unknown) && ParseNumber(value, &number)) {
      ctx.SetSetting(unknown, number);
      return ExitOk;
    }
    return EditError(
        label, "no setting is called \"" + target + "\" (62811cli list shows the keys and ids)");
  }
  if (!ParseSettingNumber(id, value, &number) &&
      !FindValueByName(ctx, id, value.c_str(), &number)) {
    const std::string names = ValueNameList(ctx, id);
    return EditError(label,
                     "\"" + value + "\" is neither a number nor a value name" +
                         (names.empty() ? std::string(" of this setting") : " (" + names + ")"));
  }
  if (applied) *applied = id;
  if (clamp) {
    ctx.SetSetting(id, number);
    return ExitOk;
  }
  const EntryOutcome entry = TakeSettingEntry(ctx, id, number, value.c_str());
  switch (entry.What) {
    case EntryOutcome::Refused:
      if (EntryKindOf(id) == EntryKind::NotWritable)
        return EditError(label,
                         "no page writes this setting (-r writes its register; --clamp "
                         "writes it as the model takes it)");
      return EditError(label, WithoutLineEnd(entry.Text) + AllowedValues(ctx, id));
    case EntryOutcome::Adjusted:
      std::fprintf(stderr, "62811cli: %s: %s\n", label.c_str(), WithoutLineEnd(entry.Text).c_str());
      break;
    case EntryOutcome::Taken:
      break;
  }
  ctx.SetSetting(id, entry.Value);
  return ExitOk;
}

bool ParseNumber(const std::string& text, std::uint32_t* value) {
  std::size_t position = 0;
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    position = 2;
  }
  if (position >= text.size()) return false;
  std::uint64_t result = 0;
  for (; position < text.size(); ++position) {
    const char c = text[position];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    result = result * base + digit;
    if (result > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<std::uint32_t>(result);
  return true;
}

bool IsHexSetting(SettingId id) {
  const SettingDesc* row = FindSetting(id);
  return row != nullptr && (row->Flags & SF_HEX) != 0;
}

bool ParseSettingNumber(SettingId id, const std::string& text, std::uint32_t* value) {
  if (!IsHexSetting(id)) return ParseNumber(text, value);
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return ParseNumber(prefixed ? text : "0x" + text, value);
}

bool ParseSignedNumber(const std::string& text, std::int32_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint32_t magnitude = 0;
  if (!ParseNumber(negative ? text.substr(1) : text, &magnitude)) return false;
  if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
  *value =
      negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
  return true;
}

bool ParseCommon(int argc, char** argv, int first, Args* args, std::string* error) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "-i" || arg == "-s" || arg == "-r" || arg == "--format" ||
                            arg == "-c" || arg == "--panel";
    if (takesValue && i + 1 >= argc) {
      *error = "option " + arg + " needs a value";
      return false;
    }
    if (arg == "-i") {
      if (args->HasImage) {
        *error = "only one -i IMAGE may be given";
        return false;
      }
      args->Image = argv[++i];
      args->HasImage = true;
    } else if (arg == "-s" || arg == "-r") {
      Edit edit{arg == "-s" ? Edit::Setting : Edit::Register, "", ""};
      const std::string assignment = argv[++i];
      std::int32_t number = 0;
      std::uint32_t value = 0;
      if (!SplitAssignment(assignment, &edit) ||
          (edit.What == Edit::Register &&
           (!ParseSignedNumber(edit.Target, &number) || !ParseNumber(edit.Value, &value)))) {
        *error = "malformed " + arg + " " + assignment +
                 (arg == "-s" ? " (expected KEY=VALUE or ID=VALUE)" : " (expected REG=VALUE)");
        return false;
      }
      args->Edits.push_back(edit);
    } else if (arg == "-c" || arg == "--panel") {
      args->Edits.push_back(Edit{arg == "-c" ? Edit::ConfigFile : Edit::Panel, argv[++i], ""});
    } else if (arg == "--derive") {
      args->Edits.push_back(Edit{Edit::Derive, "", ""});
    } else if (arg == "--no-derive") {
      args->NoDerive = true;
    } else if (arg == "--no-sync") {
      args->NoSync = true;
      SystemFileSystem().SetSyncing(false);
    } else if (arg == "--clamp") {
      args->Clamp = true;
    } else if (arg == "--format") {
      const std::string name = argv[++i];
      ForcedFormat = FindFormat(name);
      if (!ForcedFormat) {
        *error = "--format takes raw, prc, srec or ihex, not \"" + name + "\"";
        return false;
      }
    } else {
      args->Rest.push_back(arg);
    }
  }
  return true;
}

int WriteOutput(const std::string& path, const std::string& bytes) {
  if (path == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    PrintBytes(bytes.data(), bytes.size());
    return ExitOk;
  }
  StderrReporter reporter;
  return WriteBytesToFile(path.c_str(), bytes.data(), bytes.size(), reporter) ? ExitOk
                                                                              : ExitOpenFailed;
}

void Print(const char* format, ...) {
  if (OutputError != 0) return;
  va_list args;
  va_start(args, format);
  const int written = std::vprintf(format, args);
  va_end(args);
  if (written < 0) NoteOutputError();
}

void PrintText(const char* text) {
  if (OutputError == 0 && std::fputs(text, stdout) == EOF) NoteOutputError();
}

void PrintBytes(const void* data, std::size_t size) {
  if (OutputError == 0 && std::fwrite(data, 1, size, stdout) != size) NoteOutputError();
}

int FinishOutput(int status) {
  if (OutputError == 0) {
    if (std::fflush(stdout) != 0) NoteOutputError();
    else if (std::ferror(stdout))  // a write that bypassed Print failed
      OutputError = ReaderWentAway(EIO) ? EPIPE : EIO;
  }
  if (OutputError == 0) return status;
  if (OutputError == EPIPE) return ExitBrokenPipe;
  std::fprintf(stderr, "62811cli: standard output could not be written: %s\n",
               std::strerror(OutputError));
  return ExitOpenFailed;
}

void StderrReporter::Report(Kind, const char* text) {
  std::fprintf(stderr, "%s\n", text);
  Failed = true;
}

void StderrReporter::ReportFailure(Action action, const char* path, const Failure& failure,
                                   const char* whyText, const char* text) {
  if (action != Action::Write) return Reporter::ReportFailure(action, path, failure, whyText, text);
  std::fprintf(stderr, "%s: %s\n", text, whyText);
  Failed = true;
}

std::string RecoveryLine(Reporter::Recovery what, const char* path, const char* journal) {
  std::string line = std::string("62811cli: ") + path + ": ";
  switch (what) {
    case Reporter::Recovery::Undone:
      return line + "an interrupted save was undone";
    case Reporter::Recovery::UndoneInMemory:
      return line + "read as it was before an interrupted save; the file itself was left as it is";
    case Reporter::Recovery::SetAside:
      break;
  }
  return line + "a journal that does not match the file was set aside as " + journal;
}

void StderrReporter::ReportRecovery(Recovery what, const char* path, const char* journal,
                                    const char*) {
  std::fprintf(stderr, "%s\n", RecoveryLine(what, path, journal).c_str());
}

FileOptions ImageOptions() {
  FileOptions options;
  options.ByExtension = false;
  options.Format = ForcedFormat;
  return options;
}

bool NotAnImage(const Failure& failure, const FileOptions& options) {
  return failure.Why == Reason::NoConfigData || failure.Why == Reason::ZeroLength ||
         (options.Format && failure.Why == options.Format->NotInFormat);
}

bool LoadImageFile(ConfigContext& ctx, const std::string& path, bool* bigEndian) {
  StderrReporter reporter;
  FileOptions options = ImageOptions();
  options.BigEndian = bigEndian;
  return OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options);
}

int PrepareConfig(ConfigContext& ctx, const Args& args) {
  if (args.HasImage) return LoadImageFile(ctx, args.Image) ? ExitOk : ExitOpenFailed;
  // The configuration the main window starts with.
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
  return ExitOk;
}

const char* ValueUnit(SettingId id) {
  switch (id) {
    case setting::ClkiFrequency:
    case setting::PixelClock:
    case setting::MemoryClock:
      return "Hz";  // the table's "MHz" is the unit the pages show them in
    case setting::RequiredMemory:
    case setting::AvailableMemory:
      return "bytes";
    default: {
      const SettingDesc* row = FindSetting(id);
      return row != nullptr ? row->Unit : nullptr;
    }
  }
}

SettingId FindSettingByName(const std::string& text) {
  std::uint32_t id = 0;
  if (ParseNumber(text, &id)) return FindSetting(static_cast<SettingId>(id)) ? id : 0;
  std::string key = text;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return FindSettingKey(key.c_str());
}

int ApplyEdits(ConfigContext& ctx, const Args& args) {
  for (const TextConfig& config : args.Configs)
    if (const int status = ApplyTextConfig(ctx, config, args.Clamp)) return status;
  Explicit set;
  bool edited = false;
  for (const Edit& edit : args.Edits) {
    int status = ExitOk;
    switch (edit.What) {
      case Edit::ConfigFile:
        break;  // applied above
      case Edit::Panel:
        status = ApplyPanelEdit(ctx, edit);
        edited = true;
        break;
      case Edit::Setting:
        status = ApplySetting(ctx, edit, args.Clamp, &set);
        edited = true;
        break;
      case Edit::Register:
        status = ApplyRegister(ctx, edit, args.Clamp, &set);
        edited = true;
        break;
      case Edit::Derive:
        ctx.RecomputeFrameRate();
        ctx.UpdateLineByteCount();
        break;
    }
    if (status != ExitOk) return status;
  }
  if (edited && !args.NoDerive) {
    if (!set.FrameRate) ctx.RecomputeFrameRate();
    if (!set.LineByteCount) ctx.UpdateLineByteCount();
  }
  return ExitOk;
}

namespace {
const char* CurrentVerb = nullptr;
}  // namespace

void SetCurrentVerb(const char* name) { CurrentVerb = name; }

void PrintEditsHelp(std::FILE* out) {
  std::fputs(
      "EDITS, applied in order after the image is loaded, each checked as the page that\n"
      "shows it checks an entry; then the frame rate and the line byte count follow:\n"
      "  -s KEY=VALUE  write a setting by key or id (VALUE decimal, 0x-hexadecimal or a\n"
      "                value name; 62811cli list shows them; a setting shown in\n"
      "                hexadecimal takes hexadecimal digits)\n"
      "  -r REG=VALUE  write register REG (00h to 1Fh) directly, VALUE 00h to FFh\n"
      "  -c FILE       apply a text configuration (save-config writes them); repeatable,\n"
      "                the files in order before the other edits, deriving nothing\n"
      "  --panel NAME|INDEX  apply a predefined panel (62811cli panels lists them) as\n"
      "                the Panel page does\n"
      "  --derive      recompute the frame rate, then the line byte count, here\n"
      "  --no-derive   recompute nothing: every value as stored and edited\n"
      "  --clamp       take every edit as the model does, without the pages' checks\n"
      "  --format F    read and save every image as F (raw, prc, srec, ihex); without it\n"
      "                an image of any file name is read as its content shows\n"
      "  --no-sync     say a file is saved without waiting for it to reach the disk\n"
      "                (for scripts that sync themselves; configure syncs each file\n"
      "                system once at its end); a killed save still leaves the old\n"
      "                file or the new one\n",
      out);
}

void PrintUsage(std::FILE* out) {
  std::fputs("usage:\n", out);
  for (std::size_t i = 0; i < VerbCount; ++i) std::fprintf(out, "  62811cli %s\n", Verbs[i].Usage);
  std::fputs(
      "  62811cli help VERB | VERB --help   what VERB does and takes\n"
      "  62811cli --version                 the program's version and build\n",
      out);
  PrintEditsHelp(out);
}

int UsageError(const std::string& message) {
  if (CurrentVerb != nullptr)
    std::fprintf(stderr, "62811cli: %s (see 62811cli %s --help)\n", message.c_str(), CurrentVerb);
  else std::fprintf(stderr, "62811cli: %s (see 62811cli --help)\n", message.c_str());
  return ExitUsage;
}

}  // namespace qvd::cli
