#include "imagefiles/config_file.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "imagefiles/image_format.h"
#include "imagefiles/srecord_image.h"

namespace qvd {

const char MsgTypeNotSupported[] = "The file type is not supported.";
const char MsgZeroLength[] = "The specified file has a length of zero.";
const char MsgOpenFailed[] = "File \"%s\" could not be opened because:\n\n%s";
const char MsgSaveFailed[] = "File \"%s\" could not be saved because:\n\n%s";
const char MsgSaved[] = "Configuration data saved in file \"%s\".";

const char* const ConfigFileExtensions[] = {".EXE", ".ELF", ".S9", ".IDP", ".LVB", ".PRC"};
const std::size_t ConfigFileExtensionCount = sizeof(ConfigFileExtensions) / sizeof(ConfigFileExtensions[0]);

namespace {

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

bool IsAccepted(const char* path) {
  for (std::size_t i = 0; i < ConfigFileExtensionCount; ++i) {
    if (HasExtension(path, ConfigFileExtensions[i])) return true;
  }
  return false;
}

// Why an operation failed: a fixed text, or else the system's error code
// taken right when the failing step returned.
struct Failure {
  const char* Reason = nullptr;
  unsigned long Error = 0;

  void FromSystem(FileSystem& files) {
    Reason = nullptr;
    Error = files.LastError();
  }
};

// Fills form ("...%s...%s...") with the path and the reason and hands it
// to the reporter.
void Report(FileReporter& reporter, FileSystem& files, const char* form, const char* path, const Failure& failure) {
  char systemText[ErrorTextSize];
  const char* reason = failure.Reason;
  if (!reason) {
    files.ErrorText(failure.Error, systemText, sizeof systemText);
    reason = systemText;
  }
  std::string text;
  const std::size_t length = std::strlen(form) + std::strlen(path) + std::strlen(reason);
  text.resize(length + 1);
  const int n = std::snprintf(text.data(), text.size(), form, path, reason);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  reporter.Warning(text.c_str());
}

// Steps of a save once the target exists: open, map with headroom, store,
// set the true length, the times. Sets stored or failure.
void SaveOpenFile(ConfigContext& ctx, const char* path, bool preserve, FileSystem& files, Failure& failure,
                  bool& stored) {
  FileSystem::File* file = files.Open(path, true);
  if (!file) {
    failure.FromSystem(files);
    return;
  }
  FileTimes times;
  const bool haveTimes = files.GetTimes(file, &times);
  std::uint64_t size = 0;
  if (!files.Size(file, &size)) {
    failure.FromSystem(files);
  } else if (size == 0) {
    failure.Reason = MsgZeroLength;
  } else if (size > SIZE_MAX - SaveHeadroom) {
    failure.Reason = MsgOutOfMemory;  // more than this process can map
  } else if (!files.CreateMapping(file, size + SaveHeadroom, true)) {
    failure.FromSystem(files);
  } else {
    std::size_t length = static_cast<std::size_t>(size);
    if (std::uint8_t* view = files.MapView(file)) {
      stored = ctx.StoreHalBlock(view, &length, length + SaveHeadroom, preserve, &failure.Reason);
      files.UnmapView(file);
    } else {
      failure.FromSystem(files);
    }
    files.CloseMapping(file);
    // The file's true length again, as the rewrite left it or as it was.
    if (!files.SetEnd(file, length) && stored) {
      stored = false;
      failure.FromSystem(files);
    }
    if (stored) times = files.Now(times);
  }
  // A failed save leaves all three times as they were.
  if (haveTimes) files.SetTimes(file, times);
  files.Close(file);
}

}  // namespace

bool HasExtension(const char* name, const char* extension) {
  const std::size_t n = std::strlen(name);
  const std::size_t e = std::strlen(extension);
  return n >= e && SameIgnoringCase(name + n - e, extension);
}

bool OpenConfigFile(ConfigContext& ctx, const char* path, FileReporter& reporter, FileSystem& files) {
  Failure failure;
  bool loaded = false;
  if (!IsAccepted(path)) {
    failure.Reason = MsgTypeNotSupported;
  } else if (FileSystem::File* file = files.Open(path, false)) {
    std::uint64_t size = 0;
    if (!files.Size(file, &size)) {
      failure.FromSystem(files);
    } else if (size == 0) {
      failure.Reason = MsgZeroLength;
    } else if (size > SIZE_MAX) {
      failure.Reason = MsgOutOfMemory;  // more than this process can map
    } else if (!files.CreateMapping(file, size, false)) {
      failure.FromSystem(files);
    } else if (const std::uint8_t* view = files.MapView(file)) {
      loaded = ctx.LoadHalBlock(view, static_cast<std::size_t>(size), &failure.Reason);
      files.UnmapView(file);
    } else {
      failure.FromSystem(files);
    }
    files.CloseMapping(file);
    files.Close(file);
  } else {
    failure.FromSystem(files);
  }
  if (!loaded) Report(reporter, files, MsgOpenFailed, path, failure);
  return loaded;
}

bool SaveConfigFile(ConfigContext& ctx, const char* source, const char* target, bool preserve,
                    FileReporter& reporter, FileSystem& files) {
  const bool inPlace = !target || SameIgnoringCase(source, target);
  const char* path = inPlace ? source : target;
  Failure failure;
  bool stored = false;
  // A copy onto an existing file is made and patched under a temporary name
  // beside it and replaces it only once the store succeeded, so that a
  // failed save leaves the existing file as it was.
  std::string temporary;
  const char* made = nullptr;  // the file this save made, gone again on failure
  if (!IsAccepted(path)) {
    failure.Reason = MsgTypeNotSupported;
  } else if (inPlace) {
    SaveOpenFile(ctx, path, preserve, files, failure, stored);
  } else if (files.Exists(path) && !files.CreateTemporary(path, &temporary)) {
    failure.FromSystem(files);
  } else {
    const bool replacing = !temporary.empty();
    const char* copy = replacing ? temporary.c_str() : path;
    // The temporary is this save's from its making; a copy under the
    // target's own name once the copy succeeded.
    if (replacing) made = copy;
    if (!files.Copy(source, copy)) {
      failure.FromSystem(files);
    } else {
      made = copy;
      SaveOpenFile(ctx, copy, preserve, files, failure, stored);
      if (stored && replacing && !files.Replace(copy, path)) {
        stored = false;
        failure.FromSystem(files);
      }
    }
  }
  if (!stored) {
    Report(reporter, files, MsgSaveFailed, path, failure);
    if (made) files.Delete(made);
  }
  return stored;
}

}  // namespace qvd
