// Opening a program image into the configuration and saving the
// configuration into a program image, in place or into a copy; and writing
// a whole file (the exports) the same careful way. Every failure ends in one
// warning to the user that names the file and the reason.
//
// A file is read with ordinary reads under a shared lock; a save works out
// the new bytes in memory first and only then touches the file, under an
// exclusive lock, so that whatever stops it (a failure, a kill, a power cut)
// the file is the old one or the new one: a change within one 4 KiB page in
// place; anything larger through a complete new file beside it that
// replaces it in one step; where the file cannot be replaced, in place after
// a journal of its old bytes (save_journal.h), which the next open of the
// file puts back if the save was cut off. Every file written is on the disk
// before the save reports success (unless the file system is not Syncing).
// A failed save leaves the file's bytes, length and times as they were and
// no new file.
//
// FileOptions say which names are taken, which formats are tried and
// whether a save is only worked out; the default is the program's own way.
// Saves on several threads at once each take their own FileSystem object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imagefiles/file_system.h"
#include "model/config_context.h"
#include "model/reporter.h"

namespace qvd {

// The failures of opening and saving: the form filled with the file and
// the failure's text (FailureText).
extern const char MsgOpenFailed[];  // "File \"%s\" could not be opened because:\n\n%s"
extern const char MsgSaveFailed[];  // "File \"%s\" could not be saved because:\n\n%s"
extern const char MsgSaved[];       // "Configuration data saved in file \"%s\"."
// The target of a copy that goes to standard output, written as it is made
// (on every system: the Windows side takes it for its standard output).
extern const char StandardOutputName[];
// What opening did about a save of the file that was cut off (%s the file;
// the second %s the journal's new name): Reporter::ReportRecovery's texts.
extern const char MsgSaveUndone[];
extern const char MsgSaveUndoneInMemory[];
extern const char MsgJournalSetAside[];

// Room for the system's text of an error.
constexpr std::size_t ErrorTextSize = 4096;

// The accepted extensions, in the order they are tested.
extern const char* const ConfigFileExtensions[];
extern const std::size_t ConfigFileExtensionCount;

// form ("...%s...%s...", as MsgOpenFailed) filled with the two texts.
std::string FillMessage(const char* form, const char* first, const char* second = "");
// A message on one line, for a line of a report: the program's blank line
// after "because:" and every other run of line ends become one space.
std::string OneLineMessage(const std::string& text);

// Whether name ends with extension (dot included), ignoring case.
bool HasExtension(const char* name, const char* extension);

struct ImageFormat;  // imagefiles/image_format.h

// What a save would write, worked out by a dry run (FileOptions::DryRun).
struct SavePreview {
  std::uint64_t OldSize = 0;  // of the file read (the source, for a copy)
  std::uint64_t NewSize = 0;  // of the file that would be written
  // The bytes that would differ from the file read: at the same offsets when
  // the length stays, else the length of the part that would be rewritten.
  std::uint64_t Differing = 0;

  bool Unchanged() const { return OldSize == NewSize && Differing == 0; }
};

// How the functions below take a name and a file. The default is the
// program's own way.
struct FileOptions {
  // The program's rule: only a name ending in one of ConfigFileExtensions is
  // opened or saved (Reason::TypeNotSupported otherwise). False: any name, the
  // content deciding what the image is.
  bool ByExtension = true;
  // The one format to read and save the image as (its NotInFormat when it
  // finds nothing there); nullptr: the formats in their order, the first
  // that finds the block deciding.
  const ImageFormat* Format = nullptr;
  // Given, a save touches nothing: it reads the file as a reader does
  // (shared lock), after checking, for a save in place, that the file opens
  // for writing; works out the change as a save would; and describes it
  // here. True then means the save would be made as described.
  SavePreview* DryRun = nullptr;
  // True: an open changes nothing on the disk, not even to undo a save of
  // the file that was cut off (the image is read as it was before that save
  // instead), as with a dry run.
  bool ReadOnly = false;
  // Given, OpenConfigFile (and EditConfigFile, before its edit) tells here
  // whether the image stores the record big-endian (the configuration holds it in the machine's
  // order, but for the register address, which it keeps as the image stores it).
  bool* BigEndian = nullptr;
  // Given, OpenConfigFile tells here the format the block was found in.
  const ImageFormat** FoundFormat = nullptr;
};

// True when the block was loaded into ctx; else the reporter has had the
// warning and ctx is unchanged. A save of the file that was cut off is
// undone first (the reporter told, with ReportRecovery), here as in every
// function below that reads an image.
bool OpenConfigFile(ConfigContext& ctx, const char* path, Reporter& reporter,
                    FileSystem& files = SystemFileSystem(), const FileOptions& options = {});

// Writes ctx's record into target (nullptr, or a name of the source file
// itself: source in place; otherwise a copy of source with the record
// written, which replaces a file of that name). preserve keeps the target's
// display buffer address. True when written; else the reporter has had the
// warning, an existing target is as it was and no copy made here is left.
bool SaveConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    Reporter& reporter, FileSystem& files = SystemFileSystem(),
                    const FileOptions& options = {});

// Opens source as OpenConfigFile does, lets edit change ctx, and saves into
// target as SaveConfigFile does, reading the file once (in place: under one
// exclusive lock from the read to the write, so that no other save comes
// between). An edit that returns false refuses: nothing is written and
// nothing more reported. True when written; else false, and the reporter
// has had the one warning of the open or of the save that failed, or the
// edit refused.
bool EditConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    const std::function<bool(ConfigContext&)>& edit, Reporter& reporter,
                    FileSystem& files = SystemFileSystem(), const FileOptions& options = {});

}  // namespace qvd
