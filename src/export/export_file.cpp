/*
 * Turns an export kind into finished bytes and, as a separate step, writes bytes to a file. One
 * table ties each kind to its names, dialog texts and buffer size, and the lookups and name
 * patterns work from it. ComposeExport takes the capacity from the table, runs the matching
 * builder, refuses a cut text and only then converts the line ends. Nothing is kept between calls,
 * so the caller carries the bytes from composing to writing.
 */
#include "export/export_builders.h"
#include "export/export_file.h"

#include <cstdio>
#include <memory>

#include "export/line_ends.h"
#include "imagefiles/whole_file.h"
#include "model/config_context.h"

namespace qvd {

// A new kind needs a row here, a case in ComposeExport, a name in ExportKindNames and a higher
// ExportKindCount. With a row but no case, ComposeExport would return true with empty bytes.
const ExportFormat ExportFormats[ExportKindCount] = {
    {ExportKind::AppConfigHeader, "C Header File for QVD%s HAL-Based Applications\t[appcfg.h]",
     "appcfg.h", "Header Files (*.h)", "*.h", "h", 32768, true},
    {ExportKind::ChipHeader, "C Header File Defining a Map of QVD%s Registers\t[chip.h]", "chip.h",
     "Header Files (*.h)", "*.h", "h", 32768, true},
    {ExportKind::WinCeHeader, "C Header File for QVD%s WinCE Drivers \t\t[mode%u.h]", "mode%u.h",
     "Header Files (*.h)", "*.h", "h", 32768, true},
    {ExportKind::GenericHeader, "C Header File for QVD%s Generic Drivers \t\t[qvd%s.h]", "qvd%s.h",
     "Header Files (*.h)", "*.h", "h", 32768, true},
    {ExportKind::Csv, "Comma-Delimited File Containing Current Configuration\t[qvd%s.csv]",
     "qvd%s.csv", "Comma-Separated-Value Files (*.csv)", "*.csv", "csv", 32768, true},
    {ExportKind::HtmlReference, "QVD%s Register Quick Reference\t\t\t[qvd%s.html]", "qvd%s.html",
     "Web Page Files (*.html)", "*.html", "html", 1048576, false},
};

const ExportFormat* FindExportFormat(ExportKind kind) {
  for (const ExportFormat& format : ExportFormats)
    if (format.Kind == kind) return &format;
  return nullptr;
}

namespace {
// Fills a pattern's fillers: "%u" the mode number, "%s" the controller number.
std::string Fill(const char* pattern, unsigned mode) {
  std::string text;
  // The pattern is scanned by hand, not given to printf, so a pattern may use either filler, both
  // or neither: "mode%u.h" with mode 7 gives "mode7.h". A percent sign before any other character
  // is copied as it is.
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 'u') {
      text += std::to_string(mode);
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      text += ControllerNumber;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}
}  // namespace

std::string ExportFileName(ExportKind kind, unsigned mode) {
  const ExportFormat* format = FindExportFormat(kind);
  return format ? Fill(format->FileName, mode) : std::string();
}

std::string ExportListText(ExportKind kind, unsigned mode) {
  const ExportFormat* format = FindExportFormat(kind);
  return format ? Fill(format->ListText, mode) : std::string();
}

bool ComposeExport(ConfigContext& ctx, ExportKind kind, unsigned mode, unsigned build,
                   std::string* bytes, ExportLineEnds eol) {
  // Cleared before the first check, so that each return of false leaves the caller with an empty
  // string.
  bytes->clear();
  const ExportFormat* format = FindExportFormat(kind);
  if (!format) return false;
  const std::size_t capacity = format->Capacity;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  // ConvertLineEnds measures the text with strlen, so the buffer must hold a valid text even if no
  // builder ran.
  buffer[0] = '\0';
  std::size_t length = 0;
  switch (kind) {
    case ExportKind::AppConfigHeader:
      length = BuildAppConfigHeader(ctx, buffer.get(), capacity, build);
      break;
    case ExportKind::ChipHeader:
      length = BuildChipHeader(ctx, buffer.get(), capacity, build);
      break;
    case ExportKind::WinCeHeader:
      length = BuildWinCeHeader(ctx, buffer.get(), capacity, mode, build);
      break;
    case ExportKind::GenericHeader:
      length = BuildGenericHeader(ctx, buffer.get(), capacity, build);
      break;
    case ExportKind::Csv:
      length = BuildCsv(ctx, buffer.get(), capacity, build);
      break;
    case ExportKind::HtmlReference:
      length = BuildHtmlReference(ctx, buffer.get(), capacity, build);
      break;
  }
  // A text that filled the buffer to its last byte was cut: never write it.
  if (length + 1 >= capacity) return false;
  // Each lone line feed grows by one byte, so Capacity must cover the converted text: 30000
  // characters with 1000 line feeds need 31001 bytes with the zero.
  if (eol == ExportLineEnds::CrLf) length = ConvertLineEnds(buffer.get(), capacity);
  if (length == LineEndsTooLong) return false;
  bytes->assign(buffer.get(), length);
  return true;
}

namespace {

// The short names, in the Export list's order.
const char* const ExportKindNames[ExportKindCount] = {"appcfg",  "chip", "wince",
                                                      "generic", "csv",  "html"};

}  // namespace

// The position in ExportKindNames is cast to the kind, so the names must stay in enum order. The
// match is exact, case included, and *kind is left untouched when nothing matches.
bool FindExportKindByName(const std::string& name, ExportKind* kind) {
  for (int i = 0; i < ExportKindCount; ++i)
    if (name == ExportKindNames[i]) return *kind = static_cast<ExportKind>(i), true;
  return false;
}

const char* ExportKindName(ExportKind kind) {
  // An ExportKind cast from an integer can hold a value outside the list, hence the check at both
  // ends.
  const int index = static_cast<int>(kind);
  return index >= 0 && index < ExportKindCount ? ExportKindNames[index] : nullptr;
}

bool WriteBytesToFile(const char* path, const char* bytes, std::size_t length, Reporter& reporter) {
  Failure failure;
  if (WriteWholeFile(path, bytes, length, &failure)) return true;
  char message[1200];
  // A very long path is cut in the message, which holds at most 1199 characters.
  std::snprintf(message, sizeof message, "Failed to create file %s", path);
  reporter.ReportFailure(Reporter::Action::Write, path, failure, FailureText(failure).c_str(),
                         message);
  return false;
}

}  // namespace qvd
