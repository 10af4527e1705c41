#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "imagefiles/config_file.h"
#include "model/config_context.h"
#include "model/hal_struct.h"

namespace qvd {
namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Bytes;

struct Collect : FileReporter {
  std::vector<std::string> Texts;
  void Warning(const char* text) override { Texts.push_back(text); }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Filler(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5);
  return b;
}
// A raw image with the block at offset 100.
Bytes RawImage(const Bytes& block) { return Cat({Filler(100, 1), block, Filler(50, 7)}); }

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unique per run, so that test runs of several build trees can overlap.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = fs::temp_directory_path() /
           ("qvd-config-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(stamp));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Sets the file's last-write time well into the past.
  static fs::file_time_type MakeOld(const std::string& path) {
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(path, old);
    return fs::last_write_time(path);
  }
  // The names in the test's folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // All the times the file system keeps of a file, read without touching them.
  static FileTimes Times(const std::string& path) {
    FileSystem& files = SystemFileSystem();
    FileTimes times;
    FileSystem::File* file = files.Open(path.c_str(), false);
    EXPECT_TRUE(file && files.GetTimes(file, &times)) << path;
    files.Close(file);
    return times;
  }
  static void ExpectSameTimes(const FileTimes& a, const FileTimes& b, const char* name) {
    EXPECT_EQ(a.Creation, b.Creation) << name;
    EXPECT_EQ(a.Access, b.Access) << name;
    EXPECT_EQ(a.AccessFraction, b.AccessFraction) << name;
    EXPECT_EQ(a.Write, b.Write) << name;
    EXPECT_EQ(a.WriteFraction, b.WriteFraction) << name;
  }
  // Opens the configuration that the saves write (Block(0x5A)).
  Bytes LoadEdited(ConfigContext& ctx, Collect& reporter) const {
    const Bytes edited = Block(0x5A);
    EXPECT_TRUE(OpenConfigFile(ctx, Write("loaded.exe", RawImage(edited)).c_str(), reporter));
    return edited;
  }
  fs::path dir_;
};

// The block as a big-endian image stores it.
Bytes BigEndian(Bytes b) {
  for (auto [at, width] : {std::pair{16, 2}, {18, 2}, {52, 4}, {56, 4}, {64, 2}})
    std::reverse(b.begin() + at, b.begin() + at + width);
  return b;
}

// An S-record text of the data in S1 records of 16 bytes, LF line ends and
// no line end after the last line (the rewrite adds one).
std::string SRecordText(const Bytes& data) {
  std::string text;
  char line[80];
  for (std::size_t at = 0; at < data.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, data.size() - at);
    unsigned sum = static_cast<unsigned>(n + 3) + ((at >> 8) & 0xFF) + (at & 0xFF);
    int k = std::snprintf(line, sizeof line, "S1%02X%04X", static_cast<unsigned>(n + 3), static_cast<unsigned>(at));
    for (std::size_t i = 0; i < n; ++i) {
      k += std::snprintf(line + k, sizeof line - k, "%02X", data[at + i]);
      sum += data[at + i];
    }
    std::snprintf(line + k, sizeof line - k, "%02X\n", ~sum & 0xFF);
    text += line;
  }
  return text + "S9030000FC";
}

