/*
 * Checks how an export is named, composed and written to disk. The first test looks up the format
 * table; the other two use WriteBytesToFile, once over an older file and once with a path that
 * cannot be created. RecordingReporter collects the messages, so the tests can demand silence on
 * success and one exact message on failure.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "export/export_file.h"
#include "export_fixture.h"
#include "model/build_number.h"

namespace qvd {
namespace {

using namespace qvd::testing;

TEST(ExportFormats, TheSixKindsTheirNamesAndCapacities) {
  const struct {
    ExportKind Kind;
    unsigned Mode;
    const char* Name;
    std::size_t Capacity;
    bool ViewAsText;
  } cases[] = {
      {ExportKind::AppConfigHeader, 0, "appcfg.h", 32768, true},
      {ExportKind::ChipHeader, 9, "chip.h", 32768, true},
      {ExportKind::WinCeHeader, 0, "mode0.h", 32768, true},
      {ExportKind::WinCeHeader, 1000, "mode1000.h", 32768, true},
      {ExportKind::GenericHeader, 0, "qvd62811.h", 32768, true},
      {ExportKind::Csv, 0, "qvd62811.csv", 32768, true},
      {ExportKind::HtmlReference, 0, "qvd62811.html", 1048576, false},
  };
  // The mode shows in the WinCE name alone: 1000 gives mode1000.h, while ChipHeader with 9 is
  // still chip.h.
  for (const auto& c : cases) {
    EXPECT_EQ(ExportFileName(c.Kind, c.Mode), c.Name);
    const ExportFormat* format = FindExportFormat(c.Kind);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Capacity, c.Capacity);
    EXPECT_EQ(format->ViewAsText, c.ViewAsText);
  }
  EXPECT_EQ(ExportListText(ExportKind::WinCeHeader, 0),
            "C Header File for QVD62811 WinCE Drivers \t\t[mode0.h]");
  EXPECT_EQ(ExportListText(ExportKind::GenericHeader, 7),
            "C Header File for QVD62811 Generic Drivers \t\t[qvd62811.h]");
  EXPECT_EQ(ExportListText(ExportKind::HtmlReference, 0),
            "QVD62811 Register Quick Reference\t\t\t[qvd62811.html]");
  EXPECT_STREQ(FindExportFormat(ExportKind::Csv)->FilterName,
               "Comma-Separated-Value Files (*.csv)");
  // 6 is one past the last kind and -1 one before the first.
  EXPECT_EQ(FindExportFormat(static_cast<ExportKind>(6)), nullptr);
  EXPECT_EQ(ExportFileName(static_cast<ExportKind>(-1), 0), "");

  ConfigContext ctx;
  // Filled beforehand to show that a failed ComposeExport empties the string instead of leaving
  // the old contents.
  std::string bytes = "old";
  EXPECT_FALSE(ComposeExport(ctx, static_cast<ExportKind>(6), 0, 10, &bytes));
  EXPECT_TRUE(bytes.empty());
}

// Keeps each message as a string of its own, so the text need not outlive the call. The kind is
// not recorded.
class RecordingReporter : public Reporter {
 public:
  void Report(Kind, const char* text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

TEST(WriteBytesToFile, WritesTheComposedBytesAndReplacesAnOldFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / TestFolderName("qvd_export_write");
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "chip.h").string();
  {
    std::FILE* old = std::fopen(path.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs(std::string(50000, 'x').c_str(), old);  // longer than the export
    std::fclose(old);
  }
  ConfigContext ctx;
  StartDefault(ctx);
  RecordingReporter reporter;
  std::string bytes;
  ASSERT_TRUE(ComposeExport(ctx, ExportKind::ChipHeader, 0, BuildNumber, &bytes));
  ASSERT_TRUE(WriteBytesToFile(path.c_str(), bytes.data(), bytes.size(), reporter));
  EXPECT_TRUE(reporter.Messages.empty());
  // Any rest of the 50000 old characters would show here as a longer file.
  EXPECT_EQ(ReadFile(path), WithCrLf(Golden("chip.h")));
  std::filesystem::remove_all(dir);
}

TEST(WriteBytesToFile, AFileThatCannotBeCreatedIsReported) {
  // The parent folders do not exist, and WriteBytesToFile is expected to fail, not to create them.
  const std::string path =
      (std::filesystem::temp_directory_path() / "qvd_no_such_folder" / "sub" / "appcfg.h").string();
  RecordingReporter reporter;
  EXPECT_FALSE(WriteBytesToFile(path.c_str(), "abc", 3, reporter));
  ASSERT_EQ(reporter.Messages.size(), 1u);
  EXPECT_EQ(reporter.Messages[0], "Failed to create file " + path);
}

}  // namespace
}  // namespace qvd
