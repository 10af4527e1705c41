// File > Save and Save As of the Windows program on a disk that is really
// full: a small tmpfs filled to its last page, made by
// tests/imagefiles/gui_full_disk.sh, which names its folder in
// QVD_FULL_DISK_DIR. There lies paged.s9, an S-record file of whole pages
// whose rewrite with 640 pixels is one byte longer: the new file it needs
// finds no room. Without the variable the tests are skipped.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {
namespace {

namespace fs = std::filesystem;

constexpr int FileSave = 40002;
constexpr int HorzSize = 34;  // setting: the panel's width in pixels

std::vector<char> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

FILETIME LastWrite(const std::string& path) {
  FILETIME written = {};
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  }
  return written;
}

// The failure box: 'File "PATH" could not be saved because:', an empty
// line and the system's reason (whatever its words).
void ExpectSaveFailureBox(const BoxAnswerer& answerer, const std::string& path) {
  ASSERT_EQ(answerer.Seen.size(), 1u) << "one box says why";
  const std::string head = "File \"" + path + "\" could not be saved because:\n\n";
  const std::string& text = answerer.Seen[0].Text;
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_GT(text.size(), head.size()) << "no reason given: " << text;
  EXPECT_EQ(answerer.Seen[0].Title, "62811CFG");
  EXPECT_STREQ(answerer.Seen[0].Icon, "warning");
}

class FullDiskSaveTest : public MainWindowTest {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("QVD_FULL_DISK_DIR");
    if (folder == nullptr || *folder == '\0') {
      GTEST_SKIP() << "QVD_FULL_DISK_DIR is not set: run through tests/imagefiles/gui_full_disk.sh";
    }
    Folder = folder;
    Image = Folder + "/paged.s9";
    MainWindowTest::SetUp();
    Before = Contents(Image);
    ASSERT_FALSE(Before.empty()) << Image;
    BeforeNames = Names(Folder);
    BeforeWrite = LastWrite(Image);
    ASSERT_TRUE(OpenImageFile(Image.c_str()));
    ASSERT_TRUE(Config->SetSetting(HorzSize, 640));
  }

  // The image as it was, and nothing new beside it (no temporary left).
  void ExpectImageUntouched() {
    EXPECT_TRUE(Contents(Image) == Before) << "the image changed";
    const FILETIME now = LastWrite(Image);
    EXPECT_EQ(CompareFileTime(&now, &BeforeWrite), 0) << "the image has a new time";
    EXPECT_EQ(Names(Folder), BeforeNames);
  }

  std::string Folder, Image;
  std::vector<char> Before;
  std::set<std::string> BeforeNames;
  FILETIME BeforeWrite = {};
};

TEST_F(FullDiskSaveTest, SaveThatNeedsANewFileShowsWhyAndLeavesTheImage) {
  BoxAnswerer answerer({IDOK});
  SendMessageA(MainWindow, WM_COMMAND, FileSave, 0);
  Pump();
  ExpectSaveFailureBox(answerer, Image);
  ExpectImageUntouched();
}

TEST_F(FullDiskSaveTest, SaveAsIntoTheFullDiskShowsWhyAndMakesNoCopy) {
  const std::string copy = Folder + "/copy.s9";
  BoxAnswerer answerer({IDOK});
  EXPECT_FALSE(SaveCurrentFileAs(copy.c_str()));
  ExpectSaveFailureBox(answerer, copy);
  EXPECT_FALSE(fs::exists(copy));
  ExpectImageUntouched();
}

}  // namespace
}  // namespace qvd::test
