// panels: the predefined panels as the program loads them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/quoting.h"
#include "cli/cli_json.h"
#include "cli/verbs.h"
#include "panels/panel_list.h"
#include "panels/program_folder.h"

namespace qvd::cli {

namespace {

// DEBUG.DEF (in any case) keeps the disqualified panels, as beside the program.
bool IsDebugFile(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name == "DEBUG.DEF";
}

std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The list as one document; "loaded" false when no file was found.
int PrintPanelsJson(const PanelList& list) {
  Json panels = Json::array();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const PanelDef& entry = list.Entry(i);
    Json item = {{"index", i}, {"name", entry.Name}, {"disqualified", entry.Disqualified}};
    if (entry.Disqualified) item["reason"] = WithoutLineEnds(entry.Reason);
    panels.push_back(item);
  }
  char version[200] = "";
  list.CheckPanelFileVersion(version, sizeof version);
  Json document = JsonDocument("panels", 1);
  document["loaded"] = list.Loaded();
  document["file_version"] = list.FileVersion();
  document["version_error"] = *version ? Json(WithoutLineEnds(version)) : Json(nullptr);
  document["panels"] = panels;
  PrintJson(document);
  return ExitOk;
}

}  // namespace

int RunPanels(Args& args) {
  const std::string* given = args.ValueOf("--def");
  const bool hasDef = given != nullptr;
  const std::string def = hasDef ? *given : "";
  const bool json = args.Has("--json");
  if (!args.Rest.empty()) return UsageError("panels takes no argument " + Quoted(args.Rest[0]));

  static PanelList list;  // 100 entries: not on the stack
  StderrReporter reporter;
  if (hasDef) {
    if (!list.ReadPanelFileAt(def, IsDebugFile(def), reporter)) {
      // The C library's code of the open that failed says why.
      const int error = errno;
      std::fprintf(stderr, "62811cli: \"%s\" could not be opened: %s\n", def.c_str(),
                   std::strerror(error));
      return ExitOpenFailed;
    }
  } else {
    list.LoadInstalledPanelFile(reporter);
  }
  // Which file the list comes from: beside the program, the installed data
  // folder or --def; the list itself stays on standard output.
  if (list.Loaded()) std::fprintf(stderr, "62811cli: read %s\n", list.FilePath().c_str());
  if (reporter.Failed) return ExitOpenFailed;
  if (json) return PrintPanelsJson(list);
  if (!list.Loaded()) {
    Print("No DEBUG.DEF or PANELS.DEF beside the program or in %s.\n",
          InstalledDataFolder(ProgramFolder()).c_str());
    return ExitOk;
  }
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const PanelDef& entry = list.Entry(i);
    // Disqualified entries carry "**", as in the Panel page's list.
    Print("%3zu  %s%s\n", i, entry.Disqualified ? "**" : "", entry.Name.c_str());
    if (entry.Disqualified) Print("     %s", entry.Reason.c_str());
  }
  char version[200];
  if (list.CheckPanelFileVersion(version, sizeof version)) PrintText(version);
  return ExitOk;
}

}  // namespace qvd::cli
