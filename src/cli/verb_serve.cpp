// serve: the images named, on a page of a web server on this machine.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/quoting.h"
#include "cli/folders.h"
#include "cli/serve_calls.h"
#include "cli/text_config.h"
#include "cli/verbs.h"
#include "cli/wildcards.h"
#include "serve/server.h"

namespace qvd::cli {

namespace {

// A text configuration sent by the page, applied as -c applies one.
bool ApplyConfigText(ConfigContext& ctx, const std::string& name, const std::string& text,
                     bool bigEndian, std::string* error) {
  TextConfig config;
  if (!ParseTextConfig(name, text, false, &config, error)) return false;
  if (ApplyTextConfig(ctx, config, false, bigEndian) == ExitOk) return true;
  *error = name + ": a line of the configuration was refused";
  return false;
}

// Whether path, a file of folder, is a symbolic link to a file of another
// folder (or one that cannot be followed): a save would write there, so it
// is not served with the folder.
bool LeadsOutOfFolder(const std::string& path, const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return false;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return true;
  const std::filesystem::path base = std::filesystem::canonical(folder, error);
  return error || target.parent_path() != base;
}

}  // namespace

void SetServeCalls(serve::ServeOptions* options) {
  options->Files = ImageOptions();
  options->Unit = ValueUnit;
  options->FindSettingByName = FindSettingByName;
  options->ParseNumber = ParseNumber;
  options->ParseSettingNumber = ParseSettingNumber;
  options->WriteTextConfig = WriteTextConfig;
  options->ApplyTextConfig = ApplyConfigText;
}

int RunServe(Args& args) {
  serve::ServeOptions options;
  if (const std::string* value = args.ValueOf("--bind")) options.Bind = *value;
  if (const std::string* value = args.ValueOf("--port")) {
    std::uint32_t port = 0;
    if (!ParseNumber(*value, &port) || port > 65535)
      return UsageError("--port takes 0 to 65535, not " + Quoted(*value));
    options.Port = static_cast<unsigned short>(port);
  }
  const bool allowRemote = args.Has("--allow-remote");
  if (args.Has("--no-browser")) options.OpenBrowser = false;
  if (args.Has("--read-only")) options.ReadOnly = true;
  std::vector<std::string> operands = args.Rest;
  if (!serve::IsLoopbackAddress(options.Bind)) {
    if (!allowRemote)
      return UsageError("--bind " + options.Bind +
                        " is not this machine's loopback address: it needs --allow-remote");
    std::fprintf(stderr,
                 "62811cli: warning: serving on %s: the token and the configuration travel in "
                 "clear over the network\n",
                 options.Bind.c_str());
  }

  // The images: each file named, and the files of each folder named (as
  // configure reads folders); the current folder when none is named.
  if (operands.empty()) operands.push_back(".");
  for (const std::string& operand : ExpandWildcards(operands)) {
    if (!IsFolder(operand)) {
      options.Images.push_back(operand);
      continue;
    }
    Failure failure;
    std::vector<std::string> files;
    if (!ListFolderFiles(operand, &files, &failure)) {
      std::string reason = FailureText(failure);
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
      std::fprintf(stderr, "62811cli: Folder \"%s\" could not be read: %s\n", operand.c_str(),
                   reason.c_str());
      return ExitOpenFailed;
    }
    for (std::string& file : files)
      if (!LeadsOutOfFolder(file, operand)) options.Images.push_back(std::move(file));
  }
  SetServeCalls(&options);
  // The predefined panels as --panel finds them; none is no refusal here.
  static PanelList panels;  // 100 entries: not on the stack
  StderrReporter reporter;
  panels.LoadInstalledPanelFile(reporter);
  options.Panels = &panels;
  return serve::Serve(options);
}

}  // namespace qvd::cli
