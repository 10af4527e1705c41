/*
 * Turns panel timing and memory map values into SVG pictures: a line's periods, a frame's periods,
 * and the place of the display buffer in memory. The horizontal and vertical pictures share one
 * drawing routine, fed by a table of words, a subtitle and a list of notes. Each part writes its
 * description alongside the drawing, so that the text tells what the picture shows. Rows are
 * placed by a running y that moves down as rows are added, and unusual values become notes instead
 * of stopping the drawing. The public functions wrap one part as a document, or stack the three.
 */
#include "drawing/timing_svg.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/svg_canvas.h"

namespace qvd {

namespace {

using drawing::Decimal3;
using drawing::Hex;
using drawing::MegaHertz;
using drawing::SvgCanvas;
using drawing::SvgPart;

constexpr char Micro[] = "\xC2\xB5";  // U+00B5 in UTF-8

// Where the spans of a timing go: one whole period from PeriodLeft to
// PeriodRight (display period and non-display period a half each, whatever
// their counts: the labels give the numbers), then the start of the next.
constexpr double PeriodLeft = 170;
// With both periods present the middle is 500, so each half is 330 wide.
constexpr double PeriodRight = 830;
constexpr double NextRight = 880;
// A pulse starting as late as PeriodRight ends at 858, still left of NextRight, so the closing
// idle line has a positive length.
constexpr double PulseDrawn = 28;  // how wide the pulse is drawn: its width is the controller's
// The heights of the drawings: room for everything a configuration can
// make them show (a TFT's pulse rows and three notes; the PivotScan area
// and two notes), so that a page showing them does not move as values
// change. Only values no configuration gives make a drawing taller.
constexpr double AxisHeight = 396;
// A floor, not a limit: the parts take the larger of this and the height they used.
constexpr double MemoryHeight = 320;

constexpr const char* DisplayFill = "#cce5f6";
constexpr const char* DisplayStroke = "#0072b2";
constexpr const char* NoteColour = "#a00000";
constexpr const char* Ink = "#000000";
constexpr const char* Grey = "#444444";

// The words of one direction of the timing.
struct AxisWords {
  const char* Prefix;     // of the document's ids
  const char* Heading;    // "Horizontal timing (one line)"
  const char* Period;     // "line" or "frame"
  const char* DataRow;    // the row of the periods
  const char* Signal;     // "FPLINE"
  const char* Count;      // unit of a count on a label: "px", "lines"
  const char* CountOne;   // the same for a count of 1: "px", "line"
  const char* Counts;     // in words: "pixel clocks"
  const char* CountsOne;  // "pixel clock"
  const char* TimeUnit;   // "µs" or "ms"
  std::uint64_t Divisor;  // ns per TimeUnit
};

// The hexadecimal escape in TimeUnit ends before the s, since s is not a hexadecimal digit.
const AxisWords HorizontalWords = {.Prefix = "horizontal",
                                   .Heading = "Horizontal timing (one line)",
                                   .Period = "line",
                                   .DataRow = "Pixel data",
                                   .Signal = "FPLINE",
                                   .Count = "px",
                                   .CountOne = "px",
                                   .Counts = "pixel clocks",
                                   .CountsOne = "pixel clock",
                                   .TimeUnit = "\xC2\xB5s",
                                   .Divisor = 1000};
const AxisWords VerticalWords = {.Prefix = "vertical",
                                 .Heading = "Vertical timing (one frame)",
                                 .Period = "frame",
                                 .DataRow = "Lines",
                                 .Signal = "FPFRAME",
                                 .Count = "lines",
                                 .CountOne = "line",
                                 .Counts = "lines",
                                 .CountsOne = "line",
                                 .TimeUnit = "ms",
                                 .Divisor = 1000000};

// "320 px, 53.333 µs": a count with its time, when there is a pixel clock.
std::string Figure(std::uint64_t count, std::uint64_t ns, bool timed, const AxisWords& words) {
  // The unit follows the count, so 1 gives "1 line" and 0 gives "0 lines". Callers pass timed as
  // false when the pixel clock is 0, which leaves the time out rather than printing a meaningless
  // one.
  std::string text = std::to_string(count) + " " + (count == 1 ? words.CountOne : words.Count);
  if (timed) text += ", " + Decimal3(ns, words.Divisor) + " " + words.TimeUnit;
  return text;
}

// The same for the description: "320 pixel clocks (53.333 µs)".
std::string InWords(std::uint64_t count, std::uint64_t ns, bool timed, const AxisWords& words) {
  std::string text = std::to_string(count) + " " + (count == 1 ? words.CountsOne : words.Counts);
  if (timed) text += " (" + Decimal3(ns, words.Divisor) + " " + words.TimeUnit + ")";
  return text;
}

// The notes under a drawing, in dark red and beginning with "Note:".
double DrawNotes(SvgCanvas& canvas, const std::vector<std::string>& notes, double y) {
  // Each note takes one row of 18 units; the returned y is the baseline of the next free row,
  // unchanged when there are no notes.
  for (const std::string& note : notes) {
    canvas.Text(12, y, "Note: " + note, "start", 12, NoteColour);
    y += 18;
  }
  return y;
}

void AppendNotes(std::string& desc, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) desc += " Note: " + note;
}

// Draws one direction of the timing from top to bottom: heading, the row of periods, the signal,
// the dimension lines, then notes and legend. notes is taken by value because the checks on the
// way add to the caller's; they are drawn and put into the description only at the end, when the
// list is complete.
SvgPart AxisPart(const TimingAxis& axis, const PanelTiming& timing, const AxisWords& words,
                 const std::string& subtitle, std::vector<std::string> notes) {
  SvgCanvas canvas(words.Prefix);
  SvgPart part;
  const bool timed = timing.PixelClock != 0;
  // Added in 64 bits, so that large periods do not wrap round and spoil the comparison with the
  // total.
  const std::uint64_t sum = std::uint64_t{axis.Display} + axis.NonDisplay;
  const std::string signalName = words.Signal;

  part.Title = std::string(words.Heading) + ": " + Figure(axis.Total, axis.TotalTime, timed, words);
  canvas.Text(12, 26, part.Title, "start", 16, Ink, "bold");
  canvas.Text(12, 46, subtitle, "start", 12, Grey);

  part.Desc = "One " + std::string(words.Period) + " of the panel interface: display period " +
              InWords(axis.Display, axis.DisplayTime, timed, words) + ", non-display period " +
              InWords(axis.NonDisplay, axis.NonDisplayTime, timed, words) + ", total " +
              InWords(axis.Total, axis.TotalTime, timed, words) + ". " + subtitle + ".";
  if (!timed) notes.push_back("The pixel clock is 0 Hz: the periods have no duration.");
  // The labels go on showing the total as given; the note explains why the spans do not add up to
  // it.
  if (sum != axis.Total)
    notes.push_back("The total given (" + std::to_string(axis.Total) +
                    ") is not the display period plus the non-display period (" +
                    std::to_string(sum) + ").");

  double y = 180;
  // With no period there is nothing to divide the row into, so the drawing is skipped and the
  // notes start right under the subtitle. This note goes in front of the others because it
  // explains the empty picture.
  if (sum == 0) {
    y = 76;
    notes.insert(notes.begin(),
                 "The display period and the non-display period are both 0: "
                 "there is no " +
                     std::string(words.Period) + " to draw.");
  } else {
    // A period of 0 gives up its half: the boundary moves to the left or right end and the other
    // period fills the whole row.
    const double middle = axis.Display == 0      ? PeriodLeft
                          : axis.NonDisplay == 0 ? PeriodRight
                                                 : (PeriodLeft + PeriodRight) / 2;
    // The labels of the two periods side by side, or (when one of them is
    // wider than its half) the second on the row below.
    const std::string displayLabel =
        "display " + Figure(axis.Display, axis.DisplayTime, timed, words);
    const std::string nonDisplayLabel =
        "non-display " + Figure(axis.NonDisplay, axis.NonDisplayTime, timed, words);
    // Each half is 330 wide and 8 are kept free, which leaves 322. At 7.28 a character, 44
    // characters (320.32) fit and 45 (327.6) do not. A single period has the row to itself and is
    // never crowded.
    const bool crowded = axis.Display != 0 && axis.NonDisplay != 0 &&
                         (drawing::TextWidth(displayLabel) > middle - PeriodLeft - 8 ||
                          drawing::TextWidth(nonDisplayLabel) > PeriodRight - middle - 8);
    // Pushes the non-display label and all rows under it down by one row of 32, while the display
    // label stays at y.
    const double pulseRow = crowded ? y + 32 : y;
    // The periods.
    canvas.Text(12, 84, words.DataRow, "start", 13, Ink, "bold");
    // The pattern has to be in the canvas before its reference can be used as a fill below.
    const std::string hatch = canvas.Hatch("hatch", "#fff4dc", "#ecd3a0");
    if (axis.Display != 0) {
      canvas.Rect(PeriodLeft, 62, middle - PeriodLeft, 34, DisplayFill, DisplayStroke, 1.5);
      canvas.CentredText(PeriodLeft, middle, 84, "display period");
    }
    if (axis.NonDisplay != 0) {
      canvas.Rect(middle, 62, PeriodRight - middle, 34, hatch, "#9a6a00", 1.5);
      canvas.CentredText(middle, PeriodRight, 84, "non-display");
    }
    canvas.Rect(PeriodRight, 62, NextRight - PeriodRight, 34, "#ffffff", DisplayStroke, 1, "4 3");
    canvas.CentredText(PeriodRight, NextRight, 84, "next", 12, Grey);

    // The pulse.
    canvas.Text(12, 132, signalName, "start", 13, Ink, "bold");
    if (timing.Tft) {
      canvas.Text(12, 149, axis.SyncActiveHigh ? "(active high)" : "(active low)", "start", 12,
                  Ink);
      // y grows downwards in SVG, so the high level has the smaller number. Polarity only swaps
      // which level is idle and which active.
      const double high = 116, low = 154;
      const double idle = axis.SyncActiveHigh ? low : high;
      const double active = axis.SyncActiveHigh ? high : low;
      // Also keeps the division by NonDisplay below from dividing by 0.
      if (axis.NonDisplay == 0) {
        canvas.Line(PeriodLeft, idle, NextRight, idle, Ink, 2.5);
        notes.push_back("The non-display period is 0: there is no room for the " + signalName +
                        " pulse.");
      } else {
        const bool beyond = axis.SyncStart > axis.NonDisplay;
        // The place of the start within the non-display period, from 0 to 1. A start of 20 in a
        // period of 80 gives 0.25, so with middle at 500 the pulse begins at 500 + 330 * 0.25 =
        // 582.5. A start past the period is held at its right end, though its label still gives
        // the real number.
        const double share = beyond ? 1.0 : static_cast<double>(axis.SyncStart) / axis.NonDisplay;
        const double start = middle + (PeriodRight - middle) * share;
        const double end = start + PulseDrawn;
        canvas.Line(PeriodLeft, idle, start, idle, Ink, 2.5);
        canvas.Line(start, idle, start, active, Ink, 2.5);
        // The active level and the closing edge are dashed because only the start of the pulse is
        // known; the end is drawn at a fixed distance.
        canvas.Line(start, active, end, active, Ink, 2.5, "5 4");
        canvas.Line(end, active, end, idle, Ink, 2.5, "5 4");
        canvas.Line(end, idle, NextRight, idle, Ink, 2.5);
        canvas.Text(start - 6, 140, "starts", "end", 12, Grey);
        canvas.Dimension(middle, start, pulseRow + 32,
                         "front porch: " + signalName + " start " +
                             Figure(axis.SyncStart, axis.SyncStartTime, timed, words));
        // A start beyond the period leaves no remainder to measure, so a note takes the place of
        // this dimension. A start exactly at the end still gets one, of no length.
        if (!beyond) {
          canvas.Dimension(start, PeriodRight, pulseRow + 64,
                           "pulse and back porch " +
                               Figure(axis.SyncToDisplay, axis.SyncToDisplayTime, timed, words));
        } else {
          notes.push_back(signalName + " starts " + std::to_string(axis.SyncStart) + " " +
                          words.Counts + " into a non-display period of " +
                          std::to_string(axis.NonDisplay) +
                          ": the pulse would fall in the next display period.");
        }
        part.Desc += " " + signalName + " is active " + (axis.SyncActiveHigh ? "high" : "low") +
                     " and starts " + InWords(axis.SyncStart, axis.SyncStartTime, timed, words) +
                     " into the non-display period (the front porch)";
        // The same condition as the dimension above, so the description gives a remainder only
        // where the drawing does.
        if (axis.SyncStart <= axis.NonDisplay)
          part.Desc += "; the pulse and the back porch take the remaining " +
                       InWords(axis.SyncToDisplay, axis.SyncToDisplayTime, timed, words);
        part.Desc += ". The controller sets the width of the pulse.";
      }
    } else {
      canvas.Text(PeriodLeft, 132,
                  "Passive panel: the controller places " + signalName + " itself;", "start", 12,
                  Grey);
      canvas.Text(PeriodLeft, 149, "its start and polarity apply to TFT/Q-MIM panels only.",
                  "start", 12, Grey);
      part.Desc += " The panel is passive: the controller places " + signalName +
                   " itself (its start and polarity apply to TFT/Q-MIM panels only).";
    }

    // The spans.
    if (axis.Display != 0) canvas.Dimension(PeriodLeft, middle, y, displayLabel);
    // Shares the row of the display label unless the labels are crowded.
    if (axis.NonDisplay != 0) canvas.Dimension(middle, PeriodRight, pulseRow, nonDisplayLabel);
    // The total goes under whatever rows were used. An uncrowded TFT has its porches at 212 and
    // 244, so y goes from 180 to 212 and then to 276; without them the total stays at 212.
    y = pulseRow + 32;
    if (timing.Tft && axis.NonDisplay != 0) y += 64;
    canvas.Dimension(PeriodLeft, PeriodRight, y,
                     "total " + Figure(axis.Total, axis.TotalTime, timed, words));
    y += 44;
  }
  y = DrawNotes(canvas, notes, y);
  AppendNotes(part.Desc, notes);
  // The legend explains spans and dashes, so it is left out when no period was drawn.
  if (sum != 0) {
    std::string legend = "Spans not to scale; the numbers are exact.";
    if (timing.Tft && axis.NonDisplay != 0)
      legend += " Dashed: the pulse's end (its width is the controller's).";
    canvas.Text(12, y, legend, "start", 12, Grey);
    y += 16;
  }
  // An uncrowded TFT drawing with three notes reaches y = 390 and so needs 394, just under the
  // fixed height.
  part.Height = std::max(y + 4, AxisHeight);
  // The canvas is not used after this, so its text is moved rather than copied.
  part.Body = std::move(canvas.Body);
  return part;
}

std::string FrameRateText(const PanelTiming& timing) {
  return "frame rate " + std::to_string(timing.FrameRate) + " Hz";
}

SvgPart HorizontalPart(const PanelTiming& timing) {
  std::string subtitle = "Pixel clock " + MegaHertz(timing.PixelClock);
  // The quotient is the length of one clock in picoseconds, and 1000000 of them make a
  // microsecond: 6 MHz gives 166666 and so "0.166". The test keeps a clock of 0 out of the
  // division.
  if (timing.PixelClock != 0)
    subtitle +=
        " (1 px = 1 pixel clock = " + Decimal3(1000000000000u / timing.PixelClock, 1000000) + " " +
        Micro + "s)";
  subtitle += ", " + FrameRateText(timing);
  return AxisPart(timing.Horizontal, timing, HorizontalWords, subtitle, {});
}

SvgPart VerticalPart(const PanelTiming& timing) {
  std::string subtitle = "1 line = " + std::to_string(timing.Horizontal.Total) + " px";
  if (timing.PixelClock != 0)
    subtitle += " = " + Decimal3(timing.Horizontal.TotalTime, 1000) + " " + Micro + "s";
  subtitle += ", " + FrameRateText(timing);
  std::vector<std::string> notes;
  // The drawing uses the computed rate; a different stored one is only reported.
  if (timing.StoredFrameRate != timing.FrameRate)
    notes.push_back("The record stores a frame rate of " + std::to_string(timing.StoredFrameRate) +
                    " Hz; these values give " + std::to_string(timing.FrameRate) + " Hz.");
  return AxisPart(timing.Vertical, timing, VerticalWords, subtitle, std::move(notes));
}

std::string Bytes(std::uint64_t count) {
  std::string text = std::to_string(count) + " bytes";
  // Kilobytes are added only when they come out whole: 81920 gives "81920 bytes (80 KB)", while
  // 1500 stays in bytes.
  if (count >= 1024 && count % 1024 == 0) text += " (" + std::to_string(count / 1024) + " KB)";
  return text;
}

// An offset in the display memory and its physical address.
std::string Where(const MemoryMap& map, std::uint64_t offset) {
  // With the memory at 0x20000000, offset 0x140 reads "0x0140 (0x20000140)".
  return Hex(offset, 4) + " (" + Hex(map.DisplayBufferAddress + offset, 8) + ")";
}

// Draws the memory as a bar with the buffer inside it to scale, and the PivotScan area, when on,
// as a strip above. What runs past the end of the memory is shown in a strip of fixed width to the
// right, with a note giving the amount.
SvgPart MemoryPart(const MemoryMap& map) {
  SvgCanvas canvas("memory");
  SvgPart part;
  // Left to Right stands for the whole memory; Right to Beyond is not to scale and only shows that
  // something goes past the end.
  constexpr double Left = 60, Right = 800, Beyond = 860;
  const std::uint64_t start = map.BufferStart;
  const std::uint64_t end = start + map.BufferSize;  // one past the buffer
  const std::uint64_t memory = map.MemorySize;
  std::vector<std::string> notes;

  part.Title = "Display memory: " + Bytes(memory) + " at " + Hex(map.DisplayBufferAddress, 8);
  canvas.Text(12, 26, part.Title, "start", 16, Ink, "bold");
  const std::string clocks = "Pixel clock " + MegaHertz(map.PixelClock) + ", frame rate " +
                             std::to_string(map.FrameRate) + " Hz";
  canvas.Text(12, 46, clocks, "start", 12, Grey);

  const std::string buffer = "Display buffer (Screen 1): " + Bytes(map.BufferSize) + " from " +
                             Where(map, start) + ", " + std::to_string(map.Width) + " x " +
                             std::to_string(map.Height) + " pixels at " +
                             std::to_string(map.BitsPerPixel) + " bpp";
  std::string pivot = "PivotScan ";
  if (map.PivotScan)
    pivot += std::string("on") + (map.PivotAlternate ? " (alternative mode)" : "") +
             ": rotated lines of " + std::to_string(map.PivotLineBytes) + " bytes, area " +
             Bytes(map.PivotAreaSize) + " from " + Where(map, 0);
  else pivot += "off";
  // The same three sentences go into the description and, further down, under the drawing, so the
  // two cannot differ.
  const std::string lines[] = {
      buffer + ".", "Line byte count " + std::to_string(map.LineByteCount) + ".", pivot + "."};
  part.Desc = part.Title + ". " + clocks + ".";
  for (const std::string& line : lines) part.Desc += " " + line;
  std::string freeSpace;
  double y = 80;
  // Leaves out the bar, whose scale divides by the memory size; the text lines and notes are still
  // drawn.
  if (memory == 0) {
    notes.push_back("The display memory size is 0: there is no memory to map.");
  } else {
    // Maps an offset to x and stops at the right end of the bar: in a memory of 81920 bytes,
    // offset 40960 lands at 60 + 740 * 0.5 = 430.
    auto at = [&](std::uint64_t offset) {
      if (offset >= memory) return Right;
      return Left + (Right - Left) * static_cast<double>(offset) / static_cast<double>(memory);
    };
    if (map.PivotScan) {
      // An area of exactly the memory size ends at Right; only a larger one reaches into the strip
      // beyond.
      const double areaEnd = map.PivotAreaSize > memory ? Beyond : at(map.PivotAreaSize);
      // At least 2 units wide, so that an area tiny beside the memory can still be seen.
      canvas.Rect(Left, y, std::max(areaEnd - Left, 2.0), 17, "#e3f4ec", "#007a55", 1.5, "6 3");
      canvas.Text(Left + 4, y + 13, "PivotScan area " + Bytes(map.PivotAreaSize), "start", 12,
                  "#005a3c");
      if (map.PivotAreaSize > memory)
        notes.push_back("The PivotScan area is larger than the display memory, by " +
                        Bytes(map.PivotAreaSize - memory) + ".");
      // Only a drawn PivotScan strip moves the bar down, from 80 to 104; the later rows follow
      // from the bar.
      y += 24;
    }
    const double barTop = y, barHeight = 40;
    canvas.Rect(Left, barTop, Right - Left, barHeight, "#f4f4f4", "#555555", 1.5);
    const double bufferLeft = at(start);
    const double bufferRight = end > memory ? Right : at(end);
    // A buffer that is empty or starts at or past the end of the memory has nothing inside the
    // bar, so its box, label and ticks are all left out under this same condition.
    if (start < memory && map.BufferSize != 0)
      canvas.Rect(bufferLeft, barTop, std::max(bufferRight - bufferLeft, 2.0), barHeight, "#9cc9e8",
                  DisplayStroke, 1.5);
    // Covers both a buffer that crosses the end and one that lies wholly past it; the note tells
    // which. The size past the end is subtracted only here, where end is the larger.
    if (end > memory) {
      const std::string over = canvas.Hatch("over", "#fbe3d6", "#d55e00");
      canvas.Rect(Right, barTop, Beyond - Right, barHeight, over, "#d55e00", 1.5, "4 3");
      canvas.CentredText(Right, Beyond, barTop + barHeight + 16, "beyond", 12, NoteColour);
      notes.push_back(
          start >= memory
              ? "The display buffer starts beyond the display memory (at " + Hex(start, 4) + ")."
              : "The display buffer ends " + Bytes(end - memory) + " beyond the display memory.");
    }
    // Written after the boxes, so that neither covers the label.
    if (start < memory && map.BufferSize != 0)
      canvas.CentredText(bufferLeft, bufferRight, barTop + 25, "buffer", 12);
    // The addresses under the bar, on rows of their own.
    const double ticks = barTop + barHeight;
    // The lines at the ends of the memory run down to the lower text row, past the row with the
    // buffer's range, which keeps the two sets of addresses apart.
    canvas.Line(Left, barTop, Left, ticks + 34, "#555555");
    canvas.Text(Left, ticks + 46, Where(map, 0), "start", 12, Grey);
    canvas.Line(Right, barTop, Right, ticks + 34, "#555555");
    canvas.Text(Right, ticks + 46, "end " + Where(map, memory), "end", 12, Grey);
    if (start < memory && map.BufferSize != 0) {
      canvas.Line(bufferLeft, ticks, bufferLeft, ticks + 6, DisplayStroke, 1.5);
      canvas.Line(bufferRight, ticks, bufferRight, ticks + 6, DisplayStroke, 1.5);
      // Gives the last byte, not the one after it. The buffer is not empty here, so end is at
      // least 1 and end - 1 cannot wrap round.
      canvas.CentredText(bufferLeft, bufferRight, ticks + 18,
                         Hex(start, 4) + " to " + Hex(end - 1, 4) + ": " + Bytes(map.BufferSize),
                         11, DisplayStroke);
    }
    y = ticks + 76;
    // The unsigned subtraction is made only when the buffer ends within the memory; otherwise
    // freeSpace stays empty and its row is skipped.
    if (end <= memory) freeSpace = "Free after the buffer: " + Bytes(memory - end) + ".";
  }
  for (const std::string& line : lines) {
    canvas.Text(12, y, line, "start", 12, Ink);
    y += 18;
  }
  if (!freeSpace.empty()) {
    canvas.Text(12, y, freeSpace, "start", 12, Ink);
    part.Desc += " " + freeSpace;
    y += 18;
  }
  y = DrawNotes(canvas, notes, y + 4);
  AppendNotes(part.Desc, notes);
  // With PivotScan on, two notes and no free space line come to 318, as do one note and that line,
  // so both fit the fixed height.
  part.Height = std::max(y + 4, MemoryHeight);
  part.Body = std::move(canvas.Body);
  return part;
}

}  // namespace

