/*
 * Turns the command line's options into edits of a register configuration and carries the
 * program's input, output and messages. TakeCommonOptions checks the options and fills Args,
 * PrepareConfig then loads an image or sets up the starting values, and ApplyEdits runs the text
 * configurations and the edits over the same ConfigContext. The forced format, the first output
 * error, the bytes of standard input and the current verb are kept in static variables, so options
 * have to be taken before an image is loaded, and FinishOutput has to come after the last
 * printing.
 */
#include "cli/cli_common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/quoting.h"
#include "cli/options.h"
#include "cli/output_stream.h"
#include "cli/streams.h"
#include "cli/verbs.h"
#include "export/export_file.h"
#include "imagefiles/hal_block.h"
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

// Once nonzero it stays: Print, PrintText and PrintBytes then write nothing more, and FinishOutput
// turns it into the exit status.
int OutputError = 0;  // errno of the first failed write to standard output

// Null until TakeCommonOptions meets the option; ImageOptions and LoadImageBytes pass it on, so
// setting it later would not affect an image already loaded.
const ImageFormat* ForcedFormat = nullptr;  // --format

// The names --format takes, with the format each stands for.
struct FormatName {
  const char* Option;
  // Compared with strcmp against the ImageFormats table, so the spelling and case have to match
  // that table exactly.
  const char* Format;  // ImageFormat::Name
} const FormatNames[] = {
    {"raw", "raw"}, {"prc", "PRC"}, {"srec", "S-record"}, {"ihex", "Intel HEX"}};

// The option's spelling is matched with its case, so "RAW" finds nothing. Null stands for an
// unknown name, which TakeCommonOptions reports as an error.
const ImageFormat* FindFormat(const std::string& option) {
  for (const FormatName& name : FormatNames) {
    if (option != name.Option) continue;
    for (std::size_t i = 0; i < ImageFormatCount; ++i)
      if (std::strcmp(ImageFormats[i].Name, name.Format) == 0) return &ImageFormats[i];
  }
  return nullptr;
}

// Call it directly after the failed write, before another library call can change errno. An errno
// of 0 becomes EIO, because 0 in OutputError means no failure. A reader that closed the pipe is
// stored as EPIPE whatever the platform reported, so FinishOutput has a single value to test.
void NoteOutputError() {
  if (OutputError != 0) return;
  OutputError = errno != 0 ? errno : EIO;
  if (ReaderWentAway(OutputError)) OutputError = EPIPE;
}

// Splits "TARGET=VALUE" of -s and -r at its first '='.
bool SplitAssignment(const std::string& text, Edit* edit) {
  const std::size_t equals = text.find('=');
  // An empty target is refused but an empty value passes: "a=b=c" gives "a" and "b=c", "=5" fails,
  // and "a=" leaves the value to later checks.
  if (equals == std::string::npos || equals == 0) return false;
  edit->Target = text.substr(0, equals);
  edit->Value = text.substr(equals + 1);
  return true;
}

// "62811cli: LABEL: <message>" on standard error; ExitUsage.
int EditError(const std::string& label, const std::string& message) {
  // The status is returned rather than left to the caller, so a refusal can be written as one
  // return statement.
  std::fprintf(stderr, "62811cli: %s: %s\n", label.c_str(), message.c_str());
  return ExitUsage;
}

