// What the CLI decides and says from the reasons of failures: which files
// of a folder configure passes over (by the reason a save gives, whatever
// its text), and why a folder cannot be listed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/folders.h"
#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"
#include "model/hal_struct.h"

namespace qvd::cli {
namespace {

namespace fs = std::filesystem;

const ImageFormat* Format(const char* name) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i)
    if (std::strcmp(ImageFormats[i].Name, name) == 0) return &ImageFormats[i];
  return nullptr;
}

// Of every reason, only these say that a file holds no image of ours: no
// block anywhere, an empty file, and the forced format's own nothing.
TEST(NotAnImage, OnlyTheReasonsOfNoImageAtAll) {
  struct Case {
    const char* Forced;  // --format's format, or nullptr
    std::vector<Reason> Passed;
  } cases[] = {
      {nullptr, {Reason::NoConfigData, Reason::ZeroLength}},
      {"raw", {Reason::NoConfigData, Reason::ZeroLength, Reason::NotInRawFormat}},
      {"PRC", {Reason::NoConfigData, Reason::ZeroLength, Reason::NotInPrcFormat}},
      {"S-record", {Reason::NoConfigData, Reason::ZeroLength, Reason::NotInSRecordFormat}},
  };
  for (const Case& c : cases) {
    FileOptions options;
    options.ByExtension = false;
    if (c.Forced) {
      options.Format = Format(c.Forced);
      ASSERT_NE(options.Format, nullptr) << c.Forced;
    }
    for (std::size_t i = 0; i < ReasonCount; ++i) {
      const Reason why = ReasonTable[i].What;
      bool passed = false;
      for (const Reason p : c.Passed) passed = passed || p == why;
      EXPECT_EQ(NotAnImage({why}, options), passed)
          << ReasonKey(why) << " with " << (c.Forced ? c.Forced : "every format");
    }
    // A system error never means that the file is no image, whatever its code.
    EXPECT_FALSE(NotAnImage({Reason::System, 2}, options));
  }
}

// Keeps the failure that a save reports.
struct KeepFailure : Reporter {
  std::vector<Failure> Failures;
  std::vector<Action> Actions;
  void Report(Kind, const char*) override {}
  void ReportFailure(Action action, const char*, const Failure& failure, const char* whyText,
                     const char* text) override {
    Actions.push_back(action);
    Failures.push_back(failure);
    // The text the user reads holds the reason's text.
    EXPECT_NE(std::string(text).find(whyText), std::string::npos) << text;
  }
};

// The saves of real files give the reasons that pass them over, or not.
TEST(NotAnImage, TheSavesOfFilesThatHoldNoImageSaySo) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("qvd-not-an-image-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  // Filler with blocks of the default record (of that StructSize) in it.
  auto raw = [](std::size_t blocks, std::uint8_t size = HalStructSize) {
    std::vector<std::uint8_t> image(200 + blocks * (HalStructSize + 30), 0xA5);
    for (std::size_t k = 0; k < blocks; ++k) {
      std::uint8_t* at = image.data() + 200 + k * (HalStructSize + 30);
      std::memcpy(at, &DefaultRecord, HalStructSize);
      at[18] = size;
    }
    return image;
  };
  const std::string text = "just some notes\n";
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Contents;
    const char* Forced;
    Reason Why;
    bool Passed;
  } cases[] = {
      {"zero", {}, nullptr, Reason::ZeroLength, true},
      {"notes.txt", {text.begin(), text.end()}, nullptr, Reason::NoConfigData, true},
      {"a.elf", raw(1), "PRC", Reason::NotInPrcFormat, true},
      {"b.elf", raw(1), "S-record", Reason::NotInSRecordFormat, true},
      {"c.elf", raw(2), nullptr, Reason::MultipleStructs, false},
      {"d.elf", raw(1, 70), nullptr, Reason::WrongStructSize, false},
      {"e.srec",
       {'S', '1', '0', '5', 'x', '\n', 'S', '\n', 'S', '\n'},
       nullptr,
       Reason::SRecordCorrupted,
       false},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.Name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.Contents.data()),
               static_cast<std::streamsize>(c.Contents.size()));
    FileOptions options;
    options.ByExtension = false;
    options.Format = c.Forced ? Format(c.Forced) : nullptr;
    ConfigContext ctx;
    KeepFailure reporter;
    EXPECT_FALSE(
        SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), options))
        << c.Name;
    ASSERT_EQ(reporter.Failures.size(), 1u) << c.Name;
    EXPECT_EQ(reporter.Actions[0], Reporter::Action::Save) << c.Name;
    EXPECT_EQ(reporter.Failures[0].Why, c.Why) << c.Name << ": " << ReasonKey(c.Why);
    EXPECT_EQ(NotAnImage(reporter.Failures[0], options), c.Passed) << c.Name;
  }
  // A file that is gone fails with the system's code: never passed over.
  FileOptions options;
  options.ByExtension = false;
  ConfigContext ctx;
  KeepFailure reporter;
  EXPECT_FALSE(SaveConfigFile(ctx, (dir / "gone.elf").string().c_str(), nullptr, false, reporter,
                              SystemFileSystem(), options));
  ASSERT_EQ(reporter.Failures.size(), 1u);
  EXPECT_EQ(reporter.Failures[0].Why, Reason::System);
  EXPECT_NE(reporter.Failures[0].Error, 0u);
  EXPECT_FALSE(NotAnImage(reporter.Failures[0], options));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A folder that cannot be listed gives the system's code, whose text is the
// system's own.
TEST(ListFolderFiles, AFolderThatCannotBeListedGivesTheSystemsCode) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("qvd-folder-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::vector<std::string> paths{"kept"};
  Failure failure{Reason::NoConfigData, 0};
  EXPECT_FALSE(ListFolderFiles((dir / "gone").string(), &paths, &failure));
  EXPECT_EQ(paths, std::vector<std::string>{"kept"});
  EXPECT_EQ(failure.Why, Reason::System);
#ifdef _WIN32
  EXPECT_TRUE(failure.Error == 2 || failure.Error == 3) << failure.Error;  // file or path not found
#else
  EXPECT_EQ(failure.Error, static_cast<unsigned long>(ENOENT));
  EXPECT_EQ(FailureText(failure), std::strerror(ENOENT));
#endif
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace qvd::cli