TEST_F(ConfigFile, ExtensionsMatchIgnoringCase) {
  struct Case {
    const char* Name;
    const char* Extension;
    bool Match;
  } cases[] = {
      {"PROG.EXE", ".EXE", true},   {"prog.Exe", ".EXE", true},  {"prog.exe.bak", ".EXE", false},
      {"a.s9", ".S9", true},        {"S9", ".S9", false},        {".S9", ".S9", true},
      {"x.elf", ".ELF", true},      {"x.self", ".ELF", false},    {"x.elfs", ".ELF", false},
      {"board.idp", ".IDP", true},  {"board.LvB", ".LVB", true}, {"app.prc", ".PRC", true},
      {"", ".PRC", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasExtension(c.Name, c.Extension), c.Match) << c.Name << " " << c.Extension;
}

TEST_F(ConfigFile, OpenLoadsOrExplainsWhyNot) {
  const Bytes block = Block(0x33);
  // 120 bytes before the block: a literal piece ends inside its ID text, so
  // the raw search does not see the block in the file.
  const Bytes prcSections[3] = {Cat({Filler(120, 3), block}), {}, {}};
  struct Case {
    const char* Name;
    Bytes Contents;  // empty: no file is written
    bool Loads;
    const char* Reason;  // nullptr: the system's text
  } cases[] = {
      {"raw.elf", RawImage(block), true, nullptr},
      {"srecord-text.exe", Text(SRecordText(Cat({Filler(20, 9), block}))), true, nullptr},
      {"app.PRC", test::MakePrc({{"code", 1, Filler(30, 2)}, {"data", 0, test::DataResource(0, prcSections, {})}}), true, nullptr},
      {"raw.exe.bak", RawImage(block), false, MsgTypeNotSupported},
      {"empty.idp", {}, false, MsgZeroLength},
      {"missing.exe", {}, false, nullptr},
      {"noblock.lvb", Filler(500, 4), false, "The file does not contain any configuration data."},
      {"damaged.s9", [&] { Bytes t = Text(SRecordText(Cat({Filler(20, 9), block}))); t[12] = t[12] == '0' ? '1' : '0'; return t; }(),
       false, "This S-Record file contains corrupted information."},
  };
  for (const Case& c : cases) {
    std::string path = Path(c.Name);
    if (std::string(c.Name) == "empty.idp") Write(c.Name, {});
    else if (!c.Contents.empty()) Write(c.Name, c.Contents);
    ConfigContext ctx;
    Collect reporter;
    EXPECT_EQ(OpenConfigFile(ctx, path.c_str(), reporter), c.Loads) << c.Name;
    if (c.Loads) {
      EXPECT_TRUE(reporter.Texts.empty()) << c.Name;
      EXPECT_EQ(std::memcmp(&ctx.Record, block.data(), HalStructSize), 0) << c.Name;
      continue;
    }
    EXPECT_EQ(std::memcmp(&ctx.Record, &DefaultRecord, HalStructSize), 0) << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
    const std::string head = "File \"" + path + "\" could not be opened because:\n\n";
    if (c.Reason) {
      EXPECT_EQ(reporter.Texts[0], head + c.Reason) << c.Name;
    } else {
      EXPECT_EQ(reporter.Texts[0].compare(0, head.size(), head), 0) << reporter.Texts[0];
      EXPECT_GT(reporter.Texts[0].size(), head.size()) << c.Name;
    }
  }
}

TEST_F(ConfigFile, SaveInPlaceWritesEachFileInItsOwnFormAndOrder) {
  const Bytes edited = Block(0x5A);  // the configuration to save
  const std::string source = Write("source.exe", RawImage(edited));
  const Bytes older = Block(0x11);
  const std::string srecordBefore = SRecordText(Cat({Filler(20, 9), older}));
  const Bytes prcSections[3] = {{1, 2, 3}, Cat({Filler(120, 3), BigEndian(older)}), {}};
  const Bytes prcBefore = test::MakePrc({{"code", 1, Filler(30, 2)}, {"data", 0, test::DataResource(0, prcSections, {})},
                                         {"tFRM", 2, Filler(9, 1)}});
  struct Case {
    const char* Name;
    Bytes Before;
    Bytes After;  // worked out from the formats' rules
  } cases[] = {
      {"little.elf", RawImage(older), RawImage(edited)},
      {"big.elf", RawImage(BigEndian(older)), RawImage(BigEndian(edited))},
      // The last line gets a line end: one byte longer, not 65,536.
      {"grows.s9", Text(srecordBefore), Text(SRecordText(Cat({Filler(20, 9), edited})) + "\n")},
  };
  ConfigContext ctx;
  Collect reporter;
  ASSERT_TRUE(OpenConfigFile(ctx, source.c_str(), reporter));
  for (const Case& c : cases) {
    const std::string path = Write(c.Name, c.Before);
    const auto old = MakeOld(path);
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter)) << c.Name;
    EXPECT_EQ(Read(path), c.After) << c.Name;
    EXPECT_GT(fs::last_write_time(path), old + std::chrono::hours(24 * 399)) << c.Name;
  }
  // The PRC: the block lands in section 1, still big-endian.
  const std::string prc = Write("app.prc", prcBefore);
  ASSERT_TRUE(SaveConfigFile(ctx, prc.c_str(), nullptr, false, reporter));
  const Bytes after = Read(prc);
  EXPECT_NE(after.size(), prcBefore.size());
  const Bytes stored = BigEndian(edited);
  ASSERT_EQ(std::search(after.begin(), after.end(), stored.begin(), stored.end()), after.end())
      << "the block is stored compressed";
  ConfigContext reread;
  ASSERT_TRUE(OpenConfigFile(reread, prc.c_str(), reporter));
  EXPECT_EQ(std::memcmp(&reread.Record, edited.data(), HalStructSize), 0);
  EXPECT_TRUE(reporter.Texts.empty());
}

