// Opening a program image into the configuration and saving the
// configuration into a program image, in place or into a copy. Both work on
// a mapped view of the whole file; every failure ends in one warning to the
// user that names the file and the reason.
#pragma once

#include "imagefiles/file_system.h"
#include "model/config_context.h"

namespace qvd {

extern const char MsgTypeNotSupported[];  // "The file type is not supported."
extern const char MsgZeroLength[];        // "The specified file has a length of zero."
extern const char MsgOpenFailed[];        // "File \"%s\" could not be opened because:\n\n%s"
extern const char MsgSaveFailed[];        // "File \"%s\" could not be saved because:\n\n%s"
extern const char MsgSaved[];             // "Configuration data saved in file \"%s\"."

// Room for the system's text of an error.
constexpr std::size_t ErrorTextSize = 4096;

// Where failures go: a message box in the program, standard error in the
// command-line companion.
class FileReporter {
 public:
  virtual ~FileReporter() = default;
  virtual void Warning(const char* text) = 0;
};

// The accepted extensions, in the order they are tested.
extern const char* const ConfigFileExtensions[];
extern const std::size_t ConfigFileExtensionCount;

// Whether name ends with extension (dot included), ignoring case.
bool HasExtension(const char* name, const char* extension);

// True when the block was loaded into ctx; else the reporter has had the
// warning and ctx is unchanged.
bool OpenConfigFile(ConfigContext& ctx, const char* path, FileReporter& reporter,
                    FileSystem& files = SystemFileSystem());

// Writes ctx's record into target (nullptr or equal to source ignoring case:
// source in place; otherwise source is copied to target first; onto an
// existing target the copy is patched under a temporary name beside it and
// then replaces the target). preserve keeps the target's display buffer
// address. True when written; else the reporter has had the warning, an
// existing target is as it was and no copy made here is left.
bool SaveConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    FileReporter& reporter, FileSystem& files = SystemFileSystem());

}  // namespace qvd
