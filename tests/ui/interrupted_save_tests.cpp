// An image whose last save was cut off, opened in the window. A save that
// changes the image's length rewrites it in place after a journal of the
// old bytes beside it; the next open, by File > Open or as the image named
// on the command line, puts the old bytes back, says so in one box and then
// opens the image as usual; the journal of a save that had finished is
// removed without a word. The cut-off save is the window's own File > Save
// in a second run of this program, which the test hook QVD_SAVE_STOP_AT
// ends at one step of the save as a kill there would.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../imagefiles/block_fixture.h"
#include "gui_fixture.h"
#include "image_fixture.h"

namespace qvd::test {
namespace {

namespace fs = std::filesystem;

constexpr int FileOpen = 40001;
constexpr int FileSave = 40002;
constexpr int HorzSize = 34;  // setting: the panel's width in pixels
constexpr char SaveAndStopFlag[] = "--save-and-stop";
constexpr char StartTitle[] = "QVD62811 Configuration Utility  (Build 10)";

void AppendBe16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void AppendBe32(Bytes& b, std::uint32_t v) {
  AppendBe16(b, static_cast<std::uint16_t>(v >> 16));
  AppendBe16(b, static_cast<std::uint16_t>(v));
}

// The 32 register bytes of a record for a panel 480 pixels wide (register
// 04h = 480 / 8 - 1).
// clang-format off
const Bytes Registers480 = {
    0x00, 0x04, 0x20, 0x07, 0x3B, 0xEF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// clang-format on

// A PalmOS program with the big-endian record of Registers480 in the first
// section of its DATA resource (code 0, code 1, DATA, pref).
Bytes PrcImage() {
  Bytes record(16, 0);
  std::memcpy(record.data(), "6281 HAL EXE", 12);
  AppendBe16(record, 0x1234);
  AppendBe16(record, 66);
  record.insert(record.end(), Registers480.begin(), Registers480.end());
  AppendBe32(record, 6000);
  AppendBe32(record, 0x000D0000);
  AppendBe32(record, 0x00000046);
  AppendBe16(record, 70);
  const char before[] = "QVD62811 globals";
  const char after[] = "tail of globals!";
  Bytes section(before, before + 16);
  section.insert(section.end(), record.begin(), record.end());
  section.insert(section.end(), after, after + 16);
  Bytes data;
  AppendBe32(data, 0x100);
  AppendBe32(data, 0xFFFFFF70);
  const Bytes first = test::LiteralSection(section, 4);
  data.insert(data.end(), first.begin(), first.end());
  AppendBe32(data, 0xFFFFFFF0);
  const Bytes second = test::LiteralSection({0x12, 0x34, 0x56, 0x78}, 4);
  data.insert(data.end(), second.begin(), second.end());
  AppendBe32(data, 0);
  data.resize(data.size() + 5, 0);
  Bytes code0;
  AppendBe32(code0, 0x24);
  AppendBe32(code0, 0x100);
  const Bytes routine = {0x4E, 0x56, 0x00, 0x00, 0x48, 0x7A, 0x00,
                         0x0A, 0x4E, 0x4F, 0x4E, 0x5E, 0x4E, 0x75};
  Bytes code1;
  for (int i = 0; i < 4; ++i) code1.insert(code1.end(), routine.begin(), routine.end());
  return MakePrc({{"code", 0, code0},
                  {"code", 1, code1},
                  {"data", 0, data},
                  {"pref", 0, {0x00, 0x1E, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00}}},
                 "appl");
}

Bytes Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Whether name is a journal's: ".62811cfg-", 32 lower-case hexadecimal
// digits, ".journal".
bool IsJournalName(const std::string& name) {
  const std::string prefix = ".62811cfg-", suffix = ".journal";
  if (name.size() != prefix.size() + 32 + suffix.size() || name.compare(0, prefix.size(), prefix) ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix))
    return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + 32; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f'))
      return false;
  }
  return true;
}

// The names in folder, and those of them that are journals'.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}
std::vector<std::string> Journals(const fs::path& folder) {
  std::vector<std::string> journals;
  for (const std::string& name : Names(folder))
    if (IsJournalName(name)) journals.push_back(name);
  return journals;
}

// The second run: opens the image in a main window of its own, sets 640
// pixels and saves with File > Save, where the test hook ends the process.
// Returns (with a code of its own) only when the save was not stopped.
int SaveAndStop(const char* path) {
  ConfigContext config;
  SetConfig(&config);
  AppInstance = GetModuleHandleA(nullptr);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  PageStates states;
  if (!RegisterMainClass() || !CreateMainWindow(SW_SHOWNORMAL, states)) return 2;
  AppActive = true;
  Pump();
  BoxAnswerer answerer(std::vector<int>{});  // a box of the open or the save is told below
  if (!OpenImageFile(path) || !config.SetSetting(HorzSize, 640)) return 3;
  SendMessageA(MainWindow, WM_COMMAND, FileSave, 0);
  Pump();
  for (const SeenBox& box : answerer.Seen) std::fprintf(stderr, "box: %s\n", box.Text.c_str());
  return 4;
}

// Runs this program as SaveAndStop on path with the save stopped at step,
// the messages of this thread served meanwhile; the run's exit code, or -1
// when it could not be started or did not end within 60 seconds.
long CutSave(const fs::path& path, const char* step) {
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string line =
      "\"" + std::string(program) + "\" " + SaveAndStopFlag + " \"" + path.string() + "\"";
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION run = {};
  SetEnvironmentVariableA("QVD_SAVE_STOP_AT", step);
  const BOOL started = CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &start, &run);
  SetEnvironmentVariableA("QVD_SAVE_STOP_AT", nullptr);
  if (!started) return -1;
  const DWORD deadline = GetTickCount() + 60000;
  DWORD code = STILL_ACTIVE;
  for (;;) {
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(deadline - now) <= 0) break;
    const DWORD woke =
        MsgWaitForMultipleObjects(1, &run.hProcess, FALSE, deadline - now, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) {
      GetExitCodeProcess(run.hProcess, &code);
      break;
    }
    Pump();
  }
  if (code == STILL_ACTIVE) TerminateProcess(run.hProcess, 1);
  CloseHandle(run.hThread);
  CloseHandle(run.hProcess);
  return code == STILL_ACTIVE ? -1 : static_cast<long>(code);
}

