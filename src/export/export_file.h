// The six export formats, how each is composed, and writing the bytes out.
// Platform-free; the Export dialog (ui/dialogs) and the preview (ui/framework) use it.
#pragma once

#include <cstddef>
#include <string>

#include "model/reporter.h"

namespace qvd {

class ConfigContext;

// Numbered by their place in the Export list.
enum class ExportKind : int {
  AppConfigHeader = 0,  // appcfg.h
  ChipHeader = 1,       // chip.h
  WinCeHeader = 2,      // mode%u.h
  GenericHeader = 3,    // qvd%s.h
  Csv = 4,              // qvd%s.csv
  HtmlReference = 5,    // qvd%s.html
};
constexpr int ExportKindCount = 6;

// The WinCE mode number's range.
constexpr unsigned WinCeModeMax = 1000;

struct ExportFormat {
  ExportKind Kind;
  const char* ListText;  // "%s" controller number, "%u" mode number
  const char* FileName;  // default file name pattern, the same fillers
  const char* FilterName;
  const char* FilterPattern;
  const char* Extension;
  std::size_t Capacity;  // bytes of the composition buffer
  bool ViewAsText;       // preview opens the text viewer, not the shell
};

extern const ExportFormat ExportFormats[ExportKindCount];

// nullptr for a kind outside 0 to 5.
const ExportFormat* FindExportFormat(ExportKind kind);

// The kind a short name stands for, as 62811cli export and the server take
// it (appcfg, chip, wince, generic, csv, html); false for another name.
bool FindExportKindByName(const std::string& name, ExportKind* kind);
// The short name of kind; nullptr for a kind outside 0 to 5.
const char* ExportKindName(ExportKind kind);

// The default file name of kind, "%s" and "%u" filled in (mode0.h, qvd62811.h).
std::string ExportFileName(ExportKind kind, unsigned mode);
// The Export list's text of kind, filled in the same way.
std::string ExportListText(ExportKind kind, unsigned mode);

// How the lines of an export end: CR LF, as the program writes them, or
// the builders' own line feeds.
enum class ExportLineEnds { CrLf, Lf };

// Composes kind with its builder, converts the line ends to CR LF (unless
// eol is Lf) and puts the bytes in *bytes. mode is the WinCE mode number
// (kind 2 only). False, with *bytes empty, for an unknown kind or a text
// that does not fit.
bool ComposeExport(ConfigContext& ctx, ExportKind kind, unsigned mode, unsigned build,
                   std::string* bytes, ExportLineEnds eol = ExportLineEnds::CrLf);

// Makes the file at path hold exactly the length bytes: an existing regular
// file is replaced only once the new one is complete, so that a failure
// leaves it as it was; a device or a pipe is written directly. On failure
// reports "Failed to create file %s" with the path and returns false.
bool WriteBytesToFile(const char* path, const char* bytes, std::size_t length, Reporter& reporter);

}  // namespace qvd
