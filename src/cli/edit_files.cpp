// What the edits read before a verb runs: the -c files and the predefined
// panels of --panel.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "cli/quoting.h"
#include "cli/cli_common.h"
#include "panels/panel_chooser.h"
#include "panels/panel_list.h"

namespace qvd::cli {

namespace {

// The panels as the program loads them, read once for the run and only
// read after that.
PanelList& Panels() {
  static PanelList list;  // 100 entries: not on the stack
  return list;
}

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Whether two values written for one setting differ: as numbers where both
// are numbers, else as names (letter case ignored).
bool DifferentValues(const std::string& a, const std::string& b) {
  std::uint32_t x = 0, y = 0;
  if (ParseNumber(a, &x) && ParseNumber(b, &y)) return x != y;
  return LowerCase(a) != LowerCase(b);
}

// What a line sets: lines with the same target set the same thing.
std::pair<int, int> TargetOf(const ConfigLine& line) {
  switch (line.What) {
    case ConfigLine::Setting:
      return {line.What, line.Id};
    case ConfigLine::Register:
    case ConfigLine::Field:
      return {line.What, line.Index};
    case ConfigLine::ByteOrder:
      break;
  }
  return {line.What, 0};
}

// Whether a later line that sets the same target changes it.
bool Overrides(const ConfigLine& later, const ConfigLine& earlier) {
  switch (later.What) {
    case ConfigLine::Setting:
      return DifferentValues(later.Value, earlier.Value);
    case ConfigLine::Register:
      return ((later.Number ^ earlier.Number) & later.Mask & earlier.Mask) != 0;
    default:
      return later.Number != earlier.Number ||
             std::memcmp(later.Bytes, earlier.Bytes, sizeof later.Bytes) != 0;
  }
}

// Says on standard error where a line sets again what an earlier line set
// to another value.
void WarnOverrides(const std::vector<TextConfig>& configs) {
  std::map<std::pair<int, int>, const ConfigLine*> set;
  for (const TextConfig& config : configs) {
    for (const ConfigLine& line : config.Lines) {
      const ConfigLine*& earlier = set[TargetOf(line)];
      if (earlier && Overrides(line, *earlier))
        std::fprintf(stderr, "62811cli: %s: %s = %s overrides %s from %s\n", line.Where.c_str(),
                     Cut(line.Target).c_str(), Cut(line.Value).c_str(), Cut(earlier->Value).c_str(),
                     earlier->Where.c_str());
      earlier = &line;
    }
  }
}

// The index of the panel that text names (its index as `panels` lists it,
// or its name, letter case ignored), or -1.
int FindPanel(const PanelList& list, const std::string& text) {
  std::uint32_t index = 0;
  if (ParseNumber(text, &index) && index < list.Count()) return static_cast<int>(index);
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (LowerCase(list.Entry(i).Name) == LowerCase(text)) return static_cast<int>(i);
  return -1;
}

}  // namespace

int ReadEditFiles(Args& args) {
  args.Configs.clear();
  bool panelsLoaded = false;
  for (Edit& edit : args.Edits) {
    if (edit.What == Edit::ConfigFile) {
      std::string text, error;
      Failure failure;
      if (!ReadTextConfigFile(edit.Target, &text, &failure)) {
        std::fprintf(stderr, "62811cli: -c %s: the file could not be read: %s\n",
                     edit.Target.c_str(), FailureText(failure).c_str());
        return ExitOpenFailed;
      }
      TextConfig config;
      if (!ParseTextConfig(edit.Target, text, args.Clamp, &config, &error)) {
        std::fprintf(stderr, "62811cli: %s\n", error.c_str());
        return ExitUsage;
      }
      args.Configs.push_back(std::move(config));
    } else if (edit.What == Edit::Panel) {
      if (!panelsLoaded) {
        StderrReporter reporter;
        Panels().LoadInstalledPanelFile(reporter);
        if (reporter.Failed) return ExitOpenFailed;
        panelsLoaded = true;
      }
      if (!Panels().Loaded()) {
        std::fprintf(stderr,
                     "62811cli: --panel %s: no DEBUG.DEF or PANELS.DEF beside the program or in "
                     "its data folder\n",
                     Cut(edit.Target).c_str());
        return ExitOpenFailed;
      }
      const int index = FindPanel(Panels(), edit.Target);
      if (index < 0) {
        std::fprintf(stderr,
                     "62811cli: --panel %s: no predefined panel has that name or index "
                     "(62811cli panels lists them)\n",
                     Cut(edit.Target).c_str());
        return ExitUsage;
      }
      edit.Value = std::to_string(index);
    }
  }
  WarnOverrides(args.Configs);
  return ExitOk;
}

int ApplyPanelEdit(ConfigContext& ctx, const Edit& edit) {
  PanelChooser chooser(Panels());
  std::uint32_t index = 0;
  ParseNumber(edit.Value, &index);  // found by ReadEditFiles
  const PanelNote note = chooser.Apply(ctx, static_cast<int>(index), nullptr);
  if (note.Text.empty()) return ExitOk;
  std::fprintf(stderr, "62811cli: --panel %s: %s\n", Cut(edit.Target).c_str(),
               WithoutLineEnds(note.Text).c_str());
  return note.Kind == PanelNoteKind::Error ? ExitUsage : ExitOk;
}

}  // namespace qvd::cli
