// panels: the predefined panels as the program loads them.
#include <cstdio>
#include <string>

#include "cli/verbs.h"
#include "panels/panel_list.h"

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

}  // namespace

int RunPanels(Args& args) {
  std::string def;
  bool hasDef = false;
  for (std::size_t i = 0; i < args.Rest.size(); ++i) {
    if (args.Rest[i] == "--def" && i + 1 < args.Rest.size() && !hasDef) {
      def = args.Rest[++i];
      hasDef = true;
    } else {
      return UsageError("panels takes only --def FILE, not \"" + args.Rest[i] + "\"");
    }
  }
  if (args.HasImage || !args.Edits.empty()) return UsageError("panels takes no image and no edits");

  static PanelList list;  // 100 entries: not on the stack
  StderrReporter reporter;
  if (hasDef) {
    if (!list.ReadPanelFileAt(def, IsDebugFile(def), reporter)) {
      std::fprintf(stderr, "62811cli: \"%s\" could not be opened\n", def.c_str());
      return ExitOpenFailed;
    }
  } else {
    list.LoadPanelFile(reporter);
  }
  if (reporter.Failed) return ExitOpenFailed;
  if (!list.Loaded()) {
    Print("No DEBUG.DEF or PANELS.DEF beside the program.\n");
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
