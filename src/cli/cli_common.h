// Shared pieces of the command-line companion: the common options, the
// configuration a verb starts from, and the usage text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/text_config.h"
#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"
#include "model/config_context.h"

namespace qvd::cli {

// One configuration edit, applied in the order given on the command line
// (the -c files all before the others).
struct Edit {
  enum Kind { Setting, Register, Derive, ConfigFile, Panel } What;
  std::string Target;  // -s: the key or id; -r: the register number; -c: the file;
                       // --panel: the name or index, as given
  std::string Value;   // -s, -r: as given, a number or a value name; --panel: the
                       // panel's index once ReadEditFiles has found it
};

struct Args {
  std::string Verb;
  std::string Image;  // -i IMAGE
  bool HasImage = false;
  std::vector<Edit> Edits;          // -s, -r, --derive, -c, --panel
  std::vector<TextConfig> Configs;  // the -c files in order, as ReadEditFiles read them
  bool Clamp = false;               // --clamp: every edit as the model takes it
  bool NoDerive = false;            // --no-derive: nothing recomputed after the edits
  bool NoSync = false;              // --no-sync: no file put on the disk singly
  std::vector<GivenOption> Given;   // every option given, in order
  std::vector<std::string> Rest;    // the operands, in order, for the verb

  // Whether the option called name ("--json") was given.
  bool Has(const char* name) const;
  // The value of the last option called name given, or nullptr.
  const std::string* ValueOf(const char* name) const;
};

// The options of every verb that takes edits: -i IMAGE and the EDITS.
extern const OptionTable EditOptions;
// The help of --format, which the verbs that read images without edits
// (diff, serve) list too.
inline constexpr char FormatOptionHelp[] =
    "read and save every image as raw, prc, srec or ihex;\n"
    "else an image of any file name is read as its content shows";

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitCheckErrors = 1;
constexpr int ExitUsage = 2;
constexpr int ExitOpenFailed = 3;    // also: standard output could not be written
constexpr int ExitBrokenPipe = 141;  // the reader of standard output went away, as a shell
                                     // reports a program that SIGPIPE ended

// Standard output of the verbs: every write goes through these, which keep
// the reason of the first failure; after it nothing more is written.
void Print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void PrintText(const char* text);
void PrintBytes(const void* data, std::size_t size);

// Ends the output of a verb that returned status: flushes standard output
// and returns status when all of it was written. Otherwise prints
// "62811cli: standard output could not be written: REASON" on standard
// error and returns ExitOpenFailed, or, when the reader went away (EPIPE),
// returns ExitBrokenPipe without a word.
int FinishOutput(int status);

// Puts a verb's whole output where -o says: standard output for "-" (the
// bytes as they are, no text-mode translation; a failure is reported when
// the verb ends), else the file at path, written whole through the file
// layer (a failure on standard error). ExitOk or ExitOpenFailed.
int WriteOutput(const std::string& path, const std::string& bytes);

// Takes the common options of args.Given (those of EditOptions, and
// --format) into args: the edits in order, -i, the flags. False with a short
// explanation in *error when one is malformed.
bool TakeCommonOptions(Args* args, std::string* error);

// A decimal or 0x-hexadecimal 32-bit unsigned number, the whole text.
bool ParseNumber(const std::string& text, std::uint32_t* value);
// The value of setting id as -s and text configurations take it: in
// hexadecimal, with or without 0x, for a setting shown in hexadecimal (as
// get prints it, so that its text reads back as the same value), else as
// ParseNumber reads it.
bool ParseSettingNumber(SettingId id, const std::string& text, std::uint32_t* value);
// Whether setting id is shown, and read, in hexadecimal.
bool IsHexSetting(SettingId id);
// A decimal signed 32-bit number (setting ids may be anything).
bool ParseSignedNumber(const std::string& text, std::int32_t* value);
// A register number or byte as -r and reg lines take it: as ParseNumber
// reads it, or hexadecimal digits followed by h, as the program's texts
// name registers ("01h", "1Fh").
bool ParseRegisterNumber(const std::string& text, std::uint32_t* value);
// A signed register number (--clamp passes any number): '-' and then as
// ParseRegisterNumber reads it.
bool ParseSignedRegister(const std::string& text, std::int32_t* value);

// Loads -i IMAGE into ctx (as loaded, nothing recomputed) or, without -i,
// prepares the configuration the main window starts with. Prints the failure
// on standard error and returns ExitOpenFailed, else ExitOk. *bigEndian,
// when given, receives the byte order ctx holds the register address in:
// the image's, else that of the last -c file that names one, else little.
int PrepareConfig(ConfigContext& ctx, const Args& args, bool* bigEndian = nullptr);

// Every report on a line of standard error; a failure to write a whole
// file with its reason after a colon. Failed tells whether anything was
// reported.
class StderrReporter : public Reporter {
 public:
  void Report(Kind kind, const char* text) override;
  void ReportFailure(Action action, const char* path, const Failure& failure, const char* whyText,
                     const char* text) override;
  // "62811cli: PATH: ..." on a line of its own; not a failure.
  void ReportRecovery(Recovery what, const char* path, const char* journal,
                      const char* text) override;
  bool Failed = false;
};

// The line that tells what opening path did about an interrupted save of
// it (Reporter::ReportRecovery), without its line end.
std::string RecoveryLine(Reporter::Recovery what, const char* path, const char* journal);

// How every verb takes an image file: any name, the content deciding in the
// program's format order, or the one format that --format forces (which
// ParseCommon records here).
FileOptions ImageOptions();

// Whether a file failed to open or save because it holds no image of ours
// at all, as options take images: none of the formats tried finds a block
// (nor the one forced), or the file is empty. Configure passes over such a
// file of a folder (Skipped); anything else, a damaged image too, fails.
bool NotAnImage(const Failure& failure, const FileOptions& options);

// Loads one image file into ctx (OpenConfigFile with ImageOptions; "-":
// the image standard input holds); on failure prints the open-failure text
// on standard error and returns false. *bigEndian, when given, tells whether
// the image stores the record big-endian (the model keeps the register
// address in that order).
bool LoadImageFile(ConfigContext& ctx, const std::string& path, bool* bigEndian = nullptr);

// Standard input, read whole once for the run (-i -, -c -, diff -): false
// with *failure saying why it could not be.
bool StandardInputBytes(const std::string** bytes, Failure* failure);

// Loads the image standard input holds into ctx as LoadImageFile loads a
// file, naming it "-" in its failure; *bytes is then the image, *found
// keeps its block for a store into the same bytes.
bool LoadInputImage(ConfigContext& ctx, const std::string** bytes, FoundBlock* found,
                    bool* bigEndian);
// Loads the image in bytes (read from standard input or a pipe) as
// LoadImageFile loads a file, naming it name in its failure.
bool LoadImageBytes(ConfigContext& ctx, const std::string& name, const std::string& bytes,
                    FoundBlock* found, bool* bigEndian);

// The unit of a setting's value as GetSetting gives it (the clocks in Hz,
// the memory in bytes), or nullptr for a value without one.
const char* ValueUnit(SettingId id);

// The setting that text names: a key ("panel_width") or an id ("34"); 0 when
// it names none.
SettingId FindSettingByName(const std::string& text);

// Applies the edits of args in order, each taken as the page that shows the
// setting takes an entry (or, with --clamp, as SetSetting and SetRegister
// take it), then recomputes what the pages recompute after a change (the
// frame rate, then the line byte count) unless --no-derive or the run set
// that value itself; with no -s or -r nothing is recomputed. Notes go to
// standard error. Returns ExitOk, or ExitUsage after the one line of the
// first edit refused (the configuration is then not to be used). The -c
// files come first, each applied as ApplyTextConfig does (bigEndian: the
// order ctx holds the register address in, as PrepareConfig gave it): they
// count as no edit, so that a run with only -c derives nothing.
// *orderedAddress, when given, tells whether the register address in the
// end is one a -c file set in its own byte order (no later -s set it).
int ApplyEdits(ConfigContext& ctx, const Args& args, bool bigEndian = false,
               bool* orderedAddress = nullptr);

// Takes value for the setting that target names (key or id) as -s does;
// what it says on standard error begins "62811cli: LABEL: ". *id, when
// given, receives the setting taken. ExitOk, or ExitUsage when refused.
int ApplySettingEntry(ConfigContext& ctx, const std::string& label, const std::string& target,
                      const std::string& value, bool clamp, SettingId* id = nullptr);

// Before a verb that takes edits runs: reads and parses every -c file into
// args.Configs (a later line that overrides an earlier one's value says so
// on standard error), and finds the panel of each --panel among the
// predefined panels as the program loads them. ExitOk; ExitUsage after the
// line naming a bad line or an unknown panel; ExitOpenFailed when a file
// cannot be read.
int ReadEditFiles(Args& args);

// Applies the --panel edit (as ReadEditFiles found it) as the Panel page
// applies a chosen panel; its note goes to standard error. ExitOk, or
// ExitUsage for a disqualified panel.
int ApplyPanelEdit(ConfigContext& ctx, const Edit& edit);

// Prints "62811cli: <message> (see 62811cli VERB --help)" on standard error,
// one line, VERB the verb being run (62811cli --help before one is known);
// returns ExitUsage.
int UsageError(const std::string& message);
// The verb that UsageError points to; set by main.
void SetCurrentVerb(const char* name);
// The whole usage: every verb's synopsis, then the EDITS.
void PrintUsage(std::FILE* out);
// The EDITS and the options every verb that takes edits knows.
void PrintEditsHelp(std::FILE* out);

}  // namespace qvd::cli
