// The panel definition reader on arbitrary file contents: it never reads
// past a line or a buffer, keeps at most 100 panels with names of at most 78
// characters, and gives every kept disqualified panel a reason ending ".\n".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "panels/panel_list.h"

namespace {
class QuietReporter : public qvd::Reporter {
 public:
  void Report(Kind, const char*) override { ++Errors; }
  int Errors = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto list = std::make_unique<qvd::PanelList>();
  // The first byte chooses the mode; the rest is the file.
  const bool debug = size > 0 && (data[0] & 1);
  std::vector<char> text(data + (size > 0), data + size);
  if (text.empty()) return 0;
  std::FILE* file = fmemopen(text.data(), text.size(), "r");
  if (!file) return 0;
  QuietReporter reporter;
  list->ReadPanelFile(file, debug, reporter);
  std::fclose(file);
  if (list->Count() > qvd::PanelCapacity) std::abort();
  if (reporter.Errors > 0 && (list->Count() != 0 || list->Loaded())) std::abort();
  for (std::size_t i = 0; i < list->Count(); ++i) {
    const qvd::PanelDef& entry = list->Entry(i);
    if (entry.Name.size() > qvd::PanelNameMax) std::abort();
    if (entry.Disqualified != (debug && !entry.Reason.empty())) std::abort();
    const std::size_t n = entry.Reason.size();
    if (entry.Disqualified && (n < 2 || entry.Reason.compare(n - 2, 2, ".\n") != 0)) std::abort();
  }
  char line[64] = "";
  const std::size_t length = list->CheckPanelFileVersion(line, sizeof line);
  if (length >= sizeof line || std::strlen(line) != length) std::abort();

  // One line on its own, without a terminating zero beyond its copy.
  std::vector<char> copy(text);
  copy.push_back('\0');
  qvd::PanelDef def;
  qvd::ParsePanelLine(copy.data(), &def);
  if (def.Name.size() > qvd::PanelNameMax) std::abort();
  return 0;
}