// How an edit names itself in what is said about it: "-s KEY=VALUE".
std::string EditLabel(const Edit& edit) {
  return (edit.What == Edit::Register ? "-r " : "-s ") + Cut(edit.Target) + "=" + Cut(edit.Value);
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What a refused entry's line leaves unsaid: the values the page allows.
std::string AllowedValues(ConfigContext& ctx, SettingId id) {
  // The text starts with a space because it is appended to the refusal. Kinds without a list or a
  // range add nothing.
  switch (EntryKindOf(id)) {
    case EntryKind::Choice: {
      if (id == setting::BitsPerPixel) return " (one of 1, 2, 4, 8)";
      const std::string names = ValueNameList(ctx, id);
      return names.empty() ? " (0 or 1)" : " (" + names + ")";
    }
    case EntryKind::Delay:
    case EntryKind::Clki: {
      std::uint32_t low = 0, high = 0;
      // The bounds are asked of the context as it stands at this edit, so the range shown can
      // reflect edits made before it.
      EntryBounds(ctx, id, &low, &high);
      return " (" + std::to_string(low) + " to " + std::to_string(high) + " " + ValueUnit(id) + ")";
    }
    default:
      return "";
  }
}

// Remembers which values the user wrote by hand, so that ApplyEdits does not overwrite them when
// it derives the rest. The flags last for the whole run of edits and are never cleared in between.
struct Explicit {
  bool FrameRate = false;
  bool LineByteCount = false;
  bool RegisterAddress = false;
};

int ApplySetting(ConfigContext& ctx, const Edit& edit, bool clamp, Explicit* set) {
  SettingId id = 0;
  // id stays 0 when the target or the value was not understood, so no flag is set then. After a
  // refused entry a flag may be set, which does no harm because ApplyEdits stops at the failing
  // status.
  const int status = ApplySettingEntry(ctx, EditLabel(edit), edit.Target, edit.Value, clamp, &id);
  if (id == setting::FrameRate) set->FrameRate = true;
  if (id == setting::LineByteCount) set->LineByteCount = true;
  if (id == setting::RegisterAddress) set->RegisterAddress = true;
  return status;
}

// The range is checked here and not while the options are read, because --clamp may follow -r on
// the command line. With --clamp, a number such as -1 or a value above FFh goes to the model
// unchanged.
int ApplyRegister(ConfigContext& ctx, const Edit& edit, bool clamp, Explicit* set) {
  std::int32_t number = 0;
  std::uint32_t value = 0;
  ParseSignedRegister(edit.Target, &number);  // both checked when the option was read
  ParseRegisterNumber(edit.Value, &value);
  if (!clamp && (number < 0 || number >= static_cast<std::int32_t>(RegisterCount))) {
    char text[80];
    std::snprintf(text, sizeof text, "there is no register %s (the registers are 00h to %02Xh)",
                  Cut(edit.Target).c_str(), static_cast<unsigned>(RegisterCount - 1));
    return EditError(EditLabel(edit), text);
  }
  if (!clamp && value > 0xFF) return EditError(EditLabel(edit), "a register holds 00h to FFh");
  const SettingDesc* lineBytes = FindSetting(setting::LineByteCount);
  // Writing the setting's register directly counts as setting the line byte count by hand;
  // otherwise the derivation at the end of ApplyEdits would replace the value just written.
  if (number == static_cast<std::int32_t>(lineBytes->Register)) set->LineByteCount = true;
  ctx.SetRegister(number, value, -1);
  return ExitOk;
}

}  // namespace

// Returns ExitOk or, with the message already printed, ExitUsage. *applied is written once both
// target and value are understood, before the page's check, so the caller must initialise it. A
// refused entry leaves the setting unwritten.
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
    return EditError(label, "no setting is called " + Quoted(target) +
                                " (62811cli list shows the keys and ids)");
  }
  // The number is tried before the name, so a text that reads as both is taken as the number; for
  // a hexadecimal setting that includes names made of the digits 0 to 9 and a to f alone.
  if (!ParseSettingNumber(id, value, &number) &&
      !FindValueByName(ctx, id, value.c_str(), &number)) {
    const std::string names = ValueNameList(ctx, id);
    return EditError(label,
                     Quoted(value) + " is neither a number nor a value name" +
                         (names.empty() ? std::string(" of this setting") : " (" + names + ")"));
  }
  if (applied) *applied = id;
  // The model gets the number as given, and neither a refusal nor an adjustment is reported on
  // this path.
  if (clamp) {
    ctx.SetSetting(id, number);
    return ExitOk;
  }
  const EntryOutcome entry = TakeSettingEntry(ctx, id, number, value.c_str());
  switch (entry.What) {
    case EntryOutcome::Refused:
      // Such a setting has no allowed values to list, so the message points to the ways of writing
      // it instead.
      if (EntryKindOf(id) == EntryKind::NotWritable)
        return EditError(label,
                         "no page writes this setting (-r writes its register; --clamp "
                         "writes it as the model takes it)");
      return EditError(label, WithoutLineEnd(entry.Text) + AllowedValues(ctx, id));
    case EntryOutcome::Adjusted:
      // An adjustment is a notice and not an error: the edit goes on and entry.Value, not the
      // number typed, is stored.
      std::fprintf(stderr, "62811cli: %s: %s\n", label.c_str(), WithoutLineEnd(entry.Text).c_str());
      break;
    case EntryOutcome::Taken:
      break;
  }
  ctx.SetSetting(id, entry.Value);
  return ExitOk;
}

