// export: write one of the six export files, byte for byte as the GUI does.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/quoting.h"
#include "cli/verbs.h"
#include "export/export_file.h"
#include "model/build_number.h"

namespace qvd::cli {

int RunExport(Args& args) {
  ExportKind kind = ExportKind::Csv;
  if (args.Rest.empty())
    return UsageError("export needs a KIND (appcfg, chip, wince, generic, csv, html)");
  if (!FindExportKindByName(args.Rest[0], &kind))
    return UsageError("unknown export KIND " + Quoted(args.Rest[0]));
  if (args.Rest.size() > 1)
    return UsageError("export takes one KIND, not also " + Quoted(args.Rest[1]));
  unsigned mode = 0;
  if (const std::string* value = args.ValueOf("--mode")) {
    std::uint32_t number = 0;
    if (!ParseNumber(*value, &number) || number > WinCeModeMax)
      return UsageError("the WinCE mode number must be 0 to 1000, not " + Quoted(*value));
    mode = number;
  }
  ExportLineEnds eol = ExportLineEnds::CrLf;
  if (const std::string* value = args.ValueOf("--eol")) {
    if (*value != "lf" && *value != "crlf")
      return UsageError("--eol takes lf or crlf, not " + Quoted(*value));
    eol = *value == "lf" ? ExportLineEnds::Lf : ExportLineEnds::CrLf;
  }
  const std::string* given = args.ValueOf("-o");
  const bool hasOutput = given != nullptr;
  std::string output = hasOutput ? *given : "";

  ConfigContext ctx;
  bool bigEndian = false;
  if (const int status = PrepareConfig(ctx, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;

  std::string bytes;
  if (!ComposeExport(ctx, kind, mode, BuildNumber, &bytes, eol)) {
    std::fprintf(stderr, "62811cli: the export text could not be composed\n");
    return ExitOpenFailed;
  }
  // The bytes end their lines as --eol says.
  if (!hasOutput) output = ExportFileName(kind, mode);
  return WriteOutput(output, bytes);
}

}  // namespace qvd::cli