std::string UndoneText(const std::string& path) {
  return "The last save of " + path +
         " was interrupted; the file was restored as it was before that save.";
}

// An image in a folder of its own whose save was stopped at a step.
struct CutImage {
  fs::path Folder;
  fs::path Path;
  Bytes Old;     // the image before the save
  Bytes AtStop;  // as the stopped save left it
};

// Makes the image in folder and stops its save at step, with what must
// hold then: the process ended as a killed one does, one journal beside
// the image, and the image no longer the old one.
void MakeCutImage(const fs::path& folder, const char* step, CutImage* cut) {
  fs::create_directories(folder);
  cut->Folder = folder;
  cut->Path = folder / "cut.prc";
  cut->Old = PrcImage();
  WriteFile(cut->Path, cut->Old);
  ASSERT_EQ(CutSave(cut->Path, step), 137) << "the save stopped at " << step;
  cut->AtStop = Contents(cut->Path);
  ASSERT_EQ(Journals(folder).size(), 1u) << "a journal beside the image";
  ASSERT_EQ(Names(folder).size(), 2u) << "the image and its journal, nothing else";
  ASSERT_NE(cut->AtStop, cut->Old) << "the save had begun to write";
  if (std::strcmp(step, "written") == 0) {
    EXPECT_NE(cut->AtStop.size(), cut->Old.size()) << "the save changes the length";
  }
}

class InterruptedSaveTest : public MainWindowTest {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / "qvd ui interrupted save";
    fs::remove_all(Dir);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  fs::path Dir;
};