// Reads the whole text or fails, leaving *value untouched on failure. A leading zero does not mean
// octal: "010" is 10 and "0x10" is 16. Signs, spaces and empty text are refused.
bool ParseNumber(const std::string& text, std::uint32_t* value) {
  std::size_t position = 0;
  unsigned base = 10;
  // At least one digit must follow the prefix: "0x" alone is read as decimal and fails at its 'x'.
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
    // Tested after each digit, so the 64-bit result cannot overflow: it is at most FFFFFFFFh
    // before the next step multiplies by 16 and adds 15. "4294967295" passes and "4294967296"
    // fails.
    if (result > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<std::uint32_t>(result);
  return true;
}

// The suffix makes the digits hexadecimal: "10h" is 16 while "10" is 10. "1F" without the suffix
// fails, and "0x1Fh", which has both marks, is refused.
bool ParseRegisterNumber(const std::string& text, std::uint32_t* value) {
  // "01h", as the registers are named in the program's texts.
  if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    const std::string digits = text.substr(0, text.size() - 1);
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
      return false;
    return ParseNumber("0x" + digits, value);
  }
  return ParseNumber(text, value);
}

bool IsHexSetting(SettingId id) {
  const SettingDesc* row = FindSetting(id);
  return row != nullptr && (row->Flags & SF_HEX) != 0;
}

// For a setting shown in hexadecimal the prefix may be left out, so "10" means 16 there and 10 for
// other settings.
bool ParseSettingNumber(SettingId id, const std::string& text, std::uint32_t* value) {
  if (!IsHexSetting(id)) return ParseNumber(text, value);
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return ParseNumber(prefixed ? text : "0x" + text, value);
}

