// The image named on the command line: how the line is read, and the whole
// run opening it as File > Open does once the main window is shown.
#include "gui_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image_fixture.h"

namespace qvd::test {
namespace {

namespace fs = std::filesystem;

TEST(CommandLineImage, TakesWhatFollowsTheProgramsName) {
  const struct {
    const char* Line;
    const char* Image;
  } cases[] = {
      {"62811CFG.exe", ""},
      {"\"C:\\Program Files\\62811CFG\\62811CFG.exe\"", ""},
      {"\"C:\\Program Files\\62811CFG\\62811CFG.exe\"  \t ", ""},
      {"62811CFG.exe board.elf", "board.elf"},
      {"62811CFG.exe\tboard.prc", "board.prc"},
      // Quoted: up to the closing quote, blanks kept, what follows ignored.
      {"\"C:\\x y\\62811CFG.exe\" \"Z:\\home\\me\\board images\\my board.elf\"",
       "Z:\\home\\me\\board images\\my board.elf"},
      {"62811CFG.exe \"Z:\\a b\\c.s9\" extra", "Z:\\a b\\c.s9"},
      {"62811CFG.exe \"Z:\\no end b.idp", "Z:\\no end b.idp"},
      {"\"62811CFG.exe\"board.lvb", "board.lvb"},
      {"62811CFG.exe \"\"", ""},
      // Unquoted: the rest of the line, so a path with blanks still works.
      {"62811CFG.exe   Z:\\home\\me\\my board.elf  ", "Z:\\home\\me\\my board.elf"},
      {"C:\\62811CFG\\62811CFG.exe D:\\images\\demo.EXE", "D:\\images\\demo.EXE"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineImage(c.Line), c.Image) << c.Line;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// What the run showed: the main window at the moment of the open, and the
// window once the run had gone quiet after it.
struct StartSeen {
  int Opens = 0;
  std::string Opened;          // the name handed to the open
  bool ShownAtOpen = false;    // main window and page visible then
  bool PaintedAtOpen = false;  // nothing left to paint then
  std::string Title;
  std::string File;
};
StartSeen Seen;
bool (*ProgramOpen)(const char* path) = nullptr;

bool WatchedOpen(const char* path) {
  ++Seen.Opens;
  Seen.Opened = path;
  Seen.ShownAtOpen =
      IsWindowVisible(MainWindow) && CurrentPage != nullptr && IsWindowVisible(CurrentPage);
  Seen.PaintedAtOpen = !GetUpdateRect(MainWindow, nullptr, FALSE);
  return ProgramOpen(path);
}

// Fires once the program's loop has nothing else to do: notes the window
// and closes it (not while a box of the open holds it disabled).
void CALLBACK CloseWhenQuiet(HWND, UINT, UINT_PTR timer, DWORD) {
  if (MainWindow == nullptr || !IsWindowEnabled(MainWindow)) return;
  KillTimer(nullptr, timer);
  Seen.Title = WindowText(MainWindow);
  Seen.File = CurrentFile;
  PostMessageA(MainWindow, WM_CLOSE, 0, 0);
}

class StartImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Started = fs::current_path();
    Dir = fs::temp_directory_path() / "qvd ui start image";
    fs::remove_all(Dir);
    fs::create_directories(Dir / "board images");
    ProgramOpen = Actions.OpenFile;
    Actions.OpenFile = WatchedOpen;
  }
  void TearDown() override {
    Actions.OpenFile = ProgramOpen;
    SetConfig(nullptr);
    fs::current_path(Started);
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }

  // The whole run with image on its command line, from a new start-up
  // configuration and no file; closed once it has gone quiet.
  int Run(const char* image) {
    Config = std::make_unique<ConfigContext>();
    SetConfig(Config.get());
    CurrentFile[0] = '\0';
    ResetDiagnostics();
    Seen = StartSeen();
    SetTimer(nullptr, 0, 10, CloseWhenQuiet);
    return RunProgram(GetModuleHandleA(nullptr), SW_SHOWNORMAL, image);
  }

  std::unique_ptr<ConfigContext> Config;
  fs::path Dir;
  fs::path Started;
};

constexpr char StartTitle[] = "QVD62811 Configuration Utility  (Build 10)";

TEST_F(StartImageTest, OpensTheNamedImageOnceTheWindowIsShown) {
  const fs::path image = Dir / "board images" / "my board.elf";
  WriteFile(image, RawImage(0x30));
  BoxAnswerer answerer({IDOK});
  EXPECT_EQ(Run(image.string().c_str()), 0);
  EXPECT_TRUE(answerer.Seen.empty()) << answerer.Seen[0].Text;
  EXPECT_EQ(Seen.Opens, 1);
  EXPECT_TRUE(Seen.ShownAtOpen) << "the window and its page are up before the image is read";
  EXPECT_TRUE(Seen.PaintedAtOpen) << "and painted";
  EXPECT_EQ(Seen.File, image.string());
  EXPECT_EQ(Seen.Title, "my board.elf - QVD62811 Configuration Utility  (Build 10)");
  // The record now holds the image's register bytes (fill + offset).
  EXPECT_EQ(Config->Record.Regs[3], 0x30 + 20 + 3);
  EXPECT_EQ(Config->Record.Regs[10], 0x30 + 20 + 10);
}

TEST_F(StartImageTest, ARelativeNameIsOpenedByItsFullPath) {
  WriteFile(Dir / "board images" / "demo.EXE", RawImage(0x40));
  fs::current_path(Dir);
  BoxAnswerer answerer({IDOK});
  Run("board images\\demo.EXE");
  EXPECT_TRUE(answerer.Seen.empty());
  EXPECT_EQ(lstrcmpiA(Seen.File.c_str(), (Dir / "board images" / "demo.EXE").string().c_str()), 0)
      << Seen.File;
  EXPECT_EQ(Seen.Title, "demo.EXE - QVD62811 Configuration Utility  (Build 10)");
}

// What cannot be opened is told in File > Open's box, and the program goes
// on with its start-up configuration and no file.
TEST_F(StartImageTest, AnImageThatCannotBeOpenedIsReportedAsOpenReportsIt) {
  WriteFile(Dir / "notes.txt", RawImage(0x30));
  WriteFile(Dir / "empty.prc", {});
  const std::string longName = (Dir / (std::string(300, 'x') + ".elf")).string();
  const struct {
    std::string Path;
    const char* Reason;  // the text after the file's name; nullptr: the system's
    int Opens;
  } cases[] = {
      {(Dir / "notes.txt").string(), "The file type is not supported.", 1},
      {(Dir / "empty.prc").string(), "The specified file has a length of zero.", 1},
      {(Dir / "missing.elf").string(), nullptr, 1},
      {longName, nullptr, 0},  // longer than a file name the window keeps
  };
  ASSERT_EQ(Run(nullptr), 0);
  const HAL_STRUCT startUp = Config->Record;  // as a run without a name leaves it
  for (const auto& c : cases) {
    BoxAnswerer answerer({IDOK});
    EXPECT_EQ(Run(c.Path.c_str()), 0) << c.Path;
    ASSERT_EQ(answerer.Seen.size(), 1u) << c.Path;
    const SeenBox& box = answerer.Seen[0];
    const std::string head = "File \"" + c.Path + "\" could not be opened because:\n\n";
    EXPECT_EQ(box.Text.substr(0, head.size()), head) << box.Text;
    if (c.Reason != nullptr) {
      EXPECT_EQ(box.Text, head + c.Reason);
    }
    EXPECT_GT(box.Text.size(), head.size()) << "a reason is given";
    EXPECT_EQ(box.Title, "62811CFG");
    EXPECT_STREQ(box.Icon, "warning");
    EXPECT_NE(box.Owner, nullptr) << "owned by the main window";
    EXPECT_EQ(Seen.Opens, c.Opens) << c.Path;
    EXPECT_EQ(Seen.File, "") << c.Path;
    EXPECT_EQ(Seen.Title, StartTitle) << c.Path;
    EXPECT_EQ(std::memcmp(&Config->Record, &startUp, sizeof startUp), 0)
        << "the start-up configuration stays";
  }
}

TEST_F(StartImageTest, WithoutANameNothingIsOpened) {
  const char* const names[] = {nullptr, ""};
  for (const char* name : names) {
    BoxAnswerer answerer({IDOK});
    EXPECT_EQ(Run(name), 0);
    EXPECT_TRUE(answerer.Seen.empty());
    EXPECT_EQ(Seen.Opens, 0);
    EXPECT_EQ(Seen.Title, StartTitle);
    EXPECT_EQ(Seen.File, "");
  }
}

}  // namespace
}  // namespace qvd::test
