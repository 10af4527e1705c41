// export: write one of the six export files, byte for byte as the GUI does.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/verbs.h"
#include "export/export_file.h"
#include "model/build_number.h"

namespace qvd::cli {

int RunExport(Args& args) {
  const ExportKind* kind = nullptr;
  ExportKind named = ExportKind::Csv;
  std::string output;
  bool hasOutput = false;
  unsigned mode = 0;
  ExportLineEnds eol = ExportLineEnds::CrLf;
  for (std::size_t i = 0; i < args.Rest.size(); ++i) {
    const std::string& arg = args.Rest[i];
    if (arg == "--mode" || arg == "-o" || arg == "--eol") {
      if (i + 1 >= args.Rest.size()) return UsageError("option " + arg + " needs a value");
      const std::string& value = args.Rest[++i];
      if (arg == "--eol") {
        if (value != "lf" && value != "crlf")
          return UsageError("--eol takes lf or crlf, not \"" + value + "\"");
        eol = value == "lf" ? ExportLineEnds::Lf : ExportLineEnds::CrLf;
        continue;
      }
      if (arg == "-o") {
        if (hasOutput) return UsageError("only one -o FILE may be given");
        output = value;
        hasOutput = true;
        continue;
      }
      std::uint32_t number = 0;
      if (!ParseNumber(value, &number) || number > WinCeModeMax)
        return UsageError("the WinCE mode number must be 0 to 1000, not \"" + value + "\"");
      mode = number;
      continue;
    }
    if (kind) return UsageError("export takes one KIND, not also \"" + arg + "\"");
    if (!FindExportKindByName(arg, &named))
      return UsageError("unknown export KIND \"" + arg + "\"");
    kind = &named;
  }
  if (!kind) return UsageError("export needs a KIND (appcfg, chip, wince, generic, csv, html)");

  ConfigContext ctx;
  if (const int status = PrepareConfig(ctx, args)) return status;
  if (const int status = ApplyEdits(ctx, args)) return status;

  std::string bytes;
  if (!ComposeExport(ctx, *kind, mode, BuildNumber, &bytes, eol)) {
    std::fprintf(stderr, "62811cli: the export text could not be composed\n");
    return ExitOpenFailed;
  }
  // The bytes end their lines as --eol says.
  if (!hasOutput) output = ExportFileName(*kind, mode);
  return WriteOutput(output, bytes);
}

}  // namespace qvd::cli