namespace {

// A signed 32-bit number: an optional '-' before what parse reads.
bool ParseSigned(const std::string& text, bool (*parse)(const std::string&, std::uint32_t*),
                 std::int32_t* value) {
  // Only one '-' is taken off: the rest of "--5" still starts with '-', which the unsigned parsers
  // refuse, and "-" alone leaves an empty text, refused as well.
  const bool negative = !text.empty() && text[0] == '-';
  std::uint32_t magnitude = 0;
  if (!parse(negative ? text.substr(1) : text, &magnitude)) return false;
  // The negative range reaches one further than the positive: "-0x80000000" is accepted,
  // "0x80000000" is not. The subtraction from 0u is unsigned, so that the lowest value needs no
  // signed negation, which would overflow.
  if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
  *value =
      negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace

bool ParseSignedNumber(const std::string& text, std::int32_t* value) {
  return ParseSigned(text, ParseNumber, value);
}

bool ParseSignedRegister(const std::string& text, std::int32_t* value) {
  return ParseSigned(text, ParseRegisterNumber, value);
}

namespace {

// clang-format off
constexpr Option EditOptionRows[] = {
    {"-i", "IMAGE", "read the configuration from IMAGE (- standard input; write\n"
                    "then needs -o COPY)"},
    {"-s", "KEY=VALUE", "write a setting by key or id (VALUE decimal, 0x-hexadecimal or a\n"
                        "value name; 62811cli list shows them; a setting shown in\n"
                        "hexadecimal takes hexadecimal digits)", true},
    {"-r", "REG=VALUE", "write register REG (00h to 1Fh) directly, VALUE 00h to FFh\n"
                        "(a number, or hexadecimal digits and h: -r 01h=84h)", true},
    {"-c", "FILE", "apply a text configuration (save-config writes it); repeatable,\n"
                   "the files in order before the other edits, deriving nothing;\n"
                   "- standard input, or a pipe: -c <(git show HEAD:lcd.cfg)", true},
    {"--panel", "NAME|INDEX", "apply a predefined panel (62811cli panels lists them) as\n"
                              "the Panel page does", true},
    {"--derive", nullptr, "recompute the frame rate, then the line byte count, here", true},
    {"--no-derive", nullptr, "recompute nothing: every value as stored and edited"},
    {"--clamp", nullptr, "take every edit as the model does, without the pages' checks"},
    {"--format", "raw|prc|srec|ihex", FormatOptionHelp},
    {"--no-sync", nullptr, "say a file is saved without waiting for it to reach the disk\n"
                           "(for scripts that sync themselves; configure syncs each file\n"
                           "system once at its end); a killed save still leaves the old\n"
                           "file or the new one"},
};
// clang-format on

}  // namespace

// PrintEditsHelp leaves out the first row by its position, so "-i" has to stay at the top of the
// rows.
const OptionTable EditOptions = EditOptionRows;

bool Args::Has(const char* name) const { return ValueOf(name) != nullptr; }

// The loop runs to the end on purpose, so the last of several equal options wins. The pointer
// leads into Given and is valid only while that list is unchanged; for an option without a value
// it is still not null, which Has relies on.
const std::string* Args::ValueOf(const char* name) const {
  const std::string* value = nullptr;
  for (const GivenOption& given : Given)
    if (std::strcmp(given.Definition->Name, name) == 0) value = &given.Value;
  return value;
}

// Options that belong to a verb alone are passed over without an error. Edits keep the order of
// the command line, since ApplyEdits depends on it, while a repeated -i replaces the image given
// before.
bool TakeCommonOptions(Args* args, std::string* error) {
  for (const GivenOption& given : args->Given) {
    const std::string arg = given.Definition->Name;
    const std::string& value = given.Value;
    if (arg == "-i") {
      args->Image = value;
      args->HasImage = true;
    } else if (arg == "-s" || arg == "-r") {
      // For -r the numbers are parsed just to refuse malformed text early and are then dropped;
      // ApplyRegister parses the same texts again and can therefore ignore the parsers' results.
      Edit edit{arg == "-s" ? Edit::Setting : Edit::Register, "", ""};
      std::int32_t number = 0;
      std::uint32_t byte = 0;
      if (!SplitAssignment(value, &edit) ||
          (edit.What == Edit::Register && (!ParseSignedRegister(edit.Target, &number) ||
                                           !ParseRegisterNumber(edit.Value, &byte)))) {
        *error = "malformed " + arg + " " + Cut(value) +
                 (arg == "-s" ? " (expected KEY=VALUE or ID=VALUE)" : " (expected REG=VALUE)");
        return false;
      }
      args->Edits.push_back(edit);
    } else if (arg == "-c" || arg == "--panel") {
      // The file's name goes in Target and Value stays empty. ApplyEdits passes over this entry
      // for -c, as it takes the contents from Args::Configs.
      args->Edits.push_back(Edit{arg == "-c" ? Edit::ConfigFile : Edit::Panel, value, ""});
    } else if (arg == "--derive") {
      args->Edits.push_back(Edit{Edit::Derive, "", ""});
    } else if (arg == "--no-derive") {
      args->NoDerive = true;
    } else if (arg == "--no-sync") {
      args->NoSync = true;
      // Acts on the shared file system object at once, so it holds for saves made after the
      // options are taken.
      SystemFileSystem().SetSyncing(false);
    } else if (arg == "--clamp") {
      args->Clamp = true;
    } else if (arg == "--format") {
      ForcedFormat = FindFormat(value);
      if (!ForcedFormat) {
        *error = "--format takes raw, prc, srec or ihex, not " + Quoted(value);
        return false;
      }
    }
  }
  return true;
}

// For "-" the result is ExitOk even if the write failed: the failure waits in OutputError until
// FinishOutput reports it.
int WriteOutput(const std::string& path, const std::string& bytes) {
  if (path == "-") {
#ifdef _WIN32
    // In text mode Windows would write each 0Ah byte as 0Dh 0Ah and so corrupt an image.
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

// Meant as the program's last step on standard output. The given status is kept only when the
// output succeeded; an output failure replaces it, even if it was itself an error.
int FinishOutput(int status) {
  if (OutputError == 0) {
    // Buffered text may reach the system only here, so a full disk can show up at the flush
    // although each Print before it succeeded.
    if (std::fflush(stdout) != 0) NoteOutputError();
    else if (std::ferror(stdout))  // a write that bypassed Print failed
      OutputError = ReaderWentAway(EIO) ? EPIPE : EIO;
  }
  if (OutputError == 0) return status;
  // A reader that stopped early, as "head" does, gets its own status and no message.
  if (OutputError == EPIPE) return ExitBrokenPipe;
  std::fprintf(stderr, "62811cli: standard output could not be written: %s\n",
               std::strerror(OutputError));
  return ExitOpenFailed;
}

void StderrReporter::Report(Kind, const char* text) {
  std::fprintf(stderr, "62811cli: %s\n", OneLineMessage(text).c_str());
  Failed = true;
}

void StderrReporter::ReportFailure(Action action, const char* path, const Failure& failure,
                                   const char* whyText, const char* text) {
  // A failed write is put on one line together with its reason; other actions keep the base
  // class's handling.
  if (action != Action::Write) return Reporter::ReportFailure(action, path, failure, whyText, text);
  std::fprintf(stderr, "62811cli: %s: %s\n", OneLineMessage(text).c_str(),
               OneLineMessage(whyText).c_str());
  Failed = true;
}

// The line has no line end, which the caller adds. journal is used only for SetAside, the case
// that leaves the switch.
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
  // Failed is not set: a recovery is a notice, and the command can still succeed.
  std::fprintf(stderr, "%s\n", RecoveryLine(what, path, journal).c_str());
}

FileOptions ImageOptions() {
  FileOptions options;
  // A file's extension must not decide its format here; that is left to --format, or to its
  // contents when Format is null.
  options.ByExtension = false;
  options.Format = ForcedFormat;
  return options;
}

// Separates a file that holds no configuration from one that could not be read. The third test
// needs a forced format, whose own reason is then compared.
bool NotAnImage(const Failure& failure, const FileOptions& options) {
  return failure.Why == Reason::NoConfigData || failure.Why == Reason::ZeroLength ||
         (options.Format && failure.Why == options.Format->NotInFormat);
}

// Standard input can be read only once, so the first call keeps its bytes or its failure and later
// calls get the same again. The bytes belong to this function and last as long as the program;
// *failure is written only on failure.
bool StandardInputBytes(const std::string** bytes, Failure* failure) {
  // The most standard input may hold: an image of ours is far smaller.
  constexpr std::size_t Most = std::size_t{1} << 30;
  static std::string read;
  static bool done = false, good = false;
  static Failure why;
  if (!done) {
    done = true;
    bool longer = false;
    good = ReadStandardInput(Most, &read, &longer, &why);
    // Input beyond the limit of 1 GiB is turned into a failure, so a cut-off image is never handed
    // on as if it were complete.
    if (good && longer) why = {Reason::OutOfMemory}, good = false;
  }
  *bytes = &read;
  if (!good) *failure = why;
  return good;
}

bool LoadInputImage(ConfigContext& ctx, const std::string** input, FoundBlock* found,
                    bool* bigEndian) {
  Failure failure;
  if (!StandardInputBytes(input, &failure)) {
    std::fprintf(
        stderr, "62811cli: %s\n",
        OneLineMessage(FillMessage(MsgOpenFailed, "-", FailureText(failure).c_str())).c_str());
    return false;
  }
  return LoadImageBytes(ctx, "-", **input, found, bigEndian);
}

bool LoadImageBytes(ConfigContext& ctx, const std::string& name, const std::string& bytes,
                    FoundBlock* found, bool* bigEndian) {
  // Stands for empty input, where the block search is not called and so gives no reason of its
  // own.
  Reason why = Reason::ZeroLength;
  if (!bytes.empty() && LoadHalBlock(ctx, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size(), &why, found, ForcedFormat)) {
    // The byte order is judged from the record as stored in the image. *bigEndian is written only
    // on success, and found must be given since it is read here.
    if (bigEndian) {
      HAL_STRUCT stored;
      std::memcpy(&stored, found->Stored, sizeof stored);
      *bigEndian = IsBigEndianRecord(stored);
    }
    return true;
  }
  std::fprintf(stderr, "62811cli: %s\n",
               OneLineMessage(FillMessage(MsgOpenFailed, name.c_str(), ReasonText(why))).c_str());
  return false;
}

bool LoadImageFile(ConfigContext& ctx, const std::string& path, bool* bigEndian) {
  if (IsStandardInput(path)) {
    const std::string* bytes = nullptr;
    FoundBlock found;
    return LoadInputImage(ctx, &bytes, &found, bigEndian);
  }
  StderrReporter reporter;
  FileOptions options = ImageOptions();
  options.BigEndian = bigEndian;
  return OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options);
}

// An image's values are kept as stored, with nothing derived. bigEndian may be null; otherwise it
// is false unless the image, or without one the last text configuration that names a byte order,
// says big-endian.
int PrepareConfig(ConfigContext& ctx, const Args& args, bool* bigEndian) {
  // Loading always gets a valid pointer, even when the caller did not ask for the byte order.
  bool big = false;
  if (bigEndian) *bigEndian = false;
  if (args.HasImage) {
    if (!LoadImageFile(ctx, args.Image, &big)) return ExitOpenFailed;
    if (bigEndian) *bigEndian = big;
    return ExitOk;
  }
  // Without an image, the byte order the files were taken from.
  for (const TextConfig& config : args.Configs)
    if (config.ByteOrder != 0 && bigEndian) *bigEndian = config.ByteOrder == 2;
  // The configuration the main window starts with.
  ctx.RecomputeFrameRate();
  // The frame rate comes first, the order also used by --derive and at the end of ApplyEdits.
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
  // A text that parses as a number is looked up only as an id: an unknown one gives 0 and is not
  // tried as a key. 0 therefore means "not found" to the callers.
  if (ParseNumber(text, &id)) return FindSetting(static_cast<SettingId>(id)) ? id : 0;
  std::string key = text;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return FindSettingKey(key.c_str());
}

// Stops at the first failing edit and returns its status, with the edits before it already made in
// ctx, so a caller must not save after a failure. *orderedAddress is written only on success.
int ApplyEdits(ConfigContext& ctx, const Args& args, bool bigEndian, bool* orderedAddress) {
  bool ordered = false;
  for (const TextConfig& config : args.Configs) {
    if (const int status = ApplyTextConfig(ctx, config, args.Clamp, bigEndian)) return status;
    ordered = ordered || SetsOrderedRegisterAddress(config);
  }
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
        // An address written by -s takes back what a text configuration said about its order. The
        // flag stays set, so later edits cannot bring it back.
        ordered = ordered && !set.RegisterAddress;
        edited = true;
        break;
      case Edit::Register:
        status = ApplyRegister(ctx, edit, args.Clamp, &set);
        edited = true;
        break;
      case Edit::Derive:
        // An explicit --derive recomputes at its place in the order, even values set earlier by -s
        // and even with --no-derive.
        ctx.RecomputeFrameRate();
        ctx.UpdateLineByteCount();
        break;
    }
    if (status != ExitOk) return status;
  }
  // Text configurations and --derive do not count as edits, so -c alone derives nothing. After
  // "-s" on the line byte count, the frame rate is still recomputed but the count stays as given.
  if (edited && !args.NoDerive) {
    if (!set.FrameRate) ctx.RecomputeFrameRate();
    if (!set.LineByteCount) ctx.UpdateLineByteCount();
  }
  if (orderedAddress) *orderedAddress = ordered;
  return ExitOk;
}

namespace {
const char* CurrentVerb = nullptr;
}  // namespace

// Keeps the pointer and not a copy, so the name must outlive later calls of UsageError.
void SetCurrentVerb(const char* name) { CurrentVerb = name; }

void PrintEditsHelp(std::FILE* out) {
  std::fputs(
      "EDITS, applied in order after the image is loaded, each checked as the page that\n"
      "shows it checks an entry; then the frame rate and the line byte count follow:\n",
      out);
  // -i IMAGE is the verb's own line: the EDITS follow it.
  PrintOptionLines(EditOptions.subspan(1), out);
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

// Points to the current verb's help once SetCurrentVerb has been called, and to the general help
// before that.
int UsageError(const std::string& message) {
  if (CurrentVerb != nullptr)
    std::fprintf(stderr, "62811cli: %s (see 62811cli %s --help)\n", message.c_str(), CurrentVerb);
  else std::fprintf(stderr, "62811cli: %s (see 62811cli --help)\n", message.c_str());
  return ExitUsage;
}

}  // namespace qvd::cli
