// save-config: the configuration as a text configuration (text_config.h),
// on standard output or into a file.
#include <cstdio>
#include <string>

#include "cli/quoting.h"
#include "cli/text_config.h"
#include "cli/verbs.h"
#include "export/export_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qvd::cli {

int RunSaveConfig(Args& args) {
  const bool minimal = args.Has("--minimal");
  const std::string* given = args.ValueOf("-o");
  const std::string output = given ? *given : "-";
  if (!args.Rest.empty())
    return UsageError("save-config takes no argument " + Quoted(args.Rest[0]));

  ConfigContext ctx;
  bool bigEndian = false;
  if (const int status = PrepareConfig(ctx, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;

  const std::string text = WriteTextConfig(ctx, minimal, bigEndian);
  if (output == "-") {
#ifdef _WIN32
    // LF line ends, as on every system: no text-mode translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    PrintText(text.c_str());
    return ExitOk;
  }
  StderrReporter reporter;
  return WriteBytesToFile(output.c_str(), text.data(), text.size(), reporter) ? ExitOk
                                                                              : ExitOpenFailed;
}

}  // namespace qvd::cli
