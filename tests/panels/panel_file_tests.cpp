/*
 * Follows a panel definition from one line of text to the choice of file. ParsePanelLine fills a
 * PanelDef, QualifyPanel decides whether the panel can be used and words the reasons,
 * ReadPanelFile collects entries from an open stream, ReadPanelFileAt takes a path, and
 * LoadPanelFileFrom picks DEBUG.DEF or PANELS.DEF in a folder. The debug flag runs through the
 * file tests: with it, disqualified entries stay in the list with their reason, without it they
 * are dropped. Several tests read repeatedly into one PanelList, which must start afresh each
 * time, and problems arrive as messages in a RecordingPanelReporter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

#include "panel_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvd {
namespace {

using namespace qvd::testing;

// The check is an EXPECT because gtest's ASSERT macros need a function that returns void. Each
// call starts from a fresh PanelDef, so fields the line leaves out show their initial values.
PanelDef Parse(const std::string& line) {
  PanelDef def;
  EXPECT_EQ(ParsePanelLine(line.c_str(), &def), PanelLineResult::Ok) << line;
  return def;
}

// A full line whose kind field and one tri-state field can be varied.
std::string Line(const std::string& kind, const std::string& el = "F") {
  return "PANEL \"P\" " + kind + " 320 240 " + el + " 4 n n F n 6000 1 2 3 4 16 5 H 1 6 L T 32 2";
}

// The name keeps its two blanks, the run of blanks after the closing quote counts as one
// separator, and the field after column 24 is ignored.
TEST(PanelLine, AllTwentyFourColumns) {
  const PanelDef d = Parse(
      "PANEL \"Name with  blanks\"  TFT 640 480 T 12 F 2 T 1 25175 -7 n 9 -2 24 17 H 3 20 L F 64 "
      "10 extra");
  EXPECT_EQ(d.Name, "Name with  blanks");
  EXPECT_EQ(d.Kind, PanelTft);
  EXPECT_EQ(d.Width, 640);
  EXPECT_EQ(d.Height, 480);
  EXPECT_EQ(d.El, 1);
  EXPECT_EQ(d.DataWidth, 12);
  EXPECT_EQ(d.Tft2x, 0);
  // Formats are stored one lower than written: 2 becomes 1, and 1 becomes 0.
  EXPECT_EQ(d.Format, 1);
  EXPECT_EQ(d.Color, 1);
  EXPECT_EQ(d.Column10, 1);
  EXPECT_EQ(d.PixelClockKHz, 25175);
  EXPECT_EQ(d.Column12, -7);
  EXPECT_EQ(d.Column13, 0);  // n gives 0 in columns 13 and 15
  EXPECT_EQ(d.Column14, 9);
  EXPECT_EQ(d.Column15, -2);
  EXPECT_EQ(d.FplineStart, 24);
  EXPECT_EQ(d.Column17, 17);
  EXPECT_EQ(d.FplinePolarity, 1);
  EXPECT_EQ(d.FpframeStart, 3);
  EXPECT_EQ(d.Column20, 20);
  EXPECT_EQ(d.FpframePolarity, 0);
  EXPECT_EQ(d.MaskFpshift, 0);
  EXPECT_EQ(d.Hndp, 64);
  EXPECT_EQ(d.Vndp, 10);
}

// A field is accepted when it is the beginning of a keyword, in the same case: ST fits STN, but
// STNX runs past it and gives -4. An unknown kind is no parse error, because Parse expects Ok for
// these lines too.
TEST(PanelLine, KindIsAKeywordOrALeadingPartOfOne) {
  const struct {
    const char* Field;
    std::int32_t Kind;
  } cases[] = {
      {"STN", 1},   {"S", 1},     {"ST", 1},    {"T", 2},        {"TF", 2},
      {"TFT", 2},   {"H", 3},     {"HR", 3},    {"HR-TFT", 3},   {"Q", 4},
      {"Q-MIM", 4}, {"STNX", -4}, {"TFTX", -4}, {"HR-TFTS", -4}, {"stn", -4},
      {"tft", -4},  {"X", -4},    {"-", -4},    {"Q-MIM2", -4},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(Line(c.Field)).Kind, c.Kind) << c.Field;
}

// One field is put into all eight columns of this sort, so each row tests three readings of it.
// For 1 the tri-state is 1, the format 0 and the polarity -4. The result keeps n, as -2, apart
// from a character that means nothing in that column, as -4.
TEST(PanelLine, TriStatesFormatAndPolaritiesGoByTheFirstCharacter) {
  const struct {
    const char* Field;
    std::int32_t TriState;
    std::int32_t Format;
    std::int32_t Polarity;
  } cases[] = {
      {"T", 1, -4, -4},  {"True", 1, -4, -4}, {"1", 1, 0, -4},   {"F", 0, -4, -4},
      {"0", 0, -4, -4},  {"2", -4, 1, -4},    {"n", -2, -2, -2}, {"na", -2, -2, -2},
      {"H", -4, -4, 1},  {"L", -4, -4, 0},    {"t", -4, -4, -4}, {"f", -4, -4, -4},
      {"N", -4, -4, -4}, {"h", -4, -4, -4},   {"l", -4, -4, -4}, {"?", -4, -4, -4},
  };
  for (const auto& c : cases) {
    const std::string f = c.Field;
    const PanelDef d = Parse("PANEL \"P\" STN 320 240 " + f + " 4 " + f + " " + f + " " + f + " " +
                             f + " 6000 1 2 3 4 16 5 " + f + " 1 6 " + f + " " + f + " 32 2");
    EXPECT_EQ(d.El, c.TriState) << f;
    EXPECT_EQ(d.Tft2x, c.TriState) << f;
    EXPECT_EQ(d.Color, c.TriState) << f;
    EXPECT_EQ(d.Column10, c.TriState) << f;
    EXPECT_EQ(d.MaskFpshift, c.TriState) << f;
    EXPECT_EQ(d.Format, c.Format) << f;
    EXPECT_EQ(d.FplinePolarity, c.Polarity) << f;
    EXPECT_EQ(d.FpframePolarity, c.Polarity) << f;
  }
}

TEST(PanelLine, NumbersStopAtTheFirstNonDigit) {
  // A field without digits reads as 0, and a number beyond 32 bits is held at the nearest limit.
  // The lower limit is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
  const struct {
    const char* Field;
    std::int32_t Value;     // in column 3 (initially 0)
    std::int32_t Column13;  // the same field in column 13
  } cases[] = {
      {"320", 320, 320},
      {"+12", 12, 12},
      {"-5", -5, -5},
      {"12abc", 12, 12},
      {"abc", 0, 0},
      {"n", 0, 0},
      {"nope", 0, 0},
      {"-", 0, 0},
      {"99999999999", 2147483647, 2147483647},
      {"-99999999999", -2147483647 - 1, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    const std::string f = c.Field;
    const PanelDef d =
        Parse("PANEL \"P\" STN " + f + " 240 F 4 n n F n 6000 1 " + f + " 3 4 16 5 H 1 6 L T 32 2");
    EXPECT_EQ(d.Width, c.Value) << f;
    EXPECT_EQ(d.Column13, c.Column13) << f;
  }
}

TEST(PanelLine, MissingFieldsKeepTheirInitialValuesAndATabIsNoSeparator) {
  // A line may end early without an error; numbers then stay 0 and tri-states -4, so a short line
  // looks like zeros rather than a failure.
  PanelDef d = Parse("PANEL \"Short\" TFT 320");
  EXPECT_EQ(d.Kind, PanelTft);
  EXPECT_EQ(d.Width, 320);
  EXPECT_EQ(d.Height, 0);
  EXPECT_EQ(d.El, -4);
  EXPECT_EQ(d.PixelClockKHz, 0);
  EXPECT_EQ(d.MaskFpshift, -4);
  EXPECT_EQ(d.Vndp, 0);

  // With kind and width fused into one field, 240 moves up into the width and nothing is left for
  // the height.
  d = Parse("PANEL \"Tab\" STN\t320 240");
  EXPECT_EQ(d.Kind, -4);  // the field is "STN\t320"
  EXPECT_EQ(d.Width, 240);
  EXPECT_EQ(d.Height, 0);

  // Kind 0 means that the field was absent, -4 that it was there but not recognised.
  d = Parse("PANEL \"\"");
  EXPECT_EQ(d.Name, "");
  EXPECT_EQ(d.Kind, 0);
}

// 78 characters is the limit, and a longer name is refused rather than cut. Both quotes are needed
// as well.
TEST(PanelLine, NamesUpTo78Characters) {
  PanelDef d;
  const std::string name78(78, 'a');
  EXPECT_EQ(ParsePanelLine(("PANEL \"" + name78 + "\" STN").c_str(), &d), PanelLineResult::Ok);
  EXPECT_EQ(d.Name, name78);
  const char* invalid[] = {"PANEL no quote STN 320 240", "PANEL \"unclosed STN 320 240"};
  for (const char* line : invalid)
    EXPECT_EQ(ParsePanelLine(line, &d), PanelLineResult::InvalidName) << line;
  EXPECT_EQ(ParsePanelLine(("PANEL \"" + std::string(79, 'a') + "\" STN").c_str(), &d),
            PanelLineResult::InvalidName);
}

TEST(QualifyPanel, ReasonsInTheirOrder) {
  const auto panel = [](std::int32_t kind, std::int32_t w, std::int32_t h, std::int32_t el,
                        std::int32_t tft2x, std::int32_t fpline, std::int32_t hndp,
                        std::int32_t khz) {
    PanelDef d;
    d.Name = "X";
    d.Kind = kind;
    d.Width = w;
    d.Height = h;
    d.El = el;
    d.Tft2x = tft2x;
    d.FplineStart = fpline;
    d.Hndp = hndp;
    d.PixelClockKHz = khz;
    return d;
  };
  // 80K is 81920 bytes: 640 x 1024 at one bit per pixel takes 655360 / 8 = 81920 and passes, 640 x
  // 1100 takes 88000 and does not. In these rows FPLINEStart counts for kind 2 only: 15 is refused
  // there, while kinds 1 and 3 pass with 0. El disqualifies at 1, not at -2 or -4. A clock of 0
  // gets a message of its own. The text is filled for a usable panel as well, so callers must go
  // by the return value.
  const struct {
    PanelDef Entry;
    bool Disqualified;
    const char* Text;
  } cases[] = {
      {panel(1, 320, 240, 0, 0, 0, 32, 6000), false, "X is disqualified.\n"},
      {panel(1, 320, 240, 1, 0, 0, 24, 6000), true, "X is disqualified: it is an EL; HNDP < 32.\n"},
      {panel(1, 320, 240, 0, 0, 0, 32, 0), true, "There is no information on X in DEBUG.DEF.\n"},
      {panel(4, 320, 240, 0, 0, 16, 32, 6000), true, "X is disqualified: it is a Q-MIM.\n"},
      {panel(2, 640, 1100, 0, 0, 16, 32, 6000), true,
       "X is disqualified: requires more than 80K.\n"},
      {panel(2, 640, 1024, 0, 0, 16, 32, 6000), false, "X is disqualified.\n"},
      {panel(2, 320, 240, 0, 1, 16, 32, 6000), true,
       "X is disqualified: needs support for TFT 2x.\n"},
      {panel(2, 320, 240, 0, 0, 15, 32, 6000), true, "X is disqualified: FPLINEStart < 16.\n"},
      {panel(1, 320, 240, 0, 0, 0, 32, 6000), false, "X is disqualified.\n"},
      {panel(3, 320, 240, -2, -2, 0, 32, 6000), false, "X is disqualified.\n"},
      {panel(-4, 320, 240, -4, -4, 0, 32, 6000), false, "X is disqualified.\n"},
      {panel(4, 1024, 1024, 1, 1, 8, 8, 6000), true,
       "X is disqualified: it is a Q-MIM; requires more than 80K; it is an EL; needs support for "
       "TFT 2x; HNDP < 32.\n"},
      {panel(2, 1024, 1024, 1, 1, 8, 8, 6000), true,
       "X is disqualified: requires more than 80K; it is an EL; needs support for TFT 2x; "
       "FPLINEStart < 16; HNDP < 32.\n"},
  };
  for (const auto& c : cases) {
    char text[PanelReasonRoom];
    EXPECT_EQ(QualifyPanel(c.Entry, text, sizeof text), c.Disqualified) << c.Text;
    EXPECT_STREQ(text, c.Text);
  }

  // A name of 78 characters and every reason still fit the 256 characters.
  PanelDef longest = panel(2, 1024, 1024, 1, 1, 8, 8, 6000);
  // Kind 2 gives the longest text, since the Q-MIM reason it lacks is shorter than the FPLINEStart
  // reason that kind 4 lacks.
  longest.Name = std::string(78, 'n');
  char text[PanelReasonRoom];
  EXPECT_TRUE(QualifyPanel(longest, text, sizeof text));
  EXPECT_EQ(std::string(text), std::string(78, 'n') + std::string(cases[12].Text).substr(1));

  // Without room for the text the verdict is the same.
  EXPECT_TRUE(QualifyPanel(cases[1].Entry, nullptr, 0));
  EXPECT_FALSE(QualifyPanel(cases[0].Entry, nullptr, 0));
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut but the verdict
  // stands.
  EXPECT_TRUE(QualifyPanel(cases[1].Entry, small, sizeof small));
  EXPECT_STREQ(small, "X is di");
}

// A file that cannot be opened yields an empty string, so a test that relies on the content has to
// check for that. Binary mode keeps the line ends as they are in the file.
std::string FixtureText(const char* name) {
  std::string text;
  if (std::FILE* f = std::fopen((std::string(QVD_PANELS_TEST_DATA) + "/" + name).c_str(), "rb")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
  }
  return text;
}

TEST(PanelFile, PanelsDefDropsDisqualifiedEntriesDebugDefMarksThem) {
  const std::string text = FixtureText("DEBUG.DEF");
  ASSERT_FALSE(text.empty());
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;

  ReadText(*list, text, false, reporter);
  EXPECT_TRUE(list->Loaded());
  EXPECT_FALSE(list->PanelDebugMode());
  ASSERT_EQ(list->Count(), 2u);
  EXPECT_EQ(list->Entry(0).Name, "Good STN");
  EXPECT_EQ(list->Entry(1).Name, "Good TFT");
  EXPECT_FALSE(list->Entry(1).Disqualified);

  // A second read replaces the list, so the count becomes 8 and not 10.
  ReadText(*list, text, true, reporter);
  EXPECT_TRUE(list->PanelDebugMode());
  const struct {
    const char* Name;
    const char* Reason;  // empty: qualified
  } expected[] = {
      {"Good STN", ""},
      {"No timing", "There is no information on No timing in DEBUG.DEF.\n"},
      {"X", "X is disqualified: it is an EL; HNDP < 32.\n"},
      {"Twice", "Twice is disqualified: needs support for TFT 2x.\n"},
      {"Mim", "Mim is disqualified: it is a Q-MIM.\n"},
      {"Tall", "Tall is disqualified: requires more than 80K.\n"},
      {"Short FPLINE", "Short FPLINE is disqualified: FPLINEStart < 16.\n"},
      {"Good TFT", ""},
  };
  ASSERT_EQ(list->Count(), std::size(expected));
  for (std::size_t i = 0; i < list->Count(); ++i) {
    EXPECT_EQ(list->Entry(i).Name, expected[i].Name);
    EXPECT_EQ(list->Entry(i).Disqualified, *expected[i].Reason != '\0') << expected[i].Name;
    EXPECT_EQ(list->Entry(i).Reason, expected[i].Reason);
  }
  EXPECT_TRUE(reporter.Messages.empty());
}

TEST(PanelFile, DebugDefBesideTheProgramIsPreferred) {
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  TempFolder folder("qvd_panel_folder");

  // False means that neither file exists. The steps build on one folder: it gains PANELS.DEF, then
  // DEBUG.DEF beside it.
  EXPECT_FALSE(list->LoadPanelFileFrom(folder.Path(), reporter));  // neither file
  EXPECT_FALSE(list->Loaded());
  EXPECT_EQ(list->Count(), 0u);
  EXPECT_EQ(list->FilePath(), "");
  char line[200];
  EXPECT_EQ(list->CheckPanelFileVersion(line, sizeof line), 0u);

  folder.Write("PANELS.DEF", FixtureText("PANELS.DEF"));
  EXPECT_TRUE(list->LoadPanelFileFrom(folder.Path(), reporter));
  EXPECT_FALSE(list->PanelDebugMode());
  ASSERT_EQ(list->Count(), 1u);
  EXPECT_EQ(list->Entry(0).Name, "Only in PANELS.DEF");
  EXPECT_EQ(list->FilePath(), (std::filesystem::path(folder.Path()) / "PANELS.DEF").string());

  folder.Write("DEBUG.DEF", FixtureText("DEBUG.DEF"));
  // PANELS.DEF still lies in the folder; the eight entries show that it is neither preferred nor
  // added.
  EXPECT_TRUE(list->LoadPanelFileFrom(folder.Path(), reporter));
  EXPECT_TRUE(list->PanelDebugMode());
  EXPECT_EQ(list->Count(), 8u);
  EXPECT_EQ(list->Entry(0).Name, "Good STN");
  EXPECT_EQ(list->FilePath(), (std::filesystem::path(folder.Path()) / "DEBUG.DEF").string());
  EXPECT_TRUE(reporter.Messages.empty());

  // A lookup that finds nothing forgets the file found before.
  TempFolder empty("qvd_panel_empty");
  EXPECT_FALSE(list->LoadPanelFileFrom(empty.Path(), reporter));
  EXPECT_FALSE(list->Loaded());
  EXPECT_EQ(list->FilePath(), "");
}

// The installed data folder lies beside the program's folder, whatever
// the installation's prefix: a moved installation finds its data.
TEST(PanelFile, TheInstalledDataFolderIsShareBesideTheProgramsFolder) {
  // The last folder of the path gives way to share and the data folder, with or without a
  // separator at the end: /home/ci/tools/bin/ leads to /home/ci/tools/share/62811cfg. A root or a
  // bare name has no parent to build on and gives an empty string.
  const struct {
    const char* ProgramFolder;
    const char* DataFolder;
  } cases[] = {
#ifdef _WIN32
      {"C:\\Program Files\\62811CFG\\bin", "C:\\Program Files\\62811CFG\\share\\62811cfg"},
      {"Z:\\home\\ci\\tools\\bin\\", "Z:\\home\\ci\\tools\\share\\62811cfg"},
      {"C:\\", ""},
#else
      {"/usr/bin", "/usr/share/62811cfg"},
      {"/home/ci/tools/bin/", "/home/ci/tools/share/62811cfg"},
      {"/opt/a b/bin", "/opt/a b/share/62811cfg"},
      {"/bin", "/share/62811cfg"},
      {"/", ""},
#endif
      {"bin", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InstalledDataFolder(c.ProgramFolder), c.DataFolder) << c.ProgramFolder;
}

TEST(PanelFile, VersionLines) {
  // A file without a usable VERSION line counts as version 1, and the last usable line wins: 3
  // then 2 gives 2. A line without a number, such as VERSION x, leaves the earlier value. The
  // keyword must stand in capitals at the start of the line with a blank after it.
  const struct {
    const char* Text;
    bool Debug;
    int Version;
    const char* Error;
  } cases[] = {
      {"", false, 1,
       "ERROR: Version 2 of PANELS.DEF is required (you are currently using version 1).\n"},
      {"VERSION 2\n", false, 2, ""},
      {"VERSION 2\r\n", false, 2, ""},
      {"VERSION 3\nVERSION 2\n", false, 2, ""},
      {"VERSION 2\nVERSION 3\n", true, 3,
       "ERROR: Version 2 of DEBUG.DEF is required (you are currently using version 3).\n"},
      {"VERSION 2\nVERSION x\nVERSION \n", false, 2, ""},
      {"version 2\n", false, 1,
       "ERROR: Version 2 of PANELS.DEF is required (you are currently using version 1).\n"},
      {" VERSION 2\n\tVERSION 2\nVERSION2\n", false, 1,
       "ERROR: Version 2 of PANELS.DEF is required (you are currently using version 1).\n"},
  };
  auto list = std::make_unique<PanelList>();
  for (const auto& c : cases) {
    RecordingPanelReporter reporter;
    ReadText(*list, c.Text, c.Debug, reporter);
    EXPECT_EQ(list->FileVersion(), c.Version) << c.Text;
    char line[200] = "";
    // The return value is the length of the error line, so for a loaded list 0 means that the
    // version is the required one.
    EXPECT_EQ(list->CheckPanelFileVersion(line, sizeof line), std::strlen(c.Error)) << c.Text;
    if (*c.Error) {
      EXPECT_STREQ(line, c.Error);
    }
  }
  // The line is cut to the room given.
  RecordingPanelReporter reporter;
  ReadText(*list, "VERSION 1\n", false, reporter);
  char small[11];
  // The result is the length written, 10 here plus the terminator in 11 bytes, not the length the
  // full line would have had.
  EXPECT_EQ(list->CheckPanelFileVersion(small, sizeof small), 10u);
  EXPECT_STREQ(small, "ERROR: Ver");
}

TEST(PanelFile, OnlyLinesStartingWithThePanelKeywordDefinePanels) {
  const std::string good = " STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";
  // Six near misses surround two real definitions: a comment, lower case, a leading blank, a
  // leading tab, PANELS and a quote with no blank before it. If one of them counted, the list
  // would hold more than two.
  const std::string text = "# PANEL \"comment\"" + good + "panel \"lower\"" + good +
                           " PANEL \"blank\"" + good + "\tPANEL \"tab\"" + good +
                           "PANELS \"plural\"" + good + "\n" + "PANEL \"one\"" + good +
                           "PANEL\"glued\"" + good + "PANEL \"two\"" + good;
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  ReadText(*list, text, false, reporter);
  ASSERT_EQ(list->Count(), 2u);
  EXPECT_EQ(list->Entry(0).Name, "one");
  EXPECT_EQ(list->Entry(1).Name, "two");
}

TEST(PanelFile, AnInvalidNameDiscardsTheWholeList) {
  const std::string good = " STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";
  const std::string bad[] = {
      "PANEL \"" + std::string(79, 'x') + "\"" + good,
      "PANEL no quote at all\n",
  };
  for (const bool debug : {false, true}) {
    for (const std::string& line : bad) {
      auto list = std::make_unique<PanelList>();
      RecordingPanelReporter reporter;
      // The bad line stands between two good ones, so the empty list shows that the entry before
      // it is removed and the one after it is not taken.
      ReadText(*list, "VERSION 2\nPANEL \"first\"" + good + line + "PANEL \"after\"" + good, debug,
               reporter);
      EXPECT_FALSE(list->Loaded());
      EXPECT_EQ(list->Count(), 0u);
      EXPECT_EQ(list->PanelDebugMode(), debug);
      char version[200];
      EXPECT_EQ(list->CheckPanelFileVersion(version, sizeof version), 0u);
      ASSERT_EQ(reporter.Messages.size(), 1u);
      EXPECT_EQ(reporter.Messages[0], "Invalid PANELS.DEF");
    }
  }
}

TEST(PanelFile, AReadErrorDiscardsTheList) {
  TempFolder folder("qvd_panel_read_error");
  const std::string path = folder.Write("PANELS.DEF", "VERSION 2\n");
  // Reads on a stream opened with w fail and set its error flag. That has to be told apart from
  // the end of the file, which also returns no data.
  std::FILE* file = std::fopen(path.c_str(), "w");  // open, but not for reading
  ASSERT_NE(file, nullptr);
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  list->ReadPanelFile(file, false, reporter);
  std::fclose(file);
  EXPECT_FALSE(list->Loaded());
  EXPECT_EQ(list->Count(), 0u);
  ASSERT_EQ(reporter.Messages.size(), 1u);
  EXPECT_EQ(reporter.Messages[0], "Error reading panel DEF file");
}

TEST(PanelFile, AHundredPanelsAtMost) {
  const std::string good = " STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";
  std::string text = "VERSION 2\n";
  // Five more than the list holds: P100 to P104 are dropped without a message, and the list still
  // counts as loaded.
  for (int i = 0; i < 105; ++i) text += "PANEL \"P" + std::to_string(i) + "\"" + good;
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  ReadText(*list, text, false, reporter);
  EXPECT_TRUE(list->Loaded());
  ASSERT_EQ(list->Count(), PanelCapacity);
  EXPECT_EQ(list->Entry(0).Name, "P0");
  EXPECT_EQ(list->Entry(99).Name, "P99");
  for (const std::size_t past : {std::size_t{100}, std::size_t{104}, std::size_t{1000}}) {
    EXPECT_EQ(list->Entry(past).Name, "") << past;  // an empty panel, not a 101st
    EXPECT_EQ(list->Entry(past).PixelClockKHz, 0) << past;
  }
  EXPECT_TRUE(reporter.Messages.empty());

  // A bad name past the hundredth still makes the file invalid.
  ReadText(*list, text + "PANEL \"" + std::string(79, 'x') + "\"\n", false, reporter);
  EXPECT_EQ(list->Count(), 0u);
  EXPECT_EQ(reporter.Messages.size(), 1u);
}

TEST(PanelFile, ALineLongerThan511CharactersIsReadInPieces) {
  std::string first =
      "PANEL \"Long\" STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2";
  // Padding to exactly 511 puts the second PANEL at the start of the next piece; with one blank
  // less the first piece would take its P and the keyword would be lost.
  first.resize(511, ' ');
  // The second piece of the same line begins with the keyword.
  const std::string text =
      first + "PANEL \"Second\" STN 160 160 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  ReadText(*list, text, false, reporter);
  ASSERT_EQ(list->Count(), 2u);
  EXPECT_EQ(list->Entry(0).Name, "Long");
  EXPECT_EQ(list->Entry(0).Vndp, 2);
  EXPECT_EQ(list->Entry(1).Name, "Second");
  EXPECT_EQ(list->Entry(1).Width, 160);
}

// Definition text of exactly size bytes: "First" in its second line,
// "Last" in its final line, comment lines between.
std::string TextOfSize(std::size_t size) {
  const std::string head = std::string("VERSION 2\nPANEL \"First\"") + Good;
  const std::string tail = std::string("PANEL \"Last\"") + Good;
  std::string text = head;
  // size must be at least the length of head and tail together, as this subtraction is unsigned
  // and would wrap.
  for (std::size_t fill = size - head.size() - tail.size(); fill > 0;) {
    // Each filler line holds at most 63 characters and its line end; a remainder of 1 gives just
    // the line end, so the total comes out to the byte.
    const std::size_t line = std::min<std::size_t>(fill, 64);
    text += std::string(line - 1, '#') + '\n';
    fill -= line;
  }
  text += tail;
  EXPECT_EQ(text.size(), size);
  return text;
}

// A read that waits for ever ends the test program instead of hanging it
// (where the cases that could wait are run).
struct HangGuard {
  HangGuard() {
#ifndef _WIN32
    // SIGALRM ends the process by default if ten seconds pass.
    alarm(10);
#endif
  }
  ~HangGuard() {
#ifndef _WIN32
    // 0 cancels the alarm, so the guard's block should enclose only the call that may wait. A
    // process has one alarm, so guards must not be nested.
    alarm(0);
#endif
  }
};

constexpr char NotRegular[] = "The panel DEF file is not a regular file.";
constexpr char TooLarge[] = "The panel DEF file is larger than 1 MiB.";

TEST(PanelFile, OnlyARegularFileOfAtMost1MiBIsRead) {
  using Make = std::function<std::string(const TempFolder&)>;
  const struct {
    const char* What;
    Make Path;
    // A file that is refused still counts as found; only a path with nothing there gives false.
    bool Found;
    std::size_t Count;    // 0: not loaded
    const char* Message;  // empty: none
  } cases[] = {
      {"exactly 1 MiB", [](const TempFolder& f) { return f.Write("A.DEF", TextOfSize(1048576)); },
       true, 2, ""},
      {"1 MiB and a byte",
       [](const TempFolder& f) { return f.Write("A.DEF", TextOfSize(1048577)); }, true, 0,
       TooLarge},
      {"a folder",
       [](const TempFolder& f) {
         // On some systems a folder can be opened with fopen and fails only when read, so the
         // expected message shows that the kind is checked and not just the read.
         std::filesystem::create_directory(f.Path() + "/A.DEF");
         return f.Path() + "/A.DEF";
       },
       true, 0, NotRegular},
      {"no file", [](const TempFolder& f) { return f.Path() + "/MISSING.DEF"; }, false, 0, ""},
#ifndef _WIN32
      {"a FIFO without a writer",
       [](const TempFolder& f) {
         // Opening a FIFO for reading normally waits until a writer opens it, and none ever does
         // here.
         const std::string path = f.Path() + "/A.DEF";
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       true, 0, NotRegular},
      {"a device without end", [](const TempFolder&) { return std::string("/dev/zero"); }, true, 0,
       NotRegular},
#endif
  };
  for (const auto& c : cases) {
    TempFolder folder("qvd_panel_kinds");
    const std::string path = c.Path(folder);
    auto list = std::make_unique<PanelList>();
    RecordingPanelReporter reporter;
    // Declared outside the block so that the alarm is cancelled before the checks run.
    bool found;
    {
      HangGuard guard;
      found = list->ReadPanelFileAt(path, true, reporter);
    }
    EXPECT_EQ(found, c.Found) << c.What;
    EXPECT_EQ(list->Loaded(), c.Count > 0) << c.What;
    EXPECT_EQ(list->Count(), c.Count) << c.What;
    if (c.Count > 0) {
      EXPECT_EQ(list->Entry(c.Count - 1).Name, "Last") << c.What;
    }
    EXPECT_EQ(list->PanelDebugMode(), c.Found) << c.What;  // the file found decides the mode
    if (*c.Message) {
      ASSERT_EQ(reporter.Messages.size(), 1u) << c.What;
      EXPECT_EQ(reporter.Messages[0], c.Message) << c.What;
    } else {
      EXPECT_TRUE(reporter.Messages.empty()) << c.What;
    }
  }
}

TEST(PanelFile, AStreamIsReadUpTo1MiB) {
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  // An open stream need not have a size to ask for, so the limit has to be kept by counting what
  // is read.
  ReadText(*list, TextOfSize(1048576), false, reporter);
  EXPECT_TRUE(list->Loaded());
  ASSERT_EQ(list->Count(), 2u);
  EXPECT_EQ(list->Entry(1).Name, "Last");
  EXPECT_TRUE(reporter.Messages.empty());

  ReadText(*list, TextOfSize(1048577), false, reporter);
  EXPECT_FALSE(list->Loaded());
  EXPECT_EQ(list->Count(), 0u);
  ASSERT_EQ(reporter.Messages.size(), 1u);
  EXPECT_EQ(reporter.Messages[0], TooLarge);

#ifndef _WIN32
  // A stream without end, handed over open, stops past the limit.
  std::FILE* zero = std::fopen("/dev/zero", "r");
  ASSERT_NE(zero, nullptr);
  {
    HangGuard guard;
    list->ReadPanelFile(zero, true, reporter);
  }
  std::fclose(zero);
  EXPECT_FALSE(list->Loaded());
  EXPECT_TRUE(list->PanelDebugMode());
  ASSERT_EQ(reporter.Messages.size(), 2u);
  EXPECT_EQ(reporter.Messages[1], TooLarge);
#endif
}

TEST(PanelFile, ADebugDefThatIsNoRegularFileIsReportedAndNothingRead) {
  const struct {
    const char* What;
    std::function<void(const std::string&)> Make;
  } kinds[] = {
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
#ifndef _WIN32
      {"a FIFO", [](const std::string& path) { EXPECT_EQ(mkfifo(path.c_str(), 0600), 0); }},
#endif
  };
  for (const auto& kind : kinds) {
    // debug picks which of the two names is no regular file. With DEBUG.DEF the good PANELS.DEF
    // beside it is no fallback, hence the count of 0.
    for (const bool debug : {true, false}) {
      TempFolder folder("qvd_panel_startup");
      // PANELS.DEF is good: it is read only when there is no DEBUG.DEF.
      if (debug) folder.Write("PANELS.DEF", FixtureText("PANELS.DEF"));
      kind.Make(folder.Path() + (debug ? "/DEBUG.DEF" : "/PANELS.DEF"));
      auto list = std::make_unique<PanelList>();
      RecordingPanelReporter reporter;
      {
        HangGuard guard;
        // True because a file was found, although nothing was read from it; Loaded tells the two
        // apart.
        EXPECT_TRUE(list->LoadPanelFileFrom(folder.Path(), reporter)) << kind.What << debug;
      }
      EXPECT_FALSE(list->Loaded()) << kind.What << debug;
      // The refused file decided, and is the one named.
      EXPECT_EQ(
          list->FilePath(),
          (std::filesystem::path(folder.Path()) / (debug ? "DEBUG.DEF" : "PANELS.DEF")).string())
          << kind.What << debug;
      EXPECT_EQ(list->Count(), 0u) << kind.What << debug;
      EXPECT_EQ(list->PanelDebugMode(), debug) << kind.What;
      ASSERT_EQ(reporter.Messages.size(), 1u) << kind.What << debug;
      EXPECT_EQ(reporter.Messages[0], NotRegular) << kind.What << debug;
    }
  }
}

}  // namespace
}  // namespace qvd
