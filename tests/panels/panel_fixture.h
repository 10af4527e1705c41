// Helpers of the panel tests: definition texts in temporary files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/config_context.h"
#include "panels/panel_list.h"

namespace qvd::testing {

class RecordingPanelReporter : public Reporter {
 public:
  void Report(Kind, const char* text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// A folder name of its own for the running test: test cases run in
// parallel processes.
inline std::string TestFolderName(const char* name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string folder = name;
  if (test) folder = folder + "_" + test->test_suite_name() + "_" + test->name();
  return folder;
}

// A fresh folder under the temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const char* name)
      : Folder(std::filesystem::temp_directory_path() / TestFolderName(name)) {
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  }
  ~TempFolder() { std::filesystem::remove_all(Folder); }
  std::string Path() const { return Folder.string(); }
  std::string Write(const char* name, const std::string& text) const {
    const std::string file = (Folder / name).string();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return file;
  }

 private:
  std::filesystem::path Folder;
};

// Reads text as a definition file.
inline void ReadText(PanelList& list, const std::string& text, bool debug,
                     RecordingPanelReporter& reporter) {
  TempFolder folder("qvd_panel_text");
  const std::string path = folder.Write("TEXT.DEF", text);
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  list.ReadPanelFile(file, debug, reporter);
  std::fclose(file);
}

// The start-up configuration: frame rate and line byte count derived.
inline void StartDefault(ConfigContext& ctx) {
  ctx.RecomputeFrameRate();
  ctx.UpdateLineByteCount();
}

// Columns 2 to 24 of a panel that fits the start-up configuration.
inline constexpr char Good[] = " STN 320 240 F 4 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n";

}  // namespace qvd::testing
