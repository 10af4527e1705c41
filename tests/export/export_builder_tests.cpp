/*
 * Checks the text of the six export builders and the line-end conversion. Prepare puts a
 * ConfigContext into one of three starting configurations and Build runs one builder into a buffer
 * of ample size. The golden test compares the result with whole expected files and with what
 * ComposeExport returns, while the line test applies extra settings and looks for single lines.
 * The remaining tests look at parts of the HTML page, at null and small buffers, and at
 * ConvertLineEnds on its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "export/export_builders.h"
#include "export/export_file.h"
#include "export/line_ends.h"
#include "export_fixture.h"

namespace qvd {
namespace {

using namespace qvd::testing;

enum class Start { Default, Rotated, TftBigEndian };

// Returns void because ASSERT_TRUE needs to leave the function it stands in. A failure there ends
// Prepare alone: the test is marked failed but its body runs on.
void Prepare(ConfigContext& ctx, Start start) {
  switch (start) {
    case Start::Default:
      StartDefault(ctx);
      break;
    case Start::Rotated:
      StartRotated(ctx);
      break;
    case Start::TftBigEndian:
      ASSERT_TRUE(StartTftBigEndian(ctx));
      break;
  }
}

// Runs the builder for kind and returns its text as a string. The mode reaches only the WinCE
// builder; for the other kinds it has no effect.
std::string Build(ConfigContext& ctx, ExportKind kind, unsigned mode) {
  const std::size_t capacity = kind == ExportKind::HtmlReference ? 1048576 : 32768;
  // On the heap, since the megabyte for the HTML page could exhaust a thread's stack.
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::size_t length = 0;
  switch (kind) {
    case ExportKind::AppConfigHeader:
      length = BuildAppConfigHeader(ctx, buffer.get(), capacity, 10);
      break;
    case ExportKind::ChipHeader:
      length = BuildChipHeader(ctx, buffer.get(), capacity, 10);
      break;
    case ExportKind::WinCeHeader:
      length = BuildWinCeHeader(ctx, buffer.get(), capacity, mode, 10);
      break;
    case ExportKind::GenericHeader:
      length = BuildGenericHeader(ctx, buffer.get(), capacity, 10);
      break;
    case ExportKind::Csv:
      length = BuildCsv(ctx, buffer.get(), capacity, 10);
      break;
    case ExportKind::HtmlReference:
      length = BuildHtmlReference(ctx, buffer.get(), capacity, 10);
      break;
  }
  // The returned length excludes the terminating zero. The comparison also shows a zero written in
  // the middle of the text.
  EXPECT_EQ(length, std::strlen(buffer.get()));
  return std::string(buffer.get(), length);
}

// The expected files were written by hand from the layouts and the values
// each configuration gives.
struct GoldenCase {
  const char* File;
  Start From;
  ExportKind Kind;
  unsigned Mode;
};
const GoldenCase GoldenCases[] = {
    {"appcfg_default.h", Start::Default, ExportKind::AppConfigHeader, 0},
    {"chip.h", Start::Default, ExportKind::ChipHeader, 0},
    {"wince_default.h", Start::Default, ExportKind::WinCeHeader, 0},
    {"generic_default.h", Start::Default, ExportKind::GenericHeader, 0},
    {"csv_default.csv", Start::Default, ExportKind::Csv, 0},
    {"html_reference.html", Start::Default, ExportKind::HtmlReference, 0},
    {"appcfg_rotated.h", Start::Rotated, ExportKind::AppConfigHeader, 0},
    {"wince_rotated.h", Start::Rotated, ExportKind::WinCeHeader, 3},
    {"generic_rotated.h", Start::Rotated, ExportKind::GenericHeader, 0},
    {"csv_rotated.csv", Start::Rotated, ExportKind::Csv, 0},
    {"appcfg_tft_be.h", Start::TftBigEndian, ExportKind::AppConfigHeader, 0},
    {"wince_tft_be.h", Start::TftBigEndian, ExportKind::WinCeHeader, 0},
    {"generic_tft_be.h", Start::TftBigEndian, ExportKind::GenericHeader, 0},
    {"csv_tft_be.csv", Start::TftBigEndian, ExportKind::Csv, 0},
    // The page and the register map do not depend on the configuration.
    {"html_reference.html", Start::TftBigEndian, ExportKind::HtmlReference, 0},
    {"chip.h", Start::Rotated, ExportKind::ChipHeader, 0},
};

// Compares line by line first so that a difference names its line.
void ExpectSameText(const std::string& expected, const std::string& actual, const char* file) {
  std::istringstream e(expected), a(actual);
  std::string el, al;
  int line = 1;
  while (std::getline(e, el)) {
    if (!std::getline(a, al)) {
      ADD_FAILURE() << file << ": text ends before line " << line << ": " << el;
      return;
    }
    // Stops at the first difference, since one inserted line would shift the lines after it as
    // well.
    ASSERT_EQ(el, al) << file << " line " << line;
    ++line;
  }
  // Catches what the loop cannot: extra lines at the end of actual, and a final line feed present
  // in one text only, which getline hides.
  EXPECT_EQ(expected, actual) << file;
}

TEST(ExportGolden, EveryFileMatchesItsHandWrittenTextByteForByte) {
  for (const GoldenCase& c : GoldenCases) {
    SCOPED_TRACE(c.File);
    const std::string expected = Golden(c.File);
    ASSERT_FALSE(expected.empty()) << "missing expected file " << c.File;
    ConfigContext ctx;
    Prepare(ctx, c.From);
    const std::string text = Build(ctx, c.Kind, c.Mode);
    // The builders write bare line feeds; the carriage returns come in with ComposeExport below.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ExpectSameText(expected, text, c.File);

    // What is written: the same text with CR LF line ends.
    std::string bytes;
    ASSERT_TRUE(ComposeExport(ctx, c.Kind, c.Mode, 10, &bytes));
    EXPECT_EQ(bytes, WithCrLf(expected));
  }
}

// Lines the layouts single out, each expected as a whole line.
// Settings written after the start, in order; an id of 0 ends the list.
struct Edit {
  int Id;
  std::uint32_t Value;
};
struct LineCase {
  Start From;
  ExportKind Kind;
  unsigned Mode;
  const char* Line;
  Edit Edits[3] = {};
};
// Figures worth following when a row is edited: a rotated line of 256 pixels at 8 bits is 256
// bytes, and 256/4 gives 64 double words; at 4 bits it is 128 bytes, and 256/8 gives 32. A clock
// of 20050000 appears as 20050 kHz and as 20.050MHz. Unrotated scan lines at 4 bits take 320 x 4 /
// 8 = 160 bytes.
const LineCase LineCases[] = {
    {Start::Default, ExportKind::ChipHeader, 0,
     "    PortraitMode                    = 0x001B,   // PivotScan Mode Register"},
    {Start::Default, ExportKind::ChipHeader, 0,
     "    TestMode                        = 0x001F,   // Not Used"},
    {Start::Rotated, ExportKind::WinCeHeader, 7,
     "        7,240,320,8,256/4,gpe8Bpp,  // Mode #7: 320 x 240 8Bpp StrideInDword=64"},
    {Start::Rotated, ExportKind::WinCeHeader, 7, "#ifndef __MODE7_H__"},
    {Start::Rotated, ExportKind::WinCeHeader, 7, "        mfR90,                      // Flags"},
    {Start::Default, ExportKind::WinCeHeader, 0,
     "        0x0001,     0x04,     // Mode Register 0 Register"},
    {Start::Default, ExportKind::WinCeHeader, 1000, "#endif // __MODE1000_H__"},
    {Start::Default, ExportKind::GenericHeader, 0,
     "    { 0x0E,             0x00 },       // Not Used"},
    {Start::Rotated, ExportKind::GenericHeader, 0, "#define QVD_DISPLAY_SCANLINE_BYTES      240"},
    {Start::Default, ExportKind::Csv, 0,
     "Comma-Separated Value information generated by 62811CFG.EXE (Build 10)"},
    {Start::TftBigEndian, ExportKind::Csv, 0,
     "00h, 1Ch, Revision Code Register,                            10h, 00h, "
     "Screen 2 Start Address Register (MSB)"},
    {Start::TftBigEndian, ExportKind::Csv, 0,
     "0Eh, 5Ah, Not Used,                                          1Eh, 00h, Not Used"},
    {Start::Default, ExportKind::AppConfigHeader, 0,
     "    \"6281 HAL EXE\",         \t\t\t// HAL ID string"},
    {Start::TftBigEndian, ExportKind::AppConfigHeader, 0,
     "    0x00400000,                           \t// Physical memory address"},
    // A display buffer at 0 keeps all eight digits in every header.
    {Start::Default,
     ExportKind::AppConfigHeader,
     0,
     "    0x00000000,                           \t// Physical memory address",
     {{4, 0}}},
    {Start::Default,
     ExportKind::WinCeHeader,
     0,
     "        0x00000000L,                // Physical Memory Address",
     {{4, 0}}},
    {Start::Default,
     ExportKind::GenericHeader,
     0,
     "#define QVD_PHYSICAL_VMEM_ADDR          0x00000000L",
     {{4, 0}}},
    // The panel line: frame repeat named on a passive panel, the pixel
    // clock's thousandths with their leading zero.
    {Start::Default,
     ExportKind::AppConfigHeader,
     0,
     "//  Panel: 320x240x1bpp 70Hz Mono 4-Bit STN, Enabled (PCLK=20.050MHz)",
     {{27, 1}, {2, 20050000}}},
    {Start::Default,
     ExportKind::AppConfigHeader,
     0,
     "    20050,                                \t// CLKI frequency (in kHz)",
     {{2, 20050000}}},
    {Start::Default,
     ExportKind::Csv,
     0,
     "Panel: 320x240x1bpp 70Hz Mono 4-Bit STN, Enabled (PCLK=20.050MHz)",
     {{27, 1}, {2, 20050000}}},
    // PivotScan with the pixel clock divided by 4.
    {Start::Rotated,
     ExportKind::GenericHeader,
     0,
     "#define QVD_DISPLAY_PCLK                1500000L",
     {{66, 2}}},
    {Start::Rotated,
     ExportKind::WinCeHeader,
     0,
     "//  Panel: 320x240x8bpp 70Hz Color 4-Bit STN, Disabled (PCLK=1.500MHz)",
     {{66, 2}}},
    // Not rotated at 8 bits per pixel: the stride is the panel width.
    {Start::Default,
     ExportKind::WinCeHeader,
     0,
     "        0,320,240,8,320/4,gpe8Bpp,  // Mode #0: 320 x 240 8Bpp StrideInDword=80",
     {{17, 1}, {23, 8}}},
    {Start::Default,
     ExportKind::WinCeHeader,
     0,
     "        320,                        // Stride in Byte",
     {{17, 1}, {23, 8}}},
    {Start::Default,
     ExportKind::WinCeHeader,
     0,
     "        0,                          // Flags",
     {{17, 1}, {23, 8}}},
    // Rotated at 4 bits per pixel: 256 pixels are 128 bytes, 8 to a word.
    {Start::Rotated,
     ExportKind::WinCeHeader,
     0,
     "        0,240,320,4,256/8,gpe4Bpp,  // Mode #0: 320 x 240 4Bpp StrideInDword=32",
     {{23, 4}}},
    {Start::Rotated,
     ExportKind::WinCeHeader,
     0,
     "        128,                        // Stride in Byte",
     {{23, 4}}},
    // Scan-line bytes: width x depth / 8 without rotation, the line byte
    // count as it stands with it.
    {Start::Default,
     ExportKind::GenericHeader,
     0,
     "#define QVD_DISPLAY_SCANLINE_BYTES      160",
     {{23, 4}}},
    {Start::Rotated,
     ExportKind::GenericHeader,
     0,
     "#define QVD_DISPLAY_SCANLINE_BYTES      100",
     {{67, 100}}},
};

// Matches whole lines only, so a line with anything added at either end does not count. getline
// drops the line feed but would keep a carriage return, so the text must have bare line feeds.
bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l == line) return true;
  return false;
}

TEST(ExportLines, SingledOutLinesAppearExactly) {
  for (const LineCase& c : LineCases) {
    ConfigContext ctx;
    Prepare(ctx, c.From);
    // The edits go on top of the start. Slots with id 0 are skipped, not passed to SetSetting.
    for (const Edit& edit : c.Edits)
      if (edit.Id != 0) ctx.SetSetting(edit.Id, edit.Value);
    EXPECT_TRUE(HasLine(Build(ctx, c.Kind, c.Mode), c.Line)) << c.Line;
  }
}

// Rebuilds two register sections from shared pieces of markup and looks for each as one unbroken
// run, so the order of cells, their widths and the white space between tags all count.
TEST(ExportLines, HtmlSectionsOfRegisters04And1B) {
  ConfigContext ctx;
  StartDefault(ctx);
  const std::string page = Build(ctx, ExportKind::HtmlReference, 0);
  const std::string cell = " POINT-SIZE=7 STYLE=font-size:7pt>";
  // The cell of one unused bit, 70 wide. Cells of settings are 70 wide for each bit they cover,
  // which their COLSPAN repeats.
  const std::string white =
      "\n<TD BGCOLOR=WHITE WIDTH=70 HEIGHT=36><FONT SIZE=-2 FACE=Arial,Helvetica" + cell +
      "<CENTER>n/a</CENTER></FONT></TD>";
  const std::string field = "\n<TD BGCOLOR=YELLOW WIDTH=";
  const std::string row =
      "\n<TR><TD WIDTH=65 ALIGN=RIGHT VALIGN=TOP><FONT SIZE=-2 FACE=Verdana,Arial,Helvetica>";
  const std::string mid =
      "</FONT></TD><TD WIDTH=5></TD><TD VALIGN=TOP><FONT SIZE=-2 FACE=Verdana,Arial,Helvetica>";
  // One unused bit and a seven-bit field fill the eight columns: 7 x 70 is the 490 in WIDTH.
  const std::string reg04 =
      "\n<P><FONT SIZE=-1><B>REG[04h] Horizontal Panel Size Register</B></FONT>"
      "\n<BR><TABLE BORDER=1 BORDERCOLOR=#C0C0C0 CELLPADDING=0 CELLSPACING=0>\n<TR>" +
      white + field + "490 HEIGHT=36 COLSPAN=7><FONT COLOR=BLACK FACE=Arial,Helvetica" + cell +
      "<CENTER>Horz Size</CENTER></FONT></TD>\n</TR>";
  EXPECT_NE(page.find(reg04), std::string::npos);
  // The formula row of the same register. By it, a stored 39 means (39 + 1) * 8 = 320 pixels.
  EXPECT_NE(
      page.find(row + "Bits 6:0" + mid +
                "Horizontal Panel Size (in pixels) = ( bits6:0 + 1 ) * 8</FONT></TD></TR></TABLE>"),
      std::string::npos);

  // Bit 7 comes first: enable, select, three unused bits, the reserved bit 2 in grey, then the two
  // clock bits at 2 x 70 = 140. Together they make 1 + 1 + 3 + 1 + 2 = 8 columns.
  const std::string reg1b =
      "REG[1Bh] PivotScan Mode Register</B></FONT>"
      "\n<BR><TABLE BORDER=1 BORDERCOLOR=#C0C0C0 CELLPADDING=0 CELLSPACING=0>\n<TR>" +
      field + "70 HEIGHT=36 COLSPAN=1><FONT COLOR=BLACK FACE=Arial,Helvetica" + cell +
      "<CENTER>PivotScan Enable</CENTER></FONT></TD>" + field +
      "70 HEIGHT=36 COLSPAN=1><FONT COLOR=BLACK FACE=Arial,Helvetica" + cell +
      "<CENTER>PivotScan Select</CENTER></FONT></TD>" + white + white + white +
      "\n<TD BGCOLOR=#E0E0E0 WIDTH=70 HEIGHT=36 COLSPAN=1><FONT COLOR=BLACK FACE=Arial,Helvetica" +
      cell + "<CENTER>[RSVD]</CENTER></FONT></TD>" + field +
      "140 HEIGHT=36 COLSPAN=2><FONT COLOR=BLACK FACE=Arial,Helvetica" + cell +
      "<CENTER>PivotScan PCLK</CENTER></FONT></TD>\n</TR>";
  EXPECT_NE(page.find(reg1b), std::string::npos);
  EXPECT_NE(page.find(row + "Bit 2" + mid + "[RESERVED] Must be set to 0.</FONT></TD></TR>"),
            std::string::npos);

  // 27 sections: none for the registers without settings.
  std::size_t sections = 0;
  // Starting the next search at at + 1 steps past the hit just counted; searching from at would
  // find it again for ever.
  for (std::size_t at = page.find("<P><FONT SIZE=-1><B>REG["); at != std::string::npos;
       at = page.find("<P><FONT SIZE=-1><B>REG[", at + 1))
    ++sections;
  // 32 registers, 00h to 1Fh, less the five named below.
  EXPECT_EQ(sections, 27u);
  for (const char* absent : {"REG[0Eh]", "REG[11h]", "REG[1Dh]", "REG[1Eh]", "REG[1Fh]"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
}

// Calls the builders directly, since Build always supplies an ample buffer. With a null buffer
// each must return 0 even though the capacity says 100.
TEST(ExportBuilders, NoBufferWritesNothingAndASmallOneIsNeverOverrun) {
  ConfigContext ctx;
  StartDefault(ctx);
  EXPECT_EQ(BuildAppConfigHeader(ctx, nullptr, 100, 10), 0u);
  EXPECT_EQ(BuildChipHeader(ctx, nullptr, 100, 10), 0u);
  EXPECT_EQ(BuildWinCeHeader(ctx, nullptr, 100, 0, 10), 0u);
  EXPECT_EQ(BuildGenericHeader(ctx, nullptr, 100, 10), 0u);
  EXPECT_EQ(BuildCsv(ctx, nullptr, 100, 10), 0u);
  EXPECT_EQ(BuildHtmlReference(ctx, nullptr, 100, 10), 0u);

  for (int kind = 0; kind < ExportKindCount; ++kind) {
    // A capacity of 1 has room for the zero alone; 70 and 700 cut the text off partway, since each
    // kind's text is longer than that.
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{70}, std::size_t{700}}) {
      // Sixteen marker characters follow the part the builder is told about, and a write just past
      // capacity changes one.
      std::vector<char> buffer(capacity + 16, '#');
      std::size_t length = 0;
      char* b = buffer.data();
      switch (static_cast<ExportKind>(kind)) {
        case ExportKind::AppConfigHeader:
          length = BuildAppConfigHeader(ctx, b, capacity, 10);
          break;
        case ExportKind::ChipHeader:
          length = BuildChipHeader(ctx, b, capacity, 10);
          break;
        case ExportKind::WinCeHeader:
          length = BuildWinCeHeader(ctx, b, capacity, 0, 10);
          break;
        case ExportKind::GenericHeader:
          length = BuildGenericHeader(ctx, b, capacity, 10);
          break;
        case ExportKind::Csv:
          length = BuildCsv(ctx, b, capacity, 10);
          break;
        case ExportKind::HtmlReference:
          length = BuildHtmlReference(ctx, b, capacity, 10);
          break;
      }
      // A cut text fills the buffer: with 70 bytes, 69 characters and the zero at index 69. The
      // length is what was stored, not what the whole text would need.
      EXPECT_EQ(length, capacity - 1) << kind;
      EXPECT_EQ(b[capacity - 1], '\0') << kind;
      for (std::size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << kind;
    }
  }
}

// Covers text with line feeds alone, text already converted and mixtures. In the last row the
// existing pair stays, the lone line feed gains a carriage return, and the carriage return at the
// end is left as it is.
TEST(LineEnds, LoneLineFeedsBecomeCrLf) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"", ""},
      {"no line end", "no line end"},
      {"\n", "\r\n"},
      {"\nstarts with one", "\r\nstarts with one"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"\r\n\n\r", "\r\n\r\n\r"},
  };
  for (const auto& c : cases) {
    // Conversion is done in place and can make the text longer, so the buffer has to be larger
    // than the input.
    char buffer[64];
    std::strcpy(buffer, c.In);
    const std::size_t length = ConvertLineEnds(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.Out);
    EXPECT_EQ(length, std::strlen(c.Out));
    // A second conversion changes nothing.
    EXPECT_EQ(ConvertLineEnds(buffer, sizeof buffer), std::strlen(c.Out));
    EXPECT_STREQ(buffer, c.Out);
  }
}

TEST(LineEnds, ATextThatWouldNotFitIsLeftAlone) {
  char buffer[8] = "ab\ncd\n";  // 6 characters, 8 converted with the zero: 9 bytes
  // Copies all 8 bytes, including the ones after the text's zero, so that a conversion begun and
  // then given up would show.
  std::string canary(buffer, sizeof buffer);
  EXPECT_EQ(ConvertLineEnds(buffer, 8), LineEndsTooLong);
  EXPECT_EQ(std::string(buffer, sizeof buffer), canary);

  // One byte more is enough: 8 characters and the zero fill the 9 exactly, so the limit itself
  // must be accepted.
  char exact[9] = "ab\ncd\n";
  EXPECT_EQ(ConvertLineEnds(exact, 9), 8u);
  EXPECT_STREQ(exact, "ab\r\ncd\r\n");
}

}  // namespace
}  // namespace qvd