std::string HorizontalTimingSvg(const PanelTiming& timing) {
  // The document's title and description ids begin with the same prefix as the canvas's pattern,
  // and differ from it in their endings.
  return drawing::SvgDocument(HorizontalPart(timing), HorizontalWords.Prefix);
}

std::string VerticalTimingSvg(const PanelTiming& timing) {
  return drawing::SvgDocument(VerticalPart(timing), VerticalWords.Prefix);
}

std::string MemoryMapSvg(const MemoryMap& map) {
  return drawing::SvgDocument(MemoryPart(map), "memory");
}

std::string TimingPictureSvg(const ConfigState& state) {
  const PanelTiming timing = GetPanelTiming(state);
  const MemoryMap map = GetMemoryMap(state);
  // The order here is the order from top to bottom. The three canvases have different prefixes, so
  // their pattern ids do not collide in the one document.
  const SvgPart parts[] = {HorizontalPart(timing), VerticalPart(timing), MemoryPart(map)};
  std::string desc;
  // Joins the three descriptions with single spaces, to describe the stacked picture as a whole.
  for (const SvgPart& part : parts) desc += (desc.empty() ? "" : " ") + part.Desc;
  return drawing::SvgStack(parts, 3, "Panel timing and display memory", desc);
}

}  // namespace qvd