TEST_F(ConfigFile, FailedSaveKeepsBytesLengthAndTimes) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes block = Block(0x33);
  struct Case {
    const char* Name;
    Bytes Contents;
    const char* Reason;
  } cases[] = {
      {"two.exe", Cat({RawImage(block), block}), "The file contains multiple configuration data structures."},
      {"none.elf", Filler(300, 1), "The file does not contain any configuration data."},
      {"damaged.s9", [&] { Bytes t = Text(SRecordText(Cat({Filler(20, 9), block}))); t[12] = t[12] == '0' ? '1' : '0'; return t; }(),
       "This S-Record file contains corrupted information."},
      {"empty.exe", {}, "The specified file has a length of zero."},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.Name, c.Contents);
    const auto old = MakeOld(path);
    reporter.Texts.clear();
    EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter)) << c.Name;
    EXPECT_EQ(Read(path), c.Contents) << c.Name;
    EXPECT_EQ(fs::last_write_time(path), old) << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u);
    EXPECT_EQ(reporter.Texts[0], "File \"" + path + "\" could not be saved because:\n\n" + c.Reason);
  }
}

TEST_F(ConfigFile, SaveAsCopiesThenPatchesAndCleansUpOnFailure) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  const std::string source = Write("source.exe", RawImage(Block(0x11)));

  // A new name from a source without a block: the copy is made, the store
  // fails, the copy goes.
  const std::string noBlock = Write("noblock.exe", Filler(300, 1));
  const std::string copy = Path("copy.exe");
  EXPECT_FALSE(SaveConfigFile(ctx, noBlock.c_str(), copy.c_str(), false, reporter));
  EXPECT_FALSE(fs::exists(copy));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0], "File \"" + copy + "\" could not be saved because:\n\nThe file does not contain any configuration data.");

  // A target of an unsupported type: refused before any copy.
  reporter.Texts.clear();
  EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), Path("copy.bak").c_str(), false, reporter));
  EXPECT_FALSE(fs::exists(Path("copy.bak")));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0], "File \"" + Path("copy.bak") + "\" could not be saved because:\n\nThe file type is not supported.");

  // The same name in other case is the file itself, patched in place.
  std::string upper = source;
  upper.replace(upper.size() - 4, 4, ".EXE");
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), upper.c_str(), false, reporter));
  EXPECT_EQ(Read(source), RawImage(edited));
}

TEST_F(ConfigFile, SaveAsOntoAnExistingFileReplacesItOnlyOnceStored) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  const Bytes sourceBytes = RawImage(Block(0x11));
  const std::string source = Write("source.exe", sourceBytes);

  // Stored: the existing file is replaced by the patched copy, which has
  // the times of now; nothing else is left in the folder.
  const std::string existing = Write("existing.elf", Filler(999, 3));
  const auto old = MakeOld(existing);
  const std::vector<std::string> names = {"existing.elf", "loaded.exe", "source.exe"};
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), existing.c_str(), false, reporter));
  EXPECT_EQ(Read(existing), RawImage(edited));
  EXPECT_GT(fs::last_write_time(existing), old + std::chrono::hours(24 * 399));
  EXPECT_EQ(Read(source), sourceBytes);
  EXPECT_EQ(Listing(), names);
  EXPECT_TRUE(reporter.Texts.empty());

#ifndef _WIN32
  // Onto a symbolic link: the linked file (in another folder) is replaced,
  // the link stays a link, and neither folder keeps a temporary.
  fs::create_directory(dir_ / "linked");
  const std::string linked = Write("linked/file.exe", Filler(99, 5));
  fs::create_symlink(linked, dir_ / "link.exe");
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), Path("link.exe").c_str(), false, reporter));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.exe"));
  EXPECT_EQ(Read(linked), RawImage(edited));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"existing.elf", "link.exe", "linked", "loaded.exe", "source.exe"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "linked"), fs::directory_iterator()), 1);
  fs::remove(dir_ / "link.exe");
  fs::remove_all(dir_ / "linked");