// File > Open: the chooser answered with the image's name, then the box.
TEST_F(InterruptedSaveTest, FileOpenUndoesACutOffSaveAndRemovesAFinishedOnesJournal) {
  const struct {
    const char* Step;
    bool Undone;          // the old bytes back and a box, or the journal just gone
    std::uint32_t Width;  // as the window shows the image then
  } cases[] = {{"image", true, 480}, {"written", false, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    CutImage cut;
    MakeCutImage(Dir / c.Step, c.Step, &cut);
    if (HasFatalFailure()) return;
    // At the box: the image already restored and the journal gone.
    bool restoredAtBox = false;
    bool journalGoneAtBox = false;
    int windows = 0;
    BoxAnswerer answerer({IDOK, IDOK});
    answerer.Inspect = [&](HWND window) {
      if (++windows == 1) {
        const HWND name =
            GetDlgItem(window, 0x47C) ? GetDlgItem(window, 0x47C) : GetDlgItem(window, 0x480);
        SetWindowTextA(name, cut.Path.string().c_str());
      } else {
        restoredAtBox = Contents(cut.Path) == cut.Old;
        journalGoneAtBox = Journals(cut.Folder).empty();
      }
    };
    SendMessageA(MainWindow, WM_COMMAND, FileOpen, 0);
    Pump();
    ASSERT_GE(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Title, "Open") << "the chooser first";
    EXPECT_EQ(lstrcmpiA(CurrentFile, cut.Path.string().c_str()), 0) << CurrentFile;
    if (c.Undone) {
      ASSERT_EQ(answerer.Seen.size(), 2u) << "one box after the chooser";
      const SeenBox& box = answerer.Seen[1];
      EXPECT_EQ(box.Title, "62811CFG");
      EXPECT_EQ(box.Text, UndoneText(CurrentFile));
      EXPECT_STREQ(box.Icon, "warning");
      EXPECT_EQ(box.Owner, MainWindow);
      EXPECT_TRUE(restoredAtBox) << "told once the old bytes are back";
      EXPECT_TRUE(journalGoneAtBox);
      EXPECT_TRUE(Contents(cut.Path) == cut.Old) << "the image is the old one again";
      EXPECT_EQ(std::memcmp(Config->Record.Regs, Registers480.data(), Registers480.size()), 0)
          << "the old record is open";
    } else {
      EXPECT_EQ(answerer.Seen.size(), 1u) << "no box: " << answerer.Seen.back().Text;
      EXPECT_TRUE(Contents(cut.Path) == cut.AtStop) << "the saved image stays";
    }
    EXPECT_EQ(Config->GetSetting(HorzSize), c.Width);
    EXPECT_EQ(WindowText(MainWindow), "cut.prc - " + std::string(StartTitle));
    EXPECT_EQ(Names(cut.Folder), std::vector<std::string>{"cut.prc"}) << "the journal is gone";
  }
}

// What the run with an image on its command line showed once it was quiet.
struct QuietSeen {
  std::string Title;
  std::string File;
  std::uint32_t Width = 0;
  Bytes Registers;
};
QuietSeen Quiet;

// Notes the window once the program's loop has nothing else to do and no
// box holds it disabled, then closes it.
void CALLBACK CloseWhenQuiet(HWND, UINT, UINT_PTR timer, DWORD) {
  if (MainWindow == nullptr || !IsWindowEnabled(MainWindow)) return;
  KillTimer(nullptr, timer);
  Quiet.Title = WindowText(MainWindow);
  Quiet.File = CurrentFile;
  Quiet.Width = Config().GetSetting(HorzSize);
  Quiet.Registers.assign(Config().Record.Regs, Config().Record.Regs + sizeof Config().Record.Regs);
  PostMessageA(MainWindow, WM_CLOSE, 0, 0);
}

// The whole run with a relative name on the command line: the box names
// the image by the full path the program opened.
TEST(InterruptedSaveStart, TheImageOnTheCommandLineIsRestoredBeforeItOpens) {
  const fs::path dir = fs::temp_directory_path() / "qvd ui interrupted start";
  fs::remove_all(dir);
  const fs::path started = fs::current_path();
  CutImage cut;
  MakeCutImage(dir, "image", &cut);
  if (HasFatalFailure()) return;
  fs::current_path(dir);
  ConfigContext config;
  SetConfig(&config);
  CurrentFile[0] = '\0';
  ResetDiagnostics();
  Quiet = QuietSeen();
  bool restoredAtBox = false;
  BoxAnswerer answerer({IDOK});
  answerer.Inspect = [&](HWND) { restoredAtBox = Contents(cut.Path) == cut.Old; };
  SetTimer(nullptr, 0, 10, CloseWhenQuiet);
  EXPECT_EQ(RunProgram(GetModuleHandleA(nullptr), SW_SHOWNORMAL, "cut.prc"), 0);
  fs::current_path(started);
  SetConfig(nullptr);
  EXPECT_EQ(lstrcmpiA(Quiet.File.c_str(), cut.Path.string().c_str()), 0) << Quiet.File;
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Title, "62811CFG");
  EXPECT_EQ(answerer.Seen[0].Text, UndoneText(Quiet.File));
  EXPECT_STREQ(answerer.Seen[0].Icon, "warning");
  EXPECT_TRUE(restoredAtBox);
  EXPECT_EQ(Quiet.Title, "cut.prc - " + std::string(StartTitle));
  EXPECT_EQ(Quiet.Width, 480u);
  EXPECT_EQ(Quiet.Registers, Registers480);
  EXPECT_TRUE(Contents(cut.Path) == cut.Old);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"cut.prc"}) << "the journal is gone";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace qvd::test

// A second run of this program with SaveAndStopFlag and an image is the
// save to be cut off; any other run is the tests.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], qvd::test::SaveAndStopFlag) == 0)
    return qvd::test::SaveAndStop(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
