// Opening a program image into the configuration and saving the
// configuration into a program image, in place or into a copy; and writing
// a whole file (the exports) the same careful way. Every failure ends in one
// warning to the user that names the file and the reason.
//
// A file is read with ordinary reads under a shared lock; a save works out
// the new bytes in memory first and only then touches the file, under an
// exclusive lock: the changed bytes in place when the length stays, else a
// complete new file beside it that replaces it in one step. A failed save
// leaves the file's bytes, length and times as they were and no new file.
#pragma once

#include <functional>

#include "imagefiles/file_system.h"
#include "model/config_context.h"
#include "model/reporter.h"

namespace qvd {

extern const char MsgTypeNotSupported[];   // "The file type is not supported."
extern const char MsgZeroLength[];         // "The specified file has a length of zero."
extern const char MsgOpenFailed[];         // "File \"%s\" could not be opened because:\n\n%s"
extern const char MsgSaveFailed[];         // "File \"%s\" could not be saved because:\n\n%s"
extern const char MsgSaved[];              // "Configuration data saved in file \"%s\"."
extern const char MsgNotRegularFile[];     // a folder, device or pipe where a file belongs
extern const char MsgChangedWhileRead[];   // the file got shorter while it was read
extern const char MsgChangedWhileSaved[];  // the file was cut or replaced during the save
extern const char MsgFileLocked[];         // another program kept the save lock

// Room for the system's text of an error.
constexpr std::size_t ErrorTextSize = 4096;

// The accepted extensions, in the order they are tested.
extern const char* const ConfigFileExtensions[];
extern const std::size_t ConfigFileExtensionCount;

// Whether name ends with extension (dot included), ignoring case.
bool HasExtension(const char* name, const char* extension);

// True when the block was loaded into ctx; else the reporter has had the
// warning and ctx is unchanged.
bool OpenConfigFile(ConfigContext& ctx, const char* path, Reporter& reporter,
                    FileSystem& files = SystemFileSystem());

// Writes ctx's record into target (nullptr, or a name of the source file
// itself: source in place; otherwise a copy of source with the record
// written, which replaces a file of that name). preserve keeps the target's
// display buffer address. True when written; else the reporter has had the
// warning, an existing target is as it was and no copy made here is left.
bool SaveConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    Reporter& reporter, FileSystem& files = SystemFileSystem());

// Opens source as OpenConfigFile does, lets edit change ctx, and saves into
// target as SaveConfigFile does, reading the file once (in place: under one
// exclusive lock from the read to the write, so that no other save comes
// between). An edit that returns false refuses: nothing is written and
// nothing more reported. True when written; else false, and the reporter
// has had the one warning of the open or of the save that failed, or the
// edit refused.
bool EditConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    const std::function<bool(ConfigContext&)>& edit, Reporter& reporter,
                    FileSystem& files = SystemFileSystem());

// Makes bytes the whole contents of path: a regular file (or a new name)
// through a new file beside it that replaces it once complete, so that a
// failure leaves the old file; a device or a pipe that has a reader
// directly. False with the system's error code in *error (ErrorNotRegularFile
// and ErrorLockTimeout included) and nothing changed.
bool WriteWholeFile(const char* path, const void* bytes, std::size_t length, unsigned long* error,
                    FileSystem& files = SystemFileSystem());

// The text for an error code of WriteWholeFile: ours, or the system's.
void FileErrorText(unsigned long error, char* text, std::size_t size,
                   FileSystem& files = SystemFileSystem());

}  // namespace qvd