#endif

  // Not stored: the existing file keeps its bytes, length and times, and the
  // copy made for the save is gone.
  const Bytes block = Block(0x33);
  struct Case {
    const char* Source;
    Bytes Contents;  // empty with a null reason: no such source
    const char* Reason;  // nullptr: the system's text
  } cases[] = {
      {"noblock.exe", Filler(300, 1), "The file does not contain any configuration data."},
      {"two.exe", Cat({RawImage(block), block}), "The file contains multiple configuration data structures."},
      {"empty.exe", {}, "The specified file has a length of zero."},
      {"gone.exe", {}, nullptr},
  };
  const Bytes targetBytes = Filler(777, 9);
  for (const Case& c : cases) {
    const std::string from = c.Reason || !c.Contents.empty() ? Write(c.Source, c.Contents) : Path(c.Source);
    const std::string target = Write("target.exe", targetBytes);
    MakeOld(target);
    const FileTimes before = Times(target);
    const std::vector<std::string> listed = Listing();
    reporter.Texts.clear();
    EXPECT_FALSE(SaveConfigFile(ctx, from.c_str(), target.c_str(), false, reporter)) << c.Source;
    ExpectSameTimes(Times(target), before, c.Source);
    EXPECT_EQ(Read(target), targetBytes) << c.Source;
    EXPECT_EQ(Listing(), listed) << c.Source;
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Source;
    const std::string head = "File \"" + target + "\" could not be saved because:\n\n";
    if (c.Reason) {
      EXPECT_EQ(reporter.Texts[0], head + c.Reason) << c.Source;
    } else {
      EXPECT_EQ(reporter.Texts[0].rfind(head, 0), 0u) << reporter.Texts[0];
      EXPECT_GT(reporter.Texts[0].size(), head.size()) << c.Source;
    }
  }
}

TEST_F(ConfigFile, PreserveKeepsTheTargetsDisplayBufferAddress) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  const Bytes older = Block(0x11);
  const std::string target = Write("target.exe", RawImage(older));
  ASSERT_TRUE(SaveConfigFile(ctx, target.c_str(), nullptr, true, reporter));
  Bytes expected = edited;
  std::copy(older.begin() + 56, older.begin() + 60, expected.begin() + 56);
  EXPECT_EQ(Read(target), RawImage(expected));
}

TEST_F(ConfigFile, ReadOnlySource) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  const std::string source = Write("readonly.exe", RawImage(Block(0x11)));
  fs::permissions(source, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Save As gives a writable copy.
  const std::string copy = Path("copy.exe");
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), copy.c_str(), false, reporter));
  EXPECT_EQ(Read(copy), RawImage(edited));
  EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none);
  // In place it fails with the system's text, unless this user may write
  // read-only files anyway (the superuser on POSIX systems).
  if (std::FILE* probe = std::fopen(source.c_str(), "r+b")) {
    std::fclose(probe);
    GTEST_SKIP() << "read-only files are writable for this user";
  }
  EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), nullptr, false, reporter));
  EXPECT_EQ(Read(source), RawImage(Block(0x11)));
  ASSERT_EQ(reporter.Texts.size(), 1u);
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// The system's file operations, one of which fails on request.
class FailingFiles : public FileSystem {
 public:
  enum Step { FailNothing, FailOpen, FailSize, FailMap, FailView, FailCopy, FailTemporary, FailReplace } FailAt = FailNothing;
  std::string Temporary;  // the name CreateTemporary gave, if any

  File* Open(const char* path, bool writable) override { return FailAt == FailOpen ? Fail<File*>(nullptr) : real_.Open(path, writable); }
  void Close(File* file) override { real_.Close(file); }
  bool Size(File* file, std::uint64_t* size) override { return FailAt == FailSize ? Fail(false) : real_.Size(file, size); }
  bool GetTimes(File* file, FileTimes* times) override { return real_.GetTimes(file, times); }
  bool SetTimes(File* file, const FileTimes& times) override { return real_.SetTimes(file, times); }
  FileTimes Now(const FileTimes& creation) override { return real_.Now(creation); }
  bool CreateMapping(File* file, std::uint64_t length, bool writable) override {
    return FailAt == FailMap ? Fail(false) : real_.CreateMapping(file, length, writable);
  }
  std::uint8_t* MapView(File* file) override {
    return FailAt == FailView ? Fail<std::uint8_t*>(nullptr) : real_.MapView(file);
  }
  void UnmapView(File* file) override { real_.UnmapView(file); }
  void CloseMapping(File* file) override { real_.CloseMapping(file); }
  bool SetEnd(File* file, std::uint64_t length) override { return real_.SetEnd(file, length); }
  bool Copy(const char* source, const char* target) override {
    return FailAt == FailCopy ? Fail(false) : real_.Copy(source, target);
  }
  bool Delete(const char* path) override { return real_.Delete(path); }
  bool Exists(const char* path) override { return real_.Exists(path); }
  bool CreateTemporary(const char* beside, std::string* name) override {
    if (FailAt == FailTemporary) return Fail(false);
    const bool made = real_.CreateTemporary(beside, name);
    if (made) Temporary = *name;
    return made;
  }
  bool Replace(const char* from, const char* to) override {
    return FailAt == FailReplace ? Fail(false) : real_.Replace(from, to);
  }
  unsigned long LastError() override { return failed_ ? 0xBADu : real_.LastError(); }
  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    std::snprintf(text, size, code == 0xBADu ? "injected failure" : "other failure");
  }

 private:
  template <typename T>
  T Fail(T value) {
    failed_ = true;
    return value;
  }
  FileSystem& real_ = SystemFileSystem();
  bool failed_ = false;
};

