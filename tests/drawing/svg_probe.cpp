// Prints one drawing of the drawing room for the values given, so that
// drawing_tests.py can read it as XML:
//   svg_probe horizontal|vertical [FIELD=VALUE...]   a PanelTiming
//   svg_probe memory [FIELD=VALUE...]                a MemoryMap
//   svg_probe picture                                the starting configuration
// A field not given keeps the value of the configuration the main window
// starts with; booleans are 0 or 1. Exit 2 for an unknown kind or field.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing/timing_svg.h"

namespace {

using namespace qvd;

// One settable value: its name on the command line and where it is stored. In each table row one
// of the three pointers is set and the other two are null, which is how SetField knows the type to
// write.
struct Field {
  const char* Name;
  std::uint64_t* Wide;
  std::uint32_t* Narrow;
  bool* Flag;
};

// Splits the argument at the first equals sign and stores the value through the matching row. An
// argument without an equals sign fails just like an unknown name.
bool SetField(const Field* fields, std::size_t count, const std::string& assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) return false;
  const std::string name = assignment.substr(0, equals);
  // Base 0 takes the prefix into account: 16, 0x10 and 020 all give 16. Text that does not start
  // with a number gives 0.
  const unsigned long long value = std::strtoull(assignment.c_str() + equals + 1, nullptr, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (name != fields[i].Name) continue;
    if (fields[i].Wide) *fields[i].Wide = value;
    // Keeps the low 32 bits, so 4294967296 is stored as 0.
    if (fields[i].Narrow) *fields[i].Narrow = static_cast<std::uint32_t>(value);
    if (fields[i].Flag) *fields[i].Flag = value != 0;
    return true;
  }
  return false;
}

// N is taken from the array itself, so a row added to a table needs no count to be changed. Fields
// start at argv[2], after the program and the kind; the first bad one stops the loop with the
// earlier ones already stored.
template <std::size_t N>
bool SetFields(const Field (&fields)[N], int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    if (!SetField(fields, N, argv[i])) {
      std::fprintf(stderr, "svg_probe: unknown field %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string kind = argv[1];
  ConfigContext ctx;
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
  std::string svg;
  if (kind == "horizontal" || kind == "vertical") {
    // The rows point into this local t, so the drawing below sees the changed values while ctx
    // keeps its own. For the horizontal kind, line and total are the same member, as are line_ns
    // and total_ns, and the later argument wins.
    PanelTiming t = GetPanelTiming(ctx);
    TimingAxis& a = kind == "horizontal" ? t.Horizontal : t.Vertical;
    const Field fields[] = {
        {"tft", nullptr, nullptr, &t.Tft},
        {"pclk", nullptr, &t.PixelClock, nullptr},
        {"rate", nullptr, &t.FrameRate, nullptr},
        {"stored", nullptr, &t.StoredFrameRate, nullptr},
        {"line", nullptr, &t.Horizontal.Total, nullptr},
        {"line_ns", &t.Horizontal.TotalTime, nullptr, nullptr},
        {"display", nullptr, &a.Display, nullptr},
        {"nondisplay", nullptr, &a.NonDisplay, nullptr},
        {"total", nullptr, &a.Total, nullptr},
        {"start", nullptr, &a.SyncStart, nullptr},
        {"high", nullptr, nullptr, &a.SyncActiveHigh},
        {"display_ns", &a.DisplayTime, nullptr, nullptr},
        {"nondisplay_ns", &a.NonDisplayTime, nullptr, nullptr},
        {"start_ns", &a.SyncStartTime, nullptr, nullptr},
        {"rest", nullptr, &a.SyncToDisplay, nullptr},
        {"rest_ns", &a.SyncToDisplayTime, nullptr, nullptr},
        {"total_ns", &a.TotalTime, nullptr, nullptr},
    };
    // Only the named members change; giving display, for example, does not bring total into line
    // with it.
    if (!SetFields(fields, argc, argv)) return 2;
    svg = kind == "horizontal" ? HorizontalTimingSvg(t) : VerticalTimingSvg(t);
  } else if (kind == "memory") {
    MemoryMap m = GetMemoryMap(ctx);
    const Field fields[] = {
        {"memory", nullptr, &m.MemorySize, nullptr},
        {"address", nullptr, &m.DisplayBufferAddress, nullptr},
        {"start", nullptr, &m.BufferStart, nullptr},
        {"size", nullptr, &m.BufferSize, nullptr},
        {"width", nullptr, &m.Width, nullptr},
        {"height", nullptr, &m.Height, nullptr},
        {"bpp", nullptr, &m.BitsPerPixel, nullptr},
        {"line_bytes", nullptr, &m.LineByteCount, nullptr},
        {"pivot", nullptr, nullptr, &m.PivotScan},
        {"alternate", nullptr, nullptr, &m.PivotAlternate},
        {"pivot_line", nullptr, &m.PivotLineBytes, nullptr},
        {"pivot_area", nullptr, &m.PivotAreaSize, nullptr},
        {"pclk", nullptr, &m.PixelClock, nullptr},
        {"rate", nullptr, &m.FrameRate, nullptr},
    };
    if (!SetFields(fields, argc, argv)) return 2;
    svg = MemoryMapSvg(m);
  } else if (kind == "picture" && argc == 2) {
    // Drawn from ctx itself, with no field table, which is why the branch insists on argc being 2.
    svg = TimingPictureSvg(ctx);
  } else {
    return 2;
  }
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  return 0;
}