TEST_F(ConfigFile, SystemFailuresLeaveTheFileAsItWas) {
  ConfigContext ctx;
  Collect reporter;
  LoadEdited(ctx, reporter);
  const Bytes before = RawImage(Block(0x11));
  struct Case {
    FailingFiles::Step Step;
    const char* Name;
  } cases[] = {
      {FailingFiles::FailOpen, "open"},
      {FailingFiles::FailSize, "size"},
      {FailingFiles::FailMap, "mapping"},
      {FailingFiles::FailView, "view (after the mapping enlarged the file)"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("target.exe", before);
    const auto old = MakeOld(path);
    for (const bool save : {false, true}) {
      FailingFiles files;
      files.FailAt = c.Step;
      reporter.Texts.clear();
      ConfigContext other;
      const bool ok = save ? SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)
                           : OpenConfigFile(other, path.c_str(), reporter, files);
      EXPECT_FALSE(ok) << c.Name;
      ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
      EXPECT_EQ(reporter.Texts[0], "File \"" + path + "\" could not be " + (save ? "saved" : "opened") +
                                       " because:\n\ninjected failure") << c.Name;
      EXPECT_EQ(Read(path), before) << c.Name;
      EXPECT_EQ(fs::last_write_time(path), old) << c.Name;
    }
  }
  // A failed copy leaves nothing to delete and no target.
  FailingFiles files;
  files.FailAt = FailingFiles::FailCopy;
  const std::string source = Write("source.exe", before);
  EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), Path("copy.exe").c_str(), false, reporter, files));
  EXPECT_FALSE(fs::exists(Path("copy.exe")));
  EXPECT_EQ(Read(source), before);
}

TEST_F(ConfigFile, SystemFailuresOfASaveAsLeaveTheExistingFileAsItWas) {
  ConfigContext ctx;
  Collect reporter;
  LoadEdited(ctx, reporter);
  const std::string source = Write("source.exe", RawImage(Block(0x11)));
  const Bytes before = Filler(555, 2);
  struct Case {
    FailingFiles::Step Step;
    const char* Name;
    bool MadeTemporary;
  } cases[] = {
      {FailingFiles::FailTemporary, "temporary name", false},
      {FailingFiles::FailCopy, "copy", true},
      {FailingFiles::FailOpen, "open", true},
      {FailingFiles::FailMap, "mapping", true},
      {FailingFiles::FailView, "view", true},
      {FailingFiles::FailReplace, "replace (after the store)", true},
  };
  for (const Case& c : cases) {
    const std::string target = Write("target.exe", before);
    MakeOld(target);
    const FileTimes times = Times(target);
    const std::vector<std::string> listed = Listing();
    FailingFiles files;
    files.FailAt = c.Step;
    reporter.Texts.clear();
    EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), target.c_str(), false, reporter, files)) << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
    EXPECT_EQ(reporter.Texts[0], "File \"" + target + "\" could not be saved because:\n\ninjected failure") << c.Name;
    ExpectSameTimes(Times(target), times, c.Name);
    EXPECT_EQ(Read(target), before) << c.Name;
    EXPECT_EQ(Listing(), listed) << c.Name;
    // The temporary was made beside the target, and is gone again.
    EXPECT_EQ(files.Temporary.empty(), !c.MadeTemporary) << c.Name;
    if (c.MadeTemporary) {
      EXPECT_EQ(fs::path(files.Temporary).parent_path(), dir_) << files.Temporary;
      EXPECT_FALSE(fs::exists(files.Temporary)) << files.Temporary;
    }
  }
}

}  // namespace
}  // namespace qvd
