#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "block_fixture.h"
#include "ihex_record.h"
#include "imagefiles/config_file.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/image_format.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/whole_file.h"
#include "model/config_context.h"
#include "model/hal_struct.h"

namespace qvd {
namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Bytes;
using test::S3Text;

struct Collect : Reporter {
  std::vector<std::string> Texts;
  void Report(Kind, const char* text) override { Texts.push_back(text); }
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
    Dir = fs::temp_directory_path() /
          ("qvd-config-file-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(stamp));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // The user's state folder, where journals go when a folder takes no
    // new file: one of the test's own.
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", Path("state").c_str());
#else
    setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
#endif
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Dir, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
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
    for (const auto& entry : fs::directory_iterator(Dir))
      names.push_back(entry.path().filename().string());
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
  fs::path Dir;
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
    int k = std::snprintf(line, sizeof line, "S1%02X%04X", static_cast<unsigned>(n + 3),
                          static_cast<unsigned>(at));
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
      {"PROG.EXE", ".EXE", true},  {"prog.Exe", ".EXE", true},  {"prog.exe.bak", ".EXE", false},
      {"a.s9", ".S9", true},       {"S9", ".S9", false},        {".S9", ".S9", true},
      {"x.elf", ".ELF", true},     {"x.self", ".ELF", false},   {"x.elfs", ".ELF", false},
      {"board.idp", ".IDP", true}, {"board.LvB", ".LVB", true}, {"app.prc", ".PRC", true},
      {"", ".PRC", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasExtension(c.Name, c.Extension), c.Match) << c.Name << " " << c.Extension;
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
      {"app.PRC",
       test::MakePrc(
           {{"code", 1, Filler(30, 2)}, {"data", 0, test::DataResource(0, prcSections, {})}}),
       true, nullptr},
      {"raw.exe.bak", RawImage(block), false, ReasonText(Reason::TypeNotSupported)},
      {"empty.idp", {}, false, ReasonText(Reason::ZeroLength)},
      {"missing.exe", {}, false, nullptr},
      {"noblock.lvb", Filler(500, 4), false, "The file does not contain any configuration data."},
      {"damaged.s9",
       [&] {
         Bytes t = Text(SRecordText(Cat({Filler(20, 9), block})));
         t[12] = t[12] == '0' ? '1' : '0';
         return t;
       }(),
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
  const Bytes prcBefore = test::MakePrc({{"code", 1, Filler(30, 2)},
                                         {"data", 0, test::DataResource(0, prcSections, {})},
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
      {"two.exe", Cat({RawImage(block), block}),
       "The file contains multiple configuration data structures."},
      {"none.elf", Filler(300, 1), "The file does not contain any configuration data."},
      {"damaged.s9",
       [&] {
         Bytes t = Text(SRecordText(Cat({Filler(20, 9), block})));
         t[12] = t[12] == '0' ? '1' : '0';
         return t;
       }(),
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
    EXPECT_EQ(reporter.Texts[0],
              "File \"" + path + "\" could not be saved because:\n\n" + c.Reason);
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
  EXPECT_EQ(
      reporter.Texts[0],
      "File \"" + copy +
          "\" could not be saved because:\n\nThe file does not contain any configuration data.");

  // A target of an unsupported type: refused before any copy.
  reporter.Texts.clear();
  EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), Path("copy.bak").c_str(), false, reporter));
  EXPECT_FALSE(fs::exists(Path("copy.bak")));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0],
            "File \"" + Path("copy.bak") +
                "\" could not be saved because:\n\nThe file type is not supported.");

  // The same name in other case: on a file system that ignores case it is
  // the file itself, patched in place; where case matters it is another
  // file, made as a copy.
  std::string upper = source;
  upper.replace(upper.size() - 4, 4, ".EXE");
  const Bytes sourceBefore = Read(source);
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), upper.c_str(), false, reporter));
#ifdef _WIN32
  EXPECT_EQ(Read(source), RawImage(edited));
#else
  EXPECT_EQ(Read(source), sourceBefore);
  EXPECT_EQ(Read(upper), RawImage(edited));
#endif
  // Another name of the same file (a second link) is the file itself.
#ifndef _WIN32
  const std::string second = Path("second.elf");
  fs::create_hard_link(source, second);
  ASSERT_TRUE(SaveConfigFile(ctx, Write("other.exe", RawImage(Block(0x44))).c_str(), nullptr, false,
                             reporter) &&
              SaveConfigFile(ctx, source.c_str(), second.c_str(), false, reporter));
  EXPECT_EQ(Read(source), RawImage(edited));
  EXPECT_TRUE(fs::equivalent(source, second));
#endif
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
  fs::create_directory(Dir / "linked");
  const std::string linked = Write("linked/file.exe", Filler(99, 5));
  fs::create_symlink(linked, Dir / "link.exe");
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), Path("link.exe").c_str(), false, reporter));
  EXPECT_TRUE(fs::is_symlink(Dir / "link.exe"));
  EXPECT_EQ(Read(linked), RawImage(edited));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"existing.elf", "link.exe", "linked", "loaded.exe",
                                                 "source.exe"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "linked"), fs::directory_iterator()), 1);
  fs::remove(Dir / "link.exe");
  fs::remove_all(Dir / "linked");
#endif

  // Not stored: the existing file keeps its bytes, length and times, and the
  // copy made for the save is gone.
  const Bytes block = Block(0x33);
  struct Case {
    const char* Source;
    Bytes Contents;      // empty with a null reason: no such source
    const char* Reason;  // nullptr: the system's text
  } cases[] = {
      {"noblock.exe", Filler(300, 1), "The file does not contain any configuration data."},
      {"two.exe", Cat({RawImage(block), block}),
       "The file contains multiple configuration data structures."},
      {"empty.exe", {}, "The specified file has a length of zero."},
      {"gone.exe", {}, nullptr},
  };
  const Bytes targetBytes = Filler(777, 9);
  for (const Case& c : cases) {
    const std::string from =
        c.Reason || !c.Contents.empty() ? Write(c.Source, c.Contents) : Path(c.Source);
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

// The system's file operations, one of which fails on request (the first
// call of that step, or a later one).
class FailingFiles : public FileSystem {
 public:
  enum Step {
    FailNothing,
    FailOpen,
    FailLock,
    FailSize,
    FailRead,
    FailWrite,
    FailReserve,
    FailSetEnd,
    FailFlush,
    FailTemporary,
    FailAttributes,
    FailSetTimes,
    FailCommit,
    FailSyncFolder,
    FailRemove,
    FailCreate,
    FailRename,
    FailCopy
  } FailAt = FailNothing;
  int FailCall = 1;                      // which call of the step fails (1: the first)
  std::size_t LargestImageMemory = 0;    // the most image memory asked for at once
  bool Replaceable = true;               // what CanReplace answers when the system says yes
  std::vector<std::string> Temporaries;  // every temporary made
  std::vector<std::string> Besides;      // what each CreateTemporary was asked to make one beside
  std::vector<std::string> Created;      // the names Create made
  std::size_t MemoryLimit = SIZE_MAX;    // the most ImageMemory hands out at once
  bool Copies = true;         // false: CopyRange answers that the system makes no such copy
  std::uint64_t Copied = 0;   // the bytes CopyRange copied
  std::uint64_t Written = 0;  // the bytes Write wrote

  File* Open(const char* path, bool writable) override {
    return Hit(FailOpen) ? Fail<File*>(nullptr) : Real.Open(path, writable);
  }
  void Close(File* file) override { Real.Close(file); }
  bool Size(File* file, std::uint64_t* size) override {
    return Hit(FailSize) ? Fail(false) : Real.Size(file, size);
  }
  bool Names(File* file, const char* path) override { return Real.Names(file, path); }
  bool SameFile(const char* a, const char* b) override { return Real.SameFile(a, b); }
  bool Identify(const char* path, FileIdentity* identity) override {
    return Real.Identify(path, identity);
  }
  bool Lock(File* file, bool exclusive, unsigned wait) override {
    return Hit(FailLock) ? Fail(false) : Real.Lock(file, exclusive, wait);
  }
  bool Read(File* file, std::uint64_t offset, void* bytes, std::size_t length,
            std::size_t* got) override {
    return Hit(FailRead) ? Fail(false) : Real.Read(file, offset, bytes, length, got);
  }
  bool Write(File* file, std::uint64_t offset, const void* bytes, std::size_t length) override {
    if (Hit(FailWrite)) return Fail(false);
    Written += length;
    return Real.Write(file, offset, bytes, length);
  }
  bool CopyRange(File* from, std::uint64_t fromOffset, File* to, std::uint64_t toOffset,
                 std::uint64_t length, std::uint64_t* copied) override {
    *copied = 0;
    if (Hit(FailCopy)) return Fail(false);
    if (!Copies) return Unsupported = true, false;
    const bool done = Real.CopyRange(from, fromOffset, to, toOffset, length, copied);
    Copied += *copied;
    return done;
  }
  bool Reserve(File* file, std::uint64_t length) override {
    return Hit(FailReserve) ? Fail(false) : Real.Reserve(file, length);
  }
  bool SetEnd(File* file, std::uint64_t length) override {
    return Hit(FailSetEnd) ? Fail(false) : Real.SetEnd(file, length);
  }
  bool Flush(File* file) override { return Hit(FailFlush) ? Fail(false) : Real.Flush(file); }
  bool GetTimes(File* file, FileTimes* times) override { return Real.GetTimes(file, times); }
  bool SetTimes(File* file, const FileTimes& times) override {
    return Hit(FailSetTimes) ? Fail(false) : Real.SetTimes(file, times);
  }
  FileTimes Now(const FileTimes& creation) override { return Real.Now(creation); }
  bool CanReplace(File* file, const char* path) override {
    return Replaceable && Real.CanReplace(file, path);
  }
  bool ReplacesWhileLocked() override { return Replaceable && Real.ReplacesWhileLocked(); }
  File* CreateTemporary(const char* beside) override {
    Besides.push_back(beside);
    if (Hit(FailTemporary)) return Fail<File*>(nullptr);
    const auto before = Listed(beside);
    File* made = Real.CreateTemporary(beside);
    // A temporary the system makes without a name leaves none to record.
    for (const std::string& name : Listed(beside))
      if (std::find(before.begin(), before.end(), name) == before.end())
        Temporaries.push_back(name);
    return made;
  }
  bool KeepAttributes(File* from, File* temporary) override {
    return Hit(FailAttributes) ? Fail(false) : Real.KeepAttributes(from, temporary);
  }
  bool Commit(File* temporary, const char* path, bool replace, File* replaced) override {
    return Hit(FailCommit) ? Fail(false) : Real.Commit(temporary, path, replace, replaced);
  }
  void Discard(File* temporary) override { Real.Discard(temporary); }
  bool Exists(const char* path) override { return Real.Exists(path); }
  std::uint8_t* ImageMemory(std::size_t size) override {
    LargestImageMemory = std::max(LargestImageMemory, size);
    return size > MemoryLimit ? nullptr : Real.ImageMemory(size);
  }
  void ReleaseImageMemory(std::uint8_t* bytes, std::size_t size) override {
    Real.ReleaseImageMemory(bytes, size);
  }
  File* OpenOther(const char* path, bool* regular) override {
    return Real.OpenOther(path, regular);
  }
  bool Key(File* file, FileIdentity* key, std::uint64_t* birth) override {
    return Real.Key(file, key, birth);
  }
  bool OwnedAlike(File* file, File* other) override { return Real.OwnedAlike(file, other); }
  std::string FolderOf(const char* path) override { return Real.FolderOf(path); }
  std::string StateFolder(bool create) override { return Real.StateFolder(create); }
  bool SyncFolder(const char* path) override {
    return Hit(FailSyncFolder) ? Fail(false) : Real.SyncFolder(path);
  }
  bool SyncVolume(const char* path) override { return Real.SyncVolume(path); }
  bool Remove(const char* path) override {
    return Hit(FailRemove) ? Fail(false) : Real.Remove(path);
  }
  bool Rename(const char* from, const char* to) override {
    return Hit(FailRename) ? Fail(false) : Real.Rename(from, to);
  }
  File* Create(const char* path) override {
    Created.push_back(path);
    return Hit(FailCreate) ? Fail<File*>(nullptr) : Real.Create(path);
  }
  unsigned long LastError() override {
    if (Unsupported) return Unsupported = false, ErrorCopyUnsupported;
    return Failed ? 0xBADu : Real.LastError();
  }
  void ErrorText(unsigned long code, char* text, std::size_t size) override {
    std::snprintf(text, size, code == 0xBADu ? "injected failure" : "other failure");
  }

 private:
  bool Hit(Step step) { return FailAt == step && ++Calls == FailCall; }
  template <typename T>
  T Fail(T value) {
    Failed = true;
    return value;
  }
  static std::vector<std::string> Listed(const char* beside) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(beside).parent_path(), ec))
      names.push_back(entry.path().string());
    return names;
  }
  FileSystem& Real = SystemFileSystem();
  bool Failed = false;
  bool Unsupported = false;  // the last CopyRange was refused so
  int Calls = 0;
};

// Each step of opening and of every kind of save fails once; the file keeps
// its bytes, length and times, nothing new is left beside it, and the one
// warning names the file and the injected reason.
TEST_F(ConfigFile, SystemFailuresLeaveTheFileAsItWas) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  const Bytes raw = RawImage(Block(0x11));
  // Grows by one byte when rewritten: a new file replaces it, or (when that
  // cannot be) it is rewritten in place.
  const Bytes srecord = Text(SRecordText(Cat({Filler(20, 9), Block(0x11)})));
  using F = FailingFiles;
  struct Case {
    const char* Name;
    Bytes Contents;
    bool Save;
    bool Replaceable;
    F::Step Step;
    int Call;
  } cases[] = {
      {"open: open", raw, false, true, F::FailOpen, 1},
      {"open: lock", raw, false, true, F::FailLock, 1},
      {"open: size", raw, false, true, F::FailSize, 1},
      {"open: read", raw, false, true, F::FailRead, 1},
      {"raw: open", raw, true, true, F::FailOpen, 1},
      {"raw: lock", raw, true, true, F::FailLock, 1},
      {"raw: size", raw, true, true, F::FailSize, 1},
      {"raw: read", raw, true, true, F::FailRead, 1},
      {"raw: size before writing", raw, true, true, F::FailSize, 2},
      {"raw: write", raw, true, true, F::FailWrite, 1},
      {"new file: temporary", srecord, true, true, F::FailTemporary, 1},
      {"new file: write", srecord, true, true, F::FailWrite, 1},
      {"new file: flush", srecord, true, true, F::FailFlush, 1},
      {"new file: attributes", srecord, true, true, F::FailAttributes, 1},
      {"new file: times", srecord, true, true, F::FailSetTimes, 1},
      {"new file: replace", srecord, true, true, F::FailCommit, 1},
      {"raw: flush", raw, true, true, F::FailFlush, 1},
      // In place after a journal (three writes: its numbers, the old
      // bytes, its checksum).
      {"journal: write", srecord, true, false, F::FailWrite, 1},
      {"journal: checksum", srecord, true, false, F::FailWrite, 3},
      {"journal: flush", srecord, true, false, F::FailFlush, 1},
      {"journal: name", srecord, true, false, F::FailRename, 1},
      {"journal: folder", srecord, true, false, F::FailSyncFolder, 1},
      {"in place: room", srecord, true, false, F::FailReserve, 1},
      {"in place: first write", srecord, true, false, F::FailWrite, 4},
      {"in place: length", srecord, true, false, F::FailSetEnd, 1},
      {"in place: flush", srecord, true, false, F::FailFlush, 2},
  };
  for (const Case& c : cases) {
    // Where a file kept open cannot be replaced, a new length is always
    // written in place: the steps of a new file do not happen.
    const bool newFile = c.Save && c.Replaceable && c.Contents == srecord;
    if (newFile && !SystemFileSystem().ReplacesWhileLocked()) continue;
    const std::string path = Write("target.exe", c.Contents);
    MakeOld(path);
    const FileTimes before = Times(path);
    const std::vector<std::string> listed = Listing();
    FailingFiles files;
    files.FailAt = c.Step;
    files.FailCall = c.Call;
    files.Replaceable = c.Replaceable;
    reporter.Texts.clear();
    ConfigContext other;
    const bool ok = c.Save ? SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)
                           : OpenConfigFile(other, path.c_str(), reporter, files);
    EXPECT_FALSE(ok) << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
    EXPECT_EQ(reporter.Texts[0], "File \"" + path + "\" could not be " +
                                     (c.Save ? "saved" : "opened") +
                                     " because:\n\ninjected failure")
        << c.Name;
    ExpectSameTimes(Times(path), before, c.Name);  // before reading it here
    EXPECT_EQ(Read(path), c.Contents) << c.Name;
    EXPECT_EQ(Listing(), listed) << c.Name;
    EXPECT_EQ(std::memcmp(&other.Record, &DefaultRecord, HalStructSize), 0) << c.Name;
  }
  // Unhindered, both ways of a new length give the same file.
  const Bytes grown = Text(SRecordText(Cat({Filler(20, 9), edited})) + "\n");
  for (const bool replaceable : {true, false}) {
    const std::string path = Write("target.exe", srecord);
    FailingFiles files;
    files.Replaceable = replaceable;
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)) << replaceable;
    EXPECT_EQ(Read(path), grown) << replaceable;
  }
}

// Where each kind of change goes: within one 4 KiB page in place; larger
// through a new file where the image can be replaced (its identity
// changes), else in place after a journal, which a folder that takes no
// new file has in the state folder. Whichever way, the file is the saved
// one and no journal or temporary is left.
TEST_F(ConfigFile, EachChangeGoesTheWayThatLeavesTheOldOrTheNewFile) {
  ConfigContext ctx;
  Collect reporter;
  const Bytes edited = LoadEdited(ctx, reporter);
  // The block within one page, and across the first page's end.
  const Bytes inPage = RawImage(Block(0x11));
  const Bytes acrossPages = Cat({Filler(4096 - 30, 1), Block(0x11), Filler(50, 7)});
  const Bytes srecord = Text(SRecordText(Cat({Filler(20, 9), Block(0x11)})));
  const Bytes grown = Text(SRecordText(Cat({Filler(20, 9), edited})) + "\n");
  enum Way { InPlace, NewFile, Journal };
  struct Case {
    const char* Name;
    Bytes Contents, Saved;
    bool Replaceable;
    bool FolderTakesNoFile;
    Way Want;
  } cases[] = {
      {"one page", inPage, RawImage(edited), true, false, InPlace},
      {"one page, not replaceable", inPage, RawImage(edited), false, false, InPlace},
      {"two pages", acrossPages, Cat({Filler(4096 - 30, 1), edited, Filler(50, 7)}), true, false,
       NewFile},
      {"two pages, not replaceable", acrossPages,
       Cat({Filler(4096 - 30, 1), edited, Filler(50, 7)}), false, false, Journal},
      {"new length", srecord, grown, true, false, NewFile},
      {"new length, not replaceable", srecord, grown, false, false, Journal},
      {"new length, folder takes no file", srecord, grown, false, true, Journal},
  };
  const std::string state = Path("state") + "/62811cfg/";
  fs::create_directories(state);
  for (const Case& c : cases) {
    // Where a file kept open cannot be replaced, a save that is not one
    // page long always goes after a journal.
    const Way want =
        c.Want == NewFile && !SystemFileSystem().ReplacesWhileLocked() ? Journal : c.Want;
    const std::string path = Write("target.exe", c.Contents);
    FileIdentity before, after;
    ASSERT_TRUE(SystemFileSystem().Identify(path.c_str(), &before));
    const std::vector<std::string> listed = Listing();
    FailingFiles files;
    files.Replaceable = c.Replaceable;
    if (c.FolderTakesNoFile) files.FailAt = FailingFiles::FailCreate;
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)) << c.Name;
    EXPECT_EQ(Read(path), c.Saved) << c.Name;
    ASSERT_TRUE(SystemFileSystem().Identify(path.c_str(), &after));
    EXPECT_EQ(before == after, want != NewFile) << c.Name;
    EXPECT_EQ(Listing(), listed) << c.Name;
    // A new file is made as a temporary beside the image; a journal under
    // its own name with ".tmp", in the image's folder or the state folder.
    EXPECT_EQ(files.Besides.size(), want == NewFile ? 1u : 0u) << c.Name;
    if (want != Journal) {
      EXPECT_TRUE(files.Created.empty()) << c.Name;
    } else {
      ASSERT_EQ(files.Created.size(), c.FolderTakesNoFile ? 2u : 1u) << c.Name;
      const std::string where = files.Created.back();
      const std::string folder = c.FolderTakesNoFile ? SystemFileSystem().StateFolder(false)
                                                     : SystemFileSystem().FolderOf(path.c_str());
      EXPECT_EQ(where.rfind(folder, 0), 0u) << c.Name << ": " << where << " not in " << folder;
      EXPECT_NE(where.find(".journal.tmp"), std::string::npos) << c.Name << ": " << where;
    }
    EXPECT_TRUE(fs::is_empty(state)) << c.Name;
  }
}

// A write that fails after part of the new bytes went in: the old bytes
// are put back.
TEST_F(ConfigFile, AWriteThatFailsHalfWayIsUndone) {
  ConfigContext ctx;
  Collect reporter;
  LoadEdited(ctx, reporter);
  // A blank line behind the block's records goes on rewriting: the change
  // ends there and the rest of the file is written back as it was.
  std::string text = SRecordText(Cat({Filler(2000, 9), Block(0x11), Filler(300, 4)})) + "\n";
  std::size_t at = 0;
  for (int line = 0; line < 131; ++line) at = text.find('\n', at) + 1;
  text = text.substr(0, at) + "\n" + text.substr(at);
  const Bytes srecord = Text(text);
  const std::string path = Write("target.s9", srecord);
  MakeOld(path);
  const FileTimes before = Times(path);
  FailingFiles files;
  files.Replaceable = false;  // rewritten in place, piece by piece
  files.FailAt = FailingFiles::FailWrite;
  files.FailCall =
      5;  // the journal (three writes) and the changed records went in; the tail does not
  EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files));
  ExpectSameTimes(Times(path), before, "after the undo");
  EXPECT_EQ(Read(path), srecord);
}

TEST_F(ConfigFile, SystemFailuresOfASaveAsLeaveTheExistingFileAsItWas) {
  ConfigContext ctx;
  Collect reporter;
  LoadEdited(ctx, reporter);
  const std::string source = Write("source.exe", RawImage(Block(0x11)));
  const Bytes before = Filler(555, 2);
  using F = FailingFiles;
  struct Case {
    F::Step Step;
    int Call;
    const char* Name;
  } cases[] = {
      {F::FailOpen, 1, "source open"},
      {F::FailLock, 1, "source lock"},
      {F::FailRead, 1, "source read"},
      {F::FailOpen, 2, "target open"},
      {F::FailLock, 2, "target lock"},
      {F::FailTemporary, 1, "temporary"},
      {F::FailWrite, 1, "write"},
      {F::FailFlush, 1, "flush"},
      {F::FailAttributes, 1, "attributes"},
      {F::FailCommit, 1, "replace"},
      // (The source's bytes before the block, copied in the file system.)
      {F::FailCopy, 1, "copy"},
  };
  for (const bool existing : {true, false}) {
    for (const Case& c : cases) {
      if (!existing && (c.Step == F::FailAttributes || c.Call == 2)) continue;  // no target to open
      const std::string target = Path("target.exe");
      if (existing) {
        Write("target.exe", before);
        MakeOld(target);
      } else {
        fs::remove(target);
      }
      const FileTimes times = existing ? Times(target) : FileTimes{};
      const std::vector<std::string> listed = Listing();
      FailingFiles files;
      files.FailAt = c.Step;
      files.FailCall = c.Call;
      reporter.Texts.clear();
      EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), target.c_str(), false, reporter, files))
          << c.Name;
      ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
      EXPECT_EQ(reporter.Texts[0],
                "File \"" + target + "\" could not be saved because:\n\ninjected failure")
          << c.Name;
      EXPECT_EQ(Listing(), listed) << c.Name << " " << existing;
      if (existing) {
        ExpectSameTimes(Times(target), times, c.Name);
        EXPECT_EQ(Read(target), before) << c.Name;
      }
      // Any temporary made beside the target is gone again.
      for (const std::string& name : files.Temporaries) {
        EXPECT_EQ(fs::path(name).parent_path(), Dir) << name;
        EXPECT_FALSE(fs::exists(name)) << name;
      }
    }
  }
}

// Our own codes of the file systems stand for reasons; any other code is
// the system's, told in its own words.
TEST_F(ConfigFile, AFailureOfTheFileSystemCarriesItsReason) {
  FileSystem& files = SystemFileSystem();
  fs::create_directories(Path("folder"));
  EXPECT_EQ(files.Open(Path("folder").c_str(), false), nullptr);
  const Failure folder = LastFailure(files);
  EXPECT_EQ(folder.Why, Reason::NotRegularFile);
  EXPECT_EQ(FailureText(folder, files), "The specified file is not a regular file.");
  EXPECT_EQ(FailureText({Reason::FileLocked}, files),
            "Another program has kept the file locked for more than 10 seconds.");

  FailingFiles failing;
  failing.FailAt = FailingFiles::FailOpen;
  EXPECT_EQ(failing.Open(Write("any.exe", Filler(10, 1)).c_str(), false), nullptr);
  const Failure injected = LastFailure(failing);
  EXPECT_EQ(injected.Why, Reason::System);
  EXPECT_EQ(injected.Error, 0xBADu);
  EXPECT_EQ(FailureText(injected, failing), "injected failure");
}

// A file that cannot be replaced is rewritten in place, its old bytes read
// first; one that a program taking no lock cuts meanwhile is refused with
// that reason (not a code of the system, which had no failure) and left as
// it is.
TEST_F(ConfigFile, AWholeFileCutWhileItsOldBytesAreReadIsRefusedWithTheReason) {
  struct CutFiles : FailingFiles {
    bool Read(File* file, std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) override {
      const bool read = FailingFiles::Read(file, offset, bytes, length, got);
      if (read && *got > 0) --*got;
      return read;
    }
  } files;
  files.Replaceable = false;
  const Bytes before = Filler(300, 5);
  const std::string path = Write("export.h", before);
  Failure failure;
  EXPECT_FALSE(WriteWholeFile(path.c_str(), "new", 3, &failure, files));
  EXPECT_EQ(failure.Why, Reason::ChangedWhileRead);
  EXPECT_EQ(FailureText(failure, files),
            "The file was changed by another program while it was being read.");
  EXPECT_EQ(Read(path), before);
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// An edit reads the image once: what it opens, it edits and saves; each
// failure is the one warning of the step that failed.
TEST_F(ConfigFile, EditOpensEditsAndSavesInOneRead) {
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  auto setRecord = [&](ConfigContext& c) {
    std::memcpy(&c.Record, edited.data(), HalStructSize);
    return true;
  };
  Collect reporter;

  // In place and into a copy: the record loaded, edited, written.
  for (const bool copy : {false, true}) {
    ConfigContext ctx;
    const std::string source = Write("source.exe", RawImage(BigEndian(older)));
    const std::string target = copy ? Path("copy.elf") : source;
    ASSERT_TRUE(EditConfigFile(ctx, source.c_str(), copy ? target.c_str() : nullptr, false,
                               setRecord, reporter));
    EXPECT_EQ(Read(target), RawImage(BigEndian(edited))) << copy;
    EXPECT_EQ(Read(source), copy ? RawImage(BigEndian(older)) : RawImage(BigEndian(edited)))
        << copy;
    EXPECT_TRUE(reporter.Texts.empty());
  }

  // An edit that refuses: in place or into a copy, nothing is written and
  // nothing more is reported.
  for (const bool copy : {false, true}) {
    ConfigContext ctx;
    const std::string source = Write("source.exe", RawImage(BigEndian(older)));
    const std::string target = Path("copy.elf");
    fs::remove(target);
    reporter.Texts.clear();
    EXPECT_FALSE(EditConfigFile(
        ctx, source.c_str(), copy ? target.c_str() : nullptr, false,
        [&](ConfigContext& c) { return !setRecord(c); }, reporter));
    EXPECT_EQ(Read(source), RawImage(BigEndian(older))) << copy;
    EXPECT_FALSE(fs::exists(target)) << copy;
    EXPECT_TRUE(reporter.Texts.empty()) << copy;
  }

  struct Case {
    const char* Name;
    const char* Source;
    Bytes Contents;
    const char* Target;  // nullptr: in place
    FailingFiles::Step Step;
    const char* Expected;  // the warning, %s the source or target path
    bool Edited;           // whether the edit ran
  } cases[] = {
      {"no block", "none.exe", Filler(300, 1), nullptr, FailingFiles::FailNothing,
       "File \"%s\" could not be opened because:\n\nThe file does not contain any configuration "
       "data.",
       false},
      {"source type", "source.bak", RawImage(older), nullptr, FailingFiles::FailNothing,
       "File \"%s\" could not be opened because:\n\nThe file type is not supported.", false},
      {"target type", "source.exe", RawImage(older), "copy.bak", FailingFiles::FailNothing,
       "File \"%s\" could not be saved because:\n\nThe file type is not supported.", true},
      {"read", "source.exe", RawImage(older), nullptr, FailingFiles::FailRead,
       "File \"%s\" could not be opened because:\n\ninjected failure", false},
      {"write", "source.exe", RawImage(older), nullptr, FailingFiles::FailWrite,
       "File \"%s\" could not be saved because:\n\ninjected failure", true},
      {"copy", "source.exe", RawImage(older), "copy.elf", FailingFiles::FailTemporary,
       "File \"%s\" could not be saved because:\n\ninjected failure", true},
  };
  for (const Case& c : cases) {
    const std::string source = Write(c.Source, c.Contents);
    const std::string target = c.Target ? Path(c.Target) : source;
    fs::remove(Path("copy.elf"));
    FailingFiles files;
    files.FailAt = c.Step;
    ConfigContext ctx;
    bool edited = false;
    reporter.Texts.clear();
    EXPECT_FALSE(EditConfigFile(
        ctx, source.c_str(), c.Target ? target.c_str() : nullptr, false,
        [&](ConfigContext& e) {
          edited = true;
          return setRecord(e);
        },
        reporter, files))
        << c.Name;
    EXPECT_EQ(edited, c.Edited) << c.Name;
    EXPECT_EQ(Read(source), c.Contents) << c.Name;
    EXPECT_FALSE(fs::exists(Path("copy.elf"))) << c.Name;
    const bool saving = std::string(c.Expected).find("saved") != std::string::npos;
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.Expected, (saving ? target : source).c_str());
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
    EXPECT_EQ(reporter.Texts[0], expected) << c.Name;
  }
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// An Intel HEX text larger than a piece is read on in pieces once its first
// piece shows what it is: with memory for far less than the file, it opens,
// saves in place and into a copy, and a damaged one is refused as such.
TEST_F(ConfigFile, LargeIntelHexTextsAreReadInPieces) {
  const Bytes older = Block(0x11), edited = Block(0x5A);
  auto hex = [](const Bytes& data) {
    std::string text;
    char line[64];
    for (std::size_t at = 0; at < data.size(); at += 16) {
      unsigned sum = 16 + (at >> 8 & 0xFF) + (at & 0xFF);
      int n = std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(at & 0xFFFF));
      for (std::size_t k = 0; k < 16; ++k, n += 2) {
        std::snprintf(line + n, 3, "%02X", data[at + k]);
        sum += data[at + k];
      }
      std::snprintf(line + n, sizeof line - n, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
    return text + ":00000001FF\r\n";
  };
  const Bytes filler = Filler(300000 * 16, 3);  // a text of 13 MiB
  auto with = [&](const Bytes& block) {
    Bytes data = filler;
    std::copy(block.begin(), block.end(), data.begin() + 2000003);
    return Text(hex(data));
  };
  FailingFiles files;
  files.MemoryLimit = 65536;
  FileOptions options;
  options.ByExtension = false;
  ConfigContext ctx;
  Collect reporter;
  const std::string path = Write("large.hex", with(older));
  ASSERT_TRUE(OpenConfigFile(ctx, path.c_str(), reporter, files, options)) << reporter.Texts[0];
  EXPECT_EQ(std::memcmp(&ctx.Record, older.data(), HalStructSize), 0);
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  const std::string copy = Path("copy.hex");
  ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), copy.c_str(), false, reporter, files, options));
  EXPECT_EQ(Read(copy), with(edited));
  EXPECT_EQ(Read(path), with(older));
  ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, options));
  EXPECT_EQ(Read(path), with(edited));
  // Damaged at its end: refused as damaged, not for want of memory.
  Bytes damaged = with(older);
  damaged.resize(damaged.size() - 13);
  Write("large.hex", damaged);
  reporter.Texts.clear();
  EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, options));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0], "File \"" + path +
                                   "\" could not be saved because:\n\nThis Intel HEX file "
                                   "contains corrupted information.");
  EXPECT_EQ(Read(path), damaged);
  // A change across a page edge (one-byte records from 400 bytes before
  // one): through a new file that replaces the old one, and after a
  // journal where the file cannot be replaced.
  std::string head = hex(Filler(100000 * 16, 7));
  head.resize(head.size() - 13);  // without its end record
  head.append((4096 - 400 + 4096 - head.size() % 4096) % 4096, '\n');
  auto straddling = [&](const Bytes& block) {
    std::string text = head;
    for (std::uint8_t b : block) text += test::IHexRecord(0, 0, {b}) + "\r\n";
    return Text(text + ":00000001FF\r\n");
  };
  for (bool replaceable : {true, false}) {
    files.Replaceable = replaceable;
    Write("large.hex", straddling(older));
    ConfigContext again;
    ASSERT_TRUE(OpenConfigFile(again, path.c_str(), reporter, files, options)) << replaceable;
    EXPECT_EQ(std::memcmp(&again.Record, older.data(), HalStructSize), 0);
    std::memcpy(&again.Record, edited.data(), HalStructSize);
    const std::size_t temporaries = files.Besides.size();
    ASSERT_TRUE(SaveConfigFile(again, path.c_str(), nullptr, false, reporter, files, options));
    EXPECT_EQ(Read(path), straddling(edited)) << replaceable;
    // A new file where the system replaces a file held open (not Windows).
    const bool newFile = replaceable && SystemFileSystem().ReplacesWhileLocked();
    EXPECT_EQ(files.Besides.size(), temporaries + (newFile ? 1 : 0));
  }
}

// An image that can only be raw is read piece by piece (1 MiB at a time)
// and never held whole; the search across the pieces' edges is the search
// over the whole file.
TEST_F(ConfigFile, LargeRawImagesAreSearchedPieceByPiece) {
  constexpr std::size_t Piece = std::size_t{1} << 20;
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  Bytes wrongSize = Block(0x22);
  wrongSize[18] = 0x43;
  // Binary filler (not text, not PRC) of three pieces and a bit.
  const Bytes filler = Filler(3 * Piece + 1000, 0x80);
  auto with = [&](std::initializer_list<std::pair<std::size_t, const Bytes*>> blocks) {
    Bytes image = filler;
    for (auto [at, block] : blocks) std::copy(block->begin(), block->end(), image.begin() + at);
    return image;
  };
  struct Case {
    const char* Name;
    Bytes Image;
    std::size_t At;      // where the block is, when one is found
    const char* Reason;  // nullptr: found
  } cases[] = {
      {"at the start", with({{0, &older}}), 0, nullptr},
      {"just inside the first piece", with({{Piece - 66, &older}}), Piece - 66, nullptr},
      {"across the first edge by 1", with({{Piece - 65, &older}}), Piece - 65, nullptr},
      {"across the first edge by 65", with({{Piece - 1, &older}}), Piece - 1, nullptr},
      {"at the second edge", with({{2 * Piece, &older}}), 2 * Piece, nullptr},
      {"at the very end", with({{filler.size() - 66, &older}}), filler.size() - 66, nullptr},
      {"wrong size, then a block in a later piece",
       with({{10, &wrongSize}, {2 * Piece - 30, &older}}), 2 * Piece - 30, nullptr},
      {"two blocks in different pieces", with({{100, &older}, {3 * Piece + 10, &older}}), 0,
       "The file contains multiple configuration data structures."},
      {"a block on each side of an edge", with({{Piece - 70, &older}, {Piece - 3, &older}}), 0,
       "The file contains multiple configuration data structures."},
      {"only a wrong size", with({{Piece + 5, &wrongSize}}), 0,
       "The configuration data structure size is incorrect."},
      {"none", filler, 0, "The file does not contain any configuration data."},
  };
  ConfigContext ctx;
  Collect reporter;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  for (const Case& c : cases) {
    const std::string path = Write("large.elf", c.Image);
    ConfigContext loaded;
    reporter.Texts.clear();
    EXPECT_EQ(OpenConfigFile(loaded, path.c_str(), reporter), c.Reason == nullptr) << c.Name;
    const bool saved = SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter);
    if (!c.Reason) {
      EXPECT_TRUE(saved) << c.Name;
      EXPECT_EQ(std::memcmp(&loaded.Record, older.data(), HalStructSize), 0) << c.Name;
      Bytes expected = c.Image;
      std::copy(edited.begin(), edited.end(), expected.begin() + c.At);
      EXPECT_EQ(Read(path), expected) << c.Name;
      // A copy of the large image, made from the file piece by piece.
      const std::string copy = Path("copy.elf");
      ASSERT_TRUE(
          SaveConfigFile(ctx, Write("large.elf", c.Image).c_str(), copy.c_str(), false, reporter))
          << c.Name;
      EXPECT_EQ(Read(copy), expected) << c.Name;
      fs::remove(copy);
    } else {
      EXPECT_FALSE(saved) << c.Name;
      ASSERT_EQ(reporter.Texts.size(), 2u) << c.Name;
      EXPECT_EQ(reporter.Texts[0],
                "File \"" + path + "\" could not be opened because:\n\n" + c.Reason)
          << c.Name;
      EXPECT_EQ(Read(path), c.Image) << c.Name;
    }
  }
  // A read that fails in a later piece fails the save, nothing written.
  const Bytes image = with({{2 * Piece + 7, &older}});
  const std::string path = Write("large.elf", image);
  FailingFiles files;
  files.FailAt = FailingFiles::FailRead;
  files.FailCall = 3;
  reporter.Texts.clear();
  EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0],
            "File \"" + path + "\" could not be saved because:\n\ninjected failure");
  EXPECT_EQ(Read(path), image);
}

TEST_F(ConfigFile, LargeSRecordTextsAreReadPieceByPiece) {
  // Texts of several read pieces (5 MB): searched as they are read; a
  // canonical one saved holding only the records of its block, one that
  // is rewritten whole made into the new file as the old one is read.
  constexpr std::size_t Piece = std::size_t{1} << 20;
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  const Bytes filler = Filler(2000000, 0x80);
  auto with = [&](std::size_t at, const Bytes& block) {
    Bytes data = filler;
    std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    return data;
  };
  // The data offset whose record line holds text offset `text` (79 characters a line).
  auto near = [](std::size_t text) { return text / 79 * 32; };
  const std::string lf = S3Text(with(near(2 * Piece), older), false, "\n");
  // The digits of one record (one after the block's) in lower case.
  std::string oneLower = lf;
  const std::size_t after = lf.find('\n', lf.find("S3", near(2 * Piece) / 32 * 79 + 3 * 79)) + 1;
  std::transform(oneLower.begin() + static_cast<std::ptrdiff_t>(after + 2),
                 oneLower.begin() + static_cast<std::ptrdiff_t>(after + 78),
                 oneLower.begin() + static_cast<std::ptrdiff_t>(after + 2), [](char c) {
                   return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 });
  // CR LF after the first line, LF after the others.
  const std::string mixed = lf.substr(0, 78) + "\r" + lf.substr(78);
  // A block whose records lie inside page 300 (lines 15555 to 15603), and
  // the digits of some records (by line, each line 79 characters) in lower
  // case: within that page, or in pages 300 and 304.
  constexpr std::size_t InPage = 15560;
  const std::string inPage = S3Text(with(InPage * 32 + 7, older), false, "\n");
  auto lowered = [&](std::initializer_list<std::size_t> lines) {
    std::string text = inPage;
    for (const std::size_t line : lines)
      for (std::size_t i = line * 79 + 2; i < line * 79 + 78; ++i)
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    return text;
  };
  const std::string inPageEdited = S3Text(with(InPage * 32 + 7, edited), false, "\n");
  const std::size_t MostHeld = 64 * 1024;
  struct Case {
    const char* Name;
    std::string Image;
    std::string Expected;
    bool Replaceable;
  } cases[] = {
      {"canonical, block at the start", S3Text(with(0, older), false, "\n"),
       S3Text(with(0, edited), false, "\n"), true},
      {"canonical, block across the first piece's end",
       S3Text(with(near(Piece) - 20, older), false, "\n"),
       S3Text(with(near(Piece) - 20, edited), false, "\n"), true},
      {"canonical, block at the end", S3Text(with(filler.size() - 66, older), false, "\n"),
       S3Text(with(filler.size() - 66, edited), false, "\n"), true},
      {"lower-case digits", S3Text(with(near(2 * Piece), older), true, "\n"),
       S3Text(with(near(2 * Piece), edited), false, "\n"), true},
      {"lower-case digits, not replaceable", S3Text(with(near(2 * Piece), older), true, "\n"),
       S3Text(with(near(2 * Piece), edited), false, "\n"), false},
      {"mixed line ends", mixed, S3Text(with(near(2 * Piece), edited), false, "\r\n"), true},
      {"mixed line ends, not replaceable", mixed,
       S3Text(with(near(2 * Piece), edited), false, "\r\n"), false},
      {"one record in lower case beside the block", oneLower,
       S3Text(with(near(2 * Piece), edited), false, "\n"), true},
      {"records in lower case in the block's page", lowered({InPage + 4, InPage + 10}),
       inPageEdited, true},
      {"records in lower case in two pages", lowered({InPage + 4, InPage + 200}), inPageEdited,
       true},
      {"records in lower case in two pages, not replaceable", lowered({InPage + 4, InPage + 200}),
       inPageEdited, false},
  };
  ConfigContext ctx;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  for (const Case& c : cases) {
    const Bytes image = Text(c.Image);
    const Bytes expected = Text(c.Expected);
    const std::string path = Write("large.s9", image);
    FailingFiles files;
    files.Replaceable = c.Replaceable;
    Collect reporter;
    ConfigContext loaded;
    ASSERT_TRUE(OpenConfigFile(loaded, path.c_str(), reporter, files)) << c.Name;
    EXPECT_EQ(std::memcmp(&loaded.Record, older.data(), HalStructSize), 0) << c.Name;
    EXPECT_LE(files.LargestImageMemory, MostHeld) << c.Name;
    // A dry run says what the save then does.
    SavePreview preview;
    FileOptions dry;
    dry.DryRun = &preview;
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, dry)) << c.Name;
    EXPECT_EQ(preview.OldSize, image.size()) << c.Name;
    EXPECT_EQ(preview.NewSize, expected.size()) << c.Name;
    if (image.size() == expected.size()) {
      std::uint64_t differing = 0;
      for (std::size_t i = 0; i < image.size(); ++i) differing += image[i] != expected[i];
      EXPECT_EQ(preview.Differing, differing) << c.Name;
    }
    EXPECT_LE(files.LargestImageMemory, MostHeld) << c.Name;
    const std::size_t temporaries = files.Besides.size();
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)) << c.Name;
    EXPECT_EQ(Read(path), expected) << c.Name;
    // A change of the same length within one page of 4 KiB is written in
    // place; any other goes into a new file where the file can be replaced
    // (on a system that replaces a locked file).
    std::size_t first = image.size(), last = 0;
    for (std::size_t i = 0; i < image.size() && image.size() == expected.size(); ++i) {
      if (image[i] == expected[i]) continue;
      first = std::min(first, i);
      last = i;
    }
    const bool inOnePage = image.size() == expected.size() && first / 4096 == last / 4096;
    EXPECT_EQ(files.Besides.size() - temporaries,
              files.ReplacesWhileLocked() && !inOnePage ? 1u : 0u)
        << c.Name;
    EXPECT_LE(files.LargestImageMemory, MostHeld) << c.Name;
    const std::string copy = Path("copy.s9");
    ASSERT_TRUE(
        SaveConfigFile(ctx, Write("large.s9", image).c_str(), copy.c_str(), false, reporter, files))
        << c.Name;
    EXPECT_EQ(Read(copy), expected) << c.Name;
    fs::remove(copy);
  }
  // A large PRC whose DATA resource shrinks (a save encodes the literal
  // pieces shorter): made as the old file is read, in place after a journal
  // or into a new file. The large resource behind it moves, unchanged, and
  // its entry in the table moves with it.
  {
    const Bytes sections[3] = {{1, 2, 3}, Cat({Filler(120, 3), BigEndian(older)}), {}};
    const Bytes data = test::DataResource(0, sections, {});
    const Bytes big = Filler(5000000, 0x21);
    const Bytes before =
        test::MakePrc({{"code", 1, Filler(30, 2)}, {"data", 0, data}, {"tbmp", 7, big}});
    const std::size_t tbmpEntry = 78 + 10 * 2 + 6;
    for (const bool replaceable : {true, false}) {
      const std::string path = Write("large.prc", before);
      FailingFiles files;
      files.Replaceable = replaceable;
      Collect reporter;
      ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files))
          << replaceable;
      const Bytes after = Read(path);
      ASSERT_LT(after.size(), before.size()) << replaceable;
      const std::size_t shrunk = before.size() - after.size();
      EXPECT_EQ(test::GetBe32(after, tbmpEntry), test::GetBe32(before, tbmpEntry) - shrunk);
      EXPECT_TRUE(std::equal(before.begin(), before.begin() + tbmpEntry, after.begin()));
      EXPECT_TRUE(std::equal(big.begin(), big.end(),
                             after.end() - static_cast<std::ptrdiff_t>(big.size())));
      ConfigContext reread;
      ASSERT_TRUE(OpenConfigFile(reread, path.c_str(), reporter)) << replaceable;
      EXPECT_EQ(std::memcmp(&reread.Record, edited.data(), HalStructSize), 0) << replaceable;
    }
  }
  // A rewrite after a journal that fails half-way is undone from the
  // journal: the file as it was, no journal left.
  for (const auto step : {FailingFiles::FailWrite, FailingFiles::FailSetEnd}) {
    const Bytes image = Text(mixed);
    const std::string path = Write("large.s9", image);
    FailingFiles files;
    files.Replaceable = false;
    files.FailAt = step;
    // (The journal takes seven writes: its header, five pieces, its checksum.)
    files.FailCall = step == FailingFiles::FailWrite ? 9 : 1;
    Collect reporter;
    EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files)) << step;
    EXPECT_EQ(Read(path), image) << step;
    for (const auto& entry : fs::directory_iterator(Dir))
      EXPECT_EQ(entry.path().filename().string().find(".62811cfg-"), std::string::npos)
          << entry.path();
  }
  // What only shows late in a text still decides: a malformed record
  // refuses it, a byte that is no text makes it no S-record file.
  const std::string good = S3Text(with(100, older), false, "\n");
  const std::size_t end = good.rfind("S7");
  struct Late {
    const char* Name;
    std::string Text;
    const char* Reason;
  } late[] = {
      {"a bad checksum past two pieces",
       good.substr(0, end) + "S30500000000FF\n" + good.substr(end),
       "This S-Record file contains corrupted information."},
      {"a byte 0x80 past two pieces", good + "\x80\n",
       "The file does not contain any configuration data."},
  };
  for (const Late& l : late) {
    const std::string path = Write("late.s9", Text(l.Text));
    Collect reporter;
    ConfigContext loaded;
    EXPECT_FALSE(OpenConfigFile(loaded, path.c_str(), reporter)) << l.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u) << l.Name;
    EXPECT_EQ(reporter.Texts[0],
              "File \"" + path + "\" could not be opened because:\n\n" + l.Reason)
        << l.Name;
  }
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// Offsets past 4 GiB, which a 32-bit program's sizes cannot hold: the block
// of a sparse 5 GiB raw image is found and written where it lies.
TEST_F(ConfigFile, BlocksPastFourGibibytesAreWrittenWhereTheyLie) {
  // 10 GiB of reading: with the longer checks only.
  const char* full = std::getenv("QVD_FULL");
  if (!full || std::string(full) != "1")
    GTEST_SKIP() << "set QVD_FULL=1 to read a 5 GiB image twice";
  const std::uint64_t at = (std::uint64_t{4} << 30) + 4321;
  const std::string path = Path("huge.elf");
  const Bytes older = Block(0x11);
  {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>(0xFF));  // not text: read piece by piece
  }
  std::error_code ec;
  fs::resize_file(path, (std::uint64_t{5} << 30), ec);
  if (ec) GTEST_SKIP() << "no room for a sparse 5 GiB file here: " << ec.message();
  auto place = [&](const Bytes& bytes, std::uint64_t offset) {
    std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  };
  auto read = [&](std::uint64_t offset) {
    Bytes bytes(HalStructSize);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  };
  place(older, at);
  ConfigContext ctx;
  Collect reporter;
  ASSERT_TRUE(OpenConfigFile(ctx, path.c_str(), reporter));
  EXPECT_EQ(std::memcmp(&ctx.Record, older.data(), HalStructSize), 0);
  const Bytes edited = Block(0x5A);
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter));
  EXPECT_EQ(read(at), edited);
  // Where the offset cut to 32 bits would point: still nothing there.
  EXPECT_EQ(read(at & 0xFFFFFFFFu), Bytes(HalStructSize, 0));
  EXPECT_EQ(fs::file_size(path), std::uint64_t{5} << 30);
  fs::remove(path);
}

}  // namespace
}  // namespace qvd

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qvd {
namespace {

// Holds a temporary of ours as a live save does: locked on POSIX, open
// without delete sharing on Windows.
class LiveTemporary {
 public:
  explicit LiveTemporary(const std::string& path) {
#ifdef _WIN32
    Handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Holding = Handle != INVALID_HANDLE_VALUE;
#else
    Fd = ::open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(SaveLockOffset);
    lock.l_len = 1;
    Holding = Fd >= 0 && ::fcntl(Fd, F_OFD_SETLK, &lock) == 0;
#endif
  }
  ~LiveTemporary() {
#ifdef _WIN32
    if (Handle != INVALID_HANDLE_VALUE) ::CloseHandle(Handle);
#else
    if (Fd >= 0) ::close(Fd);
#endif
  }
  bool Held() const { return Holding; }

 private:
#ifdef _WIN32
  HANDLE Handle = INVALID_HANDLE_VALUE;
#else
  int Fd = -1;
#endif
  bool Holding = false;
};

// A temporary that an ended save left goes at the next save that makes a
// new file in the folder; one a live save holds stays, and so does a file
// that only looks alike.
TEST_F(ConfigFile, TemporariesOfEndedSavesGoAtTheNextSave) {
  ConfigContext ctx;
  Collect reporter;
  LoadEdited(ctx, reporter);
  // The names of our temporaries, and names that only look alike: the
  // user's own files, which stay.
#ifdef _WIN32
  const char* names[] = {"~62811cfg-0000BEEF.tmp", "~62811cfg-0000CAFE.tmp"};
  const char* alike[] = {"~62811cfg.txt", "~62811cfg-notes.tmp", "~62811cfg-0000LEFT.tmp",
                         "~62811cfg-0000BEEF0.tmp", "~62811cfg-0000BEEF.tmp.bak"};
#else
  const char* names[] = {".62811cfg-0123456789abcdef.tmp", ".62811cfg-fedcba9876543210.tmp"};
  const char* alike[] = {".62811cfg.txt",
                         ".62811cfg-notes",
                         ".62811cfg-left1",
                         ".62811cfg-AbCdEf",
                         ".62811cfg-0123456789ABCDEF.tmp",
                         ".62811cfg-0123456789abcde.tmp",
                         ".62811cfg-0123456789abcdef.tmp~",
                         ".62811cfg-0123456789abcdef0123456789abcdef.journal"};
#endif
  const std::string left = Write(names[0], Filler(10, 1));
  const std::string held = Write(names[1], Filler(10, 2));
  std::vector<std::string> others;
  for (const char* name : alike) others.push_back(Write(name, Filler(10, 3)));
  const LiveTemporary live(held);
  ASSERT_TRUE(live.Held());
  // A Save As makes a new file beside its target.
  ASSERT_TRUE(SaveConfigFile(ctx, Write("source.exe", RawImage(Block(0x11))).c_str(),
                             Path("copy.exe").c_str(), false, reporter));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(held));
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(other)) << other;
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// The image formats by name, for the options that force one.
const ImageFormat* FormatNamed(const char* name) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i)
    if (std::strcmp(ImageFormats[i].Name, name) == 0) return &ImageFormats[i];
  return nullptr;
}

// The program's rule stays the default; asked, any name is opened, saved
// and edited, the content deciding.
TEST_F(ConfigFile, AnyNameIsTakenByItsContentWhenAsked) {
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  const Bytes prcSections[3] = {Cat({Filler(120, 3), older}), {}, {}};
  struct Case {
    const char* Name;
    Bytes Contents;
  } cases[] = {
      {"firmware.srec", Text(SRecordText(Cat({Filler(20, 9), older})))},
      {"firmware.bin", RawImage(older)},
      {"firmware", RawImage(older)},
      {"app.axf", test::MakePrc({{"code", 1, Filler(30, 2)},
                                 {"data", 0, test::DataResource(0, prcSections, {})}})},
  };
  FileOptions anyName;
  anyName.ByExtension = false;
  for (const Case& c : cases) {
    const std::string path = Write(c.Name, c.Contents);
    ConfigContext ctx;
    Collect reporter;
    EXPECT_FALSE(OpenConfigFile(ctx, path.c_str(), reporter)) << c.Name;
    EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter)) << c.Name;
    EXPECT_EQ(Read(path), c.Contents) << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 2u) << c.Name;
    EXPECT_EQ(reporter.Texts[0], "File \"" + path + "\" could not be opened because:\n\n" +
                                     ReasonText(Reason::TypeNotSupported));

    reporter.Texts.clear();
    ASSERT_TRUE(OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), anyName)) << c.Name;
    EXPECT_EQ(std::memcmp(&ctx.Record, older.data(), HalStructSize), 0) << c.Name;
    std::memcpy(&ctx.Record, edited.data(), HalStructSize);
    ASSERT_TRUE(
        SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), anyName))
        << c.Name;
    ConfigContext again;
    ASSERT_TRUE(EditConfigFile(
        again, path.c_str(), nullptr, false,
        [&](ConfigContext& e) { return std::memcmp(&e.Record, edited.data(), HalStructSize) == 0; },
        reporter, SystemFileSystem(), anyName))
        << c.Name;
    EXPECT_TRUE(reporter.Texts.empty()) << c.Name;
  }
}

// A forced format reads and saves the image as that format alone; an image
// of another format is refused with the forced format's reason and left as
// it was.
TEST_F(ConfigFile, AForcedFormatIsTheOnlyOneTried) {
  const Bytes older = Block(0x11);
  const Bytes prcSections[3] = {Cat({Filler(120, 3), older}), {}, {}};
  const Bytes images[3] = {
      RawImage(older),
      test::MakePrc(
          {{"code", 1, Filler(30, 2)}, {"data", 0, test::DataResource(0, prcSections, {})}}),
      Text(SRecordText(Cat({Filler(20, 9), older}))),
  };
  const char* formats[3] = {"raw", "PRC", "S-record"};
  const char* refusals[3] = {
      "The file does not contain any configuration data in the raw format.",
      "The file does not contain any configuration data in the PRC format.",
      "The file does not contain any configuration data in the S-record format.",
  };
  for (int image = 0; image < 3; ++image) {
    for (int forced = 0; forced < 3; ++forced) {
      const std::string what = std::string(formats[image]) + " as " + formats[forced];
      const std::string path = Write("image.elf", images[image]);
      FileOptions options;
      options.Format = FormatNamed(formats[forced]);
      ASSERT_TRUE(options.Format) << formats[forced];
      ConfigContext ctx;
      Collect reporter;
      const bool fits = image == forced;
      EXPECT_EQ(OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options), fits)
          << what;
      ctx.Record.FrameRate = 99;
      EXPECT_EQ(
          SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), options),
          fits)
          << what;
      if (fits) {
        EXPECT_TRUE(reporter.Texts.empty()) << what;
        ConfigContext again;
        ASSERT_TRUE(OpenConfigFile(again, path.c_str(), reporter));
        EXPECT_EQ(again.Record.FrameRate, 99) << what;
        continue;
      }
      EXPECT_EQ(Read(path), images[image]) << what;
      ASSERT_EQ(reporter.Texts.size(), 2u) << what;
      EXPECT_EQ(reporter.Texts[0],
                "File \"" + path + "\" could not be opened because:\n\n" + refusals[forced]);
      EXPECT_EQ(reporter.Texts[1],
                "File \"" + path + "\" could not be saved because:\n\n" + refusals[forced]);
    }
  }
  // An image larger than a piece that can only be raw is searched piece by
  // piece; forced to a text or PRC format it is refused all the same.
  const Bytes large = Cat({Filler(std::size_t{3} << 20, 1), older});
  const std::string path = Write("large.elf", large);
  for (int forced = 0; forced < 3; ++forced) {
    FileOptions options;
    options.Format = FormatNamed(formats[forced]);
    ConfigContext ctx;
    Collect reporter;
    EXPECT_EQ(OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options), forced == 0)
        << formats[forced];
    if (forced != 0) {
      EXPECT_EQ(reporter.Texts.at(0),
                "File \"" + path + "\" could not be opened because:\n\n" + refusals[forced]);
    }
  }
}

// A dry run works out the save and says what it would change: the file
// keeps its bytes and its time of writing, a copy is not made, and a file that
// would not open for writing fails as its save would.
TEST_F(ConfigFile, ADryRunDescribesTheSaveAndTouchesNothing) {
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);  // bytes 20 to 65 differ from older's
  const std::string srecord = SRecordText(Cat({Filler(20, 9), older}));
  struct Case {
    const char* Name;
    Bytes Contents;
    const Bytes& Record;  // what is saved
    std::uint64_t NewSize;
    std::uint64_t Differing;  // ~0: more than none, not worked out here
  } cases[] = {
      {"raw.elf", RawImage(older), edited, 216, 46},
      {"same.elf", RawImage(older), older, 216, 0},
      {"big.elf", RawImage(BigEndian(older)), edited, 216, 46},
      // The rewrite gives the last line a line end.
      {"grows.s9", Text(srecord), edited, srecord.size() + 1, ~std::uint64_t{0}},
  };
  for (const Case& c : cases) {
    for (const bool edit : {false, true}) {
      const std::string path = Write(c.Name, c.Contents);
      const auto old = MakeOld(path);
      SavePreview preview;
      FileOptions options;
      options.DryRun = &preview;
      ConfigContext ctx;
      Collect reporter;
      std::memcpy(&ctx.Record, c.Record.data(), HalStructSize);
      const bool planned = edit ? EditConfigFile(
                                      ctx, path.c_str(), nullptr, false,
                                      [&](ConfigContext& e) {
                                        std::memcpy(&e.Record, c.Record.data(), HalStructSize);
                                        return true;
                                      },
                                      reporter, SystemFileSystem(), options)
                                : SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter,
                                                 SystemFileSystem(), options);
      ASSERT_TRUE(planned) << c.Name << " " << edit;
      EXPECT_TRUE(reporter.Texts.empty());
      EXPECT_EQ(Read(path), c.Contents) << c.Name;
      EXPECT_EQ(fs::last_write_time(path), old) << c.Name;  // (reading may set the last access)
      EXPECT_EQ(preview.OldSize, c.Contents.size()) << c.Name;
      EXPECT_EQ(preview.NewSize, c.NewSize) << c.Name;
      if (c.Differing == ~std::uint64_t{0}) EXPECT_GT(preview.Differing, 0u) << c.Name;
      else EXPECT_EQ(preview.Differing, c.Differing) << c.Name;
      EXPECT_EQ(preview.Unchanged(), c.Differing == 0) << c.Name;
    }
  }
  // Into a copy: worked out against the source, nothing made.
  const std::string source = Write("source.exe", RawImage(older));
  SavePreview preview;
  FileOptions options;
  options.DryRun = &preview;
  ConfigContext ctx;
  Collect reporter;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), Path("copy.exe").c_str(), false, reporter,
                             SystemFileSystem(), options));
  EXPECT_EQ(preview.Differing, 46u);
  EXPECT_FALSE(fs::exists(Path("copy.exe")));
  // A file that does not open for writing: the save it describes fails.
  FailingFiles files;
  files.FailAt = FailingFiles::FailOpen;
  EXPECT_FALSE(SaveConfigFile(ctx, source.c_str(), nullptr, false, reporter, files, options));
  ASSERT_EQ(reporter.Texts.size(), 1u);
  EXPECT_EQ(reporter.Texts[0],
            "File \"" + source + "\" could not be saved because:\n\ninjected failure");
  EXPECT_EQ(Read(source), RawImage(older));
}

// Saves on many threads at once, each with its own file system object: each
// save's result and warning are its own, the files that grow are replaced
// beside each other in one folder, and no temporary is left.
TEST_F(ConfigFile, SavesRunInParallelWithAFileSystemPerThread) {
  constexpr int Threads = 8;
  constexpr int PerThread = 24;
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  const std::string srecord = SRecordText(Cat({Filler(20, 9), older}));
  // By the number's remainder: a raw image, an S-record text that grows by
  // its last line end, a file that is not there.
  auto name = [](int n) { return "image-" + std::to_string(n) + ".elf"; };
  for (int n = 0; n < Threads * PerThread; ++n) {
    if (n % 3 == 0) Write(name(n), RawImage(older));
    if (n % 3 == 1) Write(name(n), Text(srecord));
  }
  char missing[ErrorTextSize];
  SystemFileSystem().ErrorText(2, missing, sizeof missing);  // ENOENT, ERROR_FILE_NOT_FOUND
  std::vector<std::string> warnings(Threads * PerThread);
  std::vector<char> saved(Threads * PerThread);
  std::vector<std::unique_ptr<FileSystem>> systems;
  for (int t = 0; t < Threads; ++t) systems.push_back(NewSystemFileSystem());
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      ConfigContext ctx;
      std::memcpy(&ctx.Record, edited.data(), HalStructSize);
      for (int n = t; n < Threads * PerThread; n += Threads) {
        Collect reporter;
        saved[n] =
            SaveConfigFile(ctx, Path(name(n)).c_str(), nullptr, false, reporter, *systems[t]);
        if (!reporter.Texts.empty()) warnings[n] = reporter.Texts[0];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int n = 0; n < Threads * PerThread; ++n) {
    const std::string path = Path(name(n));
    if (n % 3 == 2) {
      EXPECT_FALSE(saved[n]) << n;
      EXPECT_EQ(warnings[n], "File \"" + path + "\" could not be saved because:\n\n" + missing);
      continue;
    }
    EXPECT_TRUE(saved[n]) << n << " " << warnings[n];
    EXPECT_EQ(Read(path), n % 3 == 0 ? RawImage(edited)
                                     : Text(SRecordText(Cat({Filler(20, 9), edited})) + "\n"))
        << n;
  }
  for (const std::string& entry : Listing())
    EXPECT_EQ(entry.rfind("image-", 0), 0u) << entry;  // nothing but the images
}

// Asked, opening tells the byte order the image stores the record in; the
// configuration holds the record the same either way.
TEST_F(ConfigFile, OpenTellsTheRecordsByteOrder) {
  const Bytes block = Block(0x11);
  const struct Case {
    const char* Name;
    Bytes Contents;
    bool Big;
  } cases[] = {
      {"little.elf", RawImage(block), false},
      {"big.elf", RawImage(BigEndian(block)), true},
      {"big.s9", Text(SRecordText(Cat({Filler(20, 9), BigEndian(block)}))), true},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    Collect reporter;
    bool big = !c.Big;
    FileOptions options;
    options.BigEndian = &big;
    ASSERT_TRUE(OpenConfigFile(ctx, Write(c.Name, c.Contents).c_str(), reporter, SystemFileSystem(),
                               options))
        << c.Name;
    EXPECT_EQ(big, c.Big) << c.Name;
    EXPECT_EQ(std::memcmp(&ctx.Record, block.data(), HalStructSize), 0) << c.Name;
  }
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// The largest block asked of operator new while it is watched (below), for
// the tests that a save holds no copy of a large image beside the file
// layer's image memory (FileSystem::ImageMemory, which FailingFiles counts).
std::atomic<bool> NewWatched{false};
std::atomic<std::size_t> LargestNew{0};

// Watches operator new for as long as it lives.
struct WatchNew {
  WatchNew() {
    LargestNew = 0;
    NewWatched = true;
  }
  ~WatchNew() { NewWatched = false; }
};

// The image after the change.
Bytes Applied(const Bytes& image, const ImageChange& change) {
  Bytes out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(change.Offset));
  out.insert(out.end(), change.Bytes.begin(), change.Bytes.end());
  out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(change.Offset + change.Removed),
             image.end());
  return out;
}

// The image with ctx's record stored as a save of the image held whole in
// memory stores it (format: the one forced, or nullptr).
Bytes StoredWhole(const ConfigContext& ctx, const Bytes& image, const ImageFormat* format) {
  ImageChange change;
  Reason why = Reason::System;
  EXPECT_TRUE(PlanHalStore(ctx, image.data(), image.size(), false, &change, &why, nullptr, format))
      << ReasonText(why);
  return Applied(image, change);
}

// A PRC file larger than the file layer holds whole (a resource of 4.7 MB
// behind DATA, or `behind` itself) is read in pieces for the raw search and
// searched as PRC from its header, its table and its DATA resource alone:
// each decision is the one the search over the whole file makes, a block
// found is saved as that search would save it, and no more than the DATA
// resource is held (nor the file copied).
TEST_F(ConfigFile, LargePrcFilesAreSearchedFromTheirTableAndDataResource) {
  const Bytes older = Block(0x11);
  const Bytes other = Block(0x33);
  const Bytes edited = Block(0x5A);
  Bytes wrongSize = Block(0x22);
  wrongSize[18] = 0x43;
  const Bytes big = Filler(4700000, 0x21);
  auto with = [&](std::initializer_list<std::pair<std::size_t, const Bytes*>> blocks) {
    Bytes b = big;
    for (auto [at, block] : blocks) std::copy(block->begin(), block->end(), b.begin() + at);
    return b;
  };
  auto data = [](const Bytes& section, const Bytes& tail = {}) {
    const Bytes plain[3] = {{1, 2, 3}, section, {}};
    return test::DataResource(0, plain, tail);
  };
  auto prc = [&](const Bytes& dataResource, const Bytes& behind) {
    return test::MakePrc(
        {{"code", 1, Filler(30, 2)}, {"data", 0, dataResource}, {"tbmp", 7, behind}});
  };
  // The block across a literal piece's end (not plain), or plain at its start.
  const Bytes decoded = data(Cat({Filler(120, 3), BigEndian(older)}));
  const Bytes plain = data(Cat({BigEndian(older), Filler(30, 3)}));
  const Bytes noBlock = data(Filler(200, 3));
  Bytes undecodable = decoded;
  undecodable[8] = 0x05;  // the first code of section 0
  Bytes pastTheEnd = prc(decoded, big);
  test::PutBe32(pastTheEnd, 78 + 10 * 1 + 6, static_cast<std::uint32_t>(pastTheEnd.size() + 1));
  const std::size_t noLimit = SIZE_MAX;
  struct Case {
    const char* Name;
    Bytes Image;
    const char* Format;   // forced, or nullptr
    const Bytes* Record;  // as found (in the image's order), or nullptr
    const char* FoundIn;  // the format the block is found in
    const char* Reason;   // the refusal, where nothing is found
    std::size_t MemoryLimit;
  } cases[] = {
      {"a decoded block", prc(decoded, big), nullptr, &older, "PRC", nullptr, noLimit},
      {"a raw block and a decoded block that differs", prc(decoded, with({{1000000, &other}})),
       nullptr, &older, "PRC", nullptr, noLimit},
      {"a block plain in the DATA resource", prc(plain, big), nullptr, &older, "raw", nullptr,
       noLimit},
      {"a raw block and an undecodable DATA resource", prc(undecodable, with({{2000000, &other}})),
       nullptr, &other, "raw", nullptr, noLimit},
      {"a raw block and none decoded", prc(noBlock, with({{4000000, &other}})), nullptr, &other,
       "raw", nullptr, noLimit},
      {"a raw block of the wrong size and a decoded block", prc(decoded, with({{10, &wrongSize}})),
       nullptr, nullptr, nullptr, "The configuration data structure size is incorrect.", noLimit},
      {"two raw blocks and a decoded block", prc(decoded, with({{10, &other}, {3000000, &other}})),
       nullptr, nullptr, nullptr, "The file contains multiple configuration data structures.",
       noLimit},
      {"no DATA resource", test::MakePrc({{"code", 1, Filler(30, 2)}, {"tbmp", 7, big}}), nullptr,
       nullptr, nullptr, "The PRC file does not contain a DATA resource.", noLimit},
      {"an undecodable DATA resource", prc(undecodable, big), nullptr, nullptr, nullptr,
       "The PRC file cannot be successfully decoded.", noLimit},
      {"a DATA resource past the end", pastTheEnd, nullptr, nullptr, nullptr,
       "The PRC file cannot be successfully decoded.", noLimit},
      {"no block at all", prc(noBlock, big), nullptr, nullptr, nullptr,
       "The file does not contain any configuration data.", noLimit},
      {"a DATA resource too large to hold", prc(data(BigEndian(older), big), {}), nullptr, nullptr,
       nullptr, "There is not enough memory to read this file.", 1000000},
      {"as PRC: a raw block and a decoded one", prc(decoded, with({{1000000, &other}})), "PRC",
       &older, "PRC", nullptr, noLimit},
      {"as PRC: a raw block only", prc(noBlock, with({{1000000, &other}})), "PRC", nullptr, nullptr,
       "The file does not contain any configuration data in the PRC format.", noLimit},
      {"as PRC: not a PRC file", with({{1000000, &other}}), "PRC", nullptr, nullptr,
       "The file does not contain any configuration data in the PRC format.", noLimit},
      {"as PRC: an undecodable DATA resource", prc(undecodable, with({{2000000, &other}})), "PRC",
       nullptr, nullptr, "The PRC file cannot be successfully decoded.", noLimit},
      {"as raw: a raw block and a decoded one", prc(decoded, with({{1000000, &other}})), "raw",
       &other, "raw", nullptr, noLimit},
      {"as raw: a decoded block only", prc(decoded, big), "raw", nullptr, nullptr,
       "The file does not contain any configuration data in the raw format.", noLimit},
  };
  ConfigContext ctx;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  for (const Case& c : cases) {
    ASSERT_GT(c.Image.size(), std::size_t{4} << 20) << c.Name;
    const std::string path = Write("large.prc", c.Image);
    FileOptions options;
    options.Format = c.Format ? FormatNamed(c.Format) : nullptr;
    const ImageFormat* foundIn = nullptr;
    options.FoundFormat = &foundIn;
    FailingFiles files;
    files.MemoryLimit = c.MemoryLimit;
    Collect reporter;
    ConfigContext loaded;
    const bool opened = OpenConfigFile(loaded, path.c_str(), reporter, files, options);
    // The search over the whole file decides the same (but for memory).
    FoundBlock whole;
    Reason why = Reason::System;
    const bool wholeFound =
        FindHalBlock(c.Image.data(), c.Image.size(), &whole, &why, options.Format);
    if (c.MemoryLimit == noLimit) {
      EXPECT_EQ(opened, wholeFound) << c.Name;
    }
    if (!c.Record) {
      EXPECT_FALSE(opened) << c.Name;
      ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
      EXPECT_EQ(reporter.Texts[0],
                "File \"" + path + "\" could not be opened because:\n\n" + c.Reason)
          << c.Name;
      if (c.MemoryLimit == noLimit) {
        EXPECT_STREQ(ReasonText(why), c.Reason) << c.Name;
      }
      continue;
    }
    ASSERT_TRUE(opened) << c.Name << ": " << (reporter.Texts.empty() ? "" : reporter.Texts[0]);
    ASSERT_TRUE(foundIn) << c.Name;
    EXPECT_STREQ(foundIn->Name, c.FoundIn) << c.Name;
    EXPECT_EQ(whole.Format, foundIn) << c.Name;
    EXPECT_EQ(std::memcmp(&loaded.Record, c.Record->data(), HalStructSize), 0) << c.Name;
    // Held: at most the DATA resource (a few hundred bytes here).
    EXPECT_LT(files.LargestImageMemory, std::size_t{1} << 20) << c.Name;
    // Saved as the whole file's search saves it, without a copy of it.
    const Bytes expected = StoredWhole(ctx, c.Image, options.Format);
    {
      WatchNew watch;
      ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, options))
          << c.Name;
      EXPECT_LT(LargestNew, c.Image.size()) << c.Name;
    }
    EXPECT_EQ(Read(path), expected) << c.Name;
    EXPECT_LT(files.LargestImageMemory, std::size_t{1} << 20) << c.Name;
  }
}

// Whether the system copies a range between two files in the test's folder
// (FileSystem::CopyRange), where the tests expect it to.
bool SystemCopiesIn(const std::string& folder) {
  FileSystem& files = SystemFileSystem();
  const std::string from = folder + "/copy-probe-from", to = folder + "/copy-probe-to";
  std::ofstream(from, std::ios::binary) << "0123456789";
  std::ofstream(to, std::ios::binary) << "";
  FileSystem::File* in = files.Open(from.c_str(), false);
  FileSystem::File* out = files.Open(to.c_str(), true);
  std::uint64_t copied = 0;
  const bool copies = in && out && files.CopyRange(in, 2, out, 0, 5, &copied) && copied == 5;
  files.Close(in);
  files.Close(out);
  fs::remove(from);
  fs::remove(to);
  return copies;
}

// A large PRC whose DATA resource changes length (a save encodes its
// literal pieces shorter): the new file is the header and table with the
// offsets behind DATA moved, the bytes up to DATA, the rebuilt resource and
// the rest of the file, which is copied within the file system where it
// copies between the two files, else through memory, the same bytes either
// way; after a journal where the file cannot be replaced. A failed copy
// leaves the file as it was; a dry run describes the save without a copy.
TEST_F(ConfigFile, ALargePrcLengthChangeCopiesTheRestOfTheFile) {
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  const Bytes sections[3] = {{1, 2, 3}, Cat({Filler(120, 3), BigEndian(older)}), {}};
  const Bytes data = test::DataResource(0, sections, {});
  const Bytes big = Filler(5000000, 0x21);
  const Bytes before =
      test::MakePrc({{"code", 1, Filler(30, 2)}, {"data", 0, data}, {"tbmp", 7, big}});
  ConfigContext ctx;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  const Bytes expected = StoredWhole(ctx, before, nullptr);
  ASSERT_LT(expected.size(), before.size());
  const bool copies = SystemCopiesIn(Dir.string());
  struct Case {
    const char* Name;
    bool Copies;  // what FailingFiles lets CopyRange do
    bool Replaceable;
    bool SaveAs;
  } cases[] = {
      {"in place, copied in the file system", true, true, false},
      {"in place, copied through memory", false, true, false},
      {"in place after a journal", true, false, false},
      {"save as, copied in the file system", true, true, true},
      {"save as, copied through memory", false, true, true},
  };
  for (const Case& c : cases) {
    const std::string path = Write("large.prc", before);
    const std::string target = c.SaveAs ? Path("copy.prc") : path;
    FailingFiles files;
    files.Copies = c.Copies;
    files.Replaceable = c.Replaceable;
    Collect reporter;
    {
      WatchNew watch;
      ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), c.SaveAs ? target.c_str() : nullptr, false,
                                 reporter, files))
          << c.Name;
      EXPECT_LT(LargestNew, before.size()) << c.Name;
    }
    EXPECT_EQ(Read(target), expected) << c.Name;
    EXPECT_LE(files.LargestImageMemory, data.size()) << c.Name;
    // Through a new file (in place: where the system replaces a file held
    // open, not Windows), else after a journal.
    if (!c.Replaceable || (!c.SaveAs && !SystemFileSystem().ReplacesWhileLocked())) continue;
    if (c.Copies && copies) {
      // All but the header, the table, the rebuilt resource: copied.
      EXPECT_EQ(files.Copied, expected.size() - files.Written) << c.Name;
      EXPECT_LT(files.Written, std::uint64_t{1} << 12) << c.Name;
    } else {
      EXPECT_EQ(files.Copied, 0u) << c.Name;
      EXPECT_EQ(files.Written, expected.size()) << c.Name;
    }
    fs::remove(Path("copy.prc"));
  }
  // The copy fails (the first range, up to DATA; the second, behind it,
  // where the system copies: after a refusal of the first the rest goes
  // through memory): the file and an existing target as they were, no new
  // file left.
  for (const bool saveAs : {false, true}) {
    if (!saveAs && !SystemFileSystem().ReplacesWhileLocked()) continue;
    for (const int call : {1, 2}) {
      if (call == 2 && !copies) continue;
      const std::string path = Write("large.prc", before);
      const Bytes existing = Filler(100, 9);
      const std::string target = saveAs ? Write("copy.prc", existing) : path;
      const std::vector<std::string> listed = Listing();
      FailingFiles files;
      files.FailAt = FailingFiles::FailCopy;
      files.FailCall = call;
      Collect reporter;
      EXPECT_FALSE(SaveConfigFile(ctx, path.c_str(), saveAs ? target.c_str() : nullptr, false,
                                  reporter, files))
          << saveAs << call;
      EXPECT_EQ(Read(path), before) << saveAs << call;
      if (saveAs) {
        EXPECT_EQ(Read(target), existing) << call;
      }
      EXPECT_EQ(Listing(), listed) << saveAs << call;
      ASSERT_EQ(reporter.Texts.size(), 1u) << saveAs << call;
      EXPECT_EQ(reporter.Texts[0],
                "File \"" + target + "\" could not be saved because:\n\ninjected failure")
          << saveAs << call;
    }
  }
  // A dry run: the figures of the save, the file read but not copied.
  const std::string path = Write("large.prc", before);
  FailingFiles files;
  SavePreview preview;
  FileOptions dry;
  dry.DryRun = &preview;
  Collect reporter;
  {
    WatchNew watch;
    ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, dry));
    EXPECT_LT(LargestNew, before.size());
  }
  ImageChange change;
  Reason why = Reason::System;
  ASSERT_TRUE(PlanHalStore(ctx, before.data(), before.size(), false, &change, &why));
  EXPECT_EQ(preview.OldSize, before.size());
  EXPECT_EQ(preview.NewSize, expected.size());
  EXPECT_EQ(preview.Differing, change.Bytes.size());
  EXPECT_LE(files.LargestImageMemory, data.size());
  EXPECT_EQ(files.Written + files.Copied, 0u);
  EXPECT_EQ(Read(path), before);
}

// A PRC file of 3 GiB (sparse behind its DATA resource), more than a 32-bit
// program has room for: read, described by a dry run and saved holding its
// DATA resource alone. (With the longer checks only: it is read four times.)
TEST_F(ConfigFile, APrcOfThreeGibibytesIsReadHoldingItsDataResourceAlone) {
  const char* full = std::getenv("QVD_FULL");
  if (!full || std::string(full) != "1")
    GTEST_SKIP() << "set QVD_FULL=1 to read a 3 GiB image four times";
  const Bytes older = Block(0x11);
  const Bytes edited = Block(0x5A);
  // The DATA resource in the encoder's own form: a save keeps its length.
  const Bytes plain = Cat({Filler(120, 3), BigEndian(older)});
  Bytes code(2 * plain.size() + 16);
  std::size_t written = 0;
  ASSERT_TRUE(EncodeDataSection(plain.data(), plain.size(), code.data(), code.size(), &written));
  code.resize(written);
  Bytes data = {0, 0, 0, 0};
  for (int s = 0; s < 3; ++s) {
    data.insert(data.end(), {0, 0, 0, static_cast<std::uint8_t>(0x10 * (s + 1))});
    if (s == 1) data.insert(data.end(), code.begin(), code.end());
    data.push_back(0x00);
  }
  const Bytes head =
      test::MakePrc({{"code", 1, Filler(30, 2)}, {"data", 0, data}, {"tbmp", 7, {}}});
  const std::string path = Write("huge.prc", head);
  const std::uint64_t size = std::uint64_t{3} << 30;
  std::error_code ec;
  fs::resize_file(path, size, ec);
  if (ec) GTEST_SKIP() << "no room for a sparse 3 GiB file here: " << ec.message();
  FailingFiles files;
  Collect reporter;
  ConfigContext loaded;
  ASSERT_TRUE(OpenConfigFile(loaded, path.c_str(), reporter, files));
  EXPECT_EQ(std::memcmp(&loaded.Record, older.data(), HalStructSize), 0);
  ConfigContext ctx;
  std::memcpy(&ctx.Record, edited.data(), HalStructSize);
  // What the save changes: what it changes in the file without the zeros.
  Bytes small = head;
  small.resize(head.size() + 100, 0);
  const Bytes expected = StoredWhole(ctx, small, nullptr);
  ASSERT_EQ(expected.size(), small.size());
  std::uint64_t differing = 0;
  for (std::size_t i = 0; i < small.size(); ++i) differing += small[i] != expected[i];
  SavePreview preview;
  FileOptions dry;
  dry.DryRun = &preview;
  ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files, dry));
  EXPECT_EQ(preview.OldSize, size);
  EXPECT_EQ(preview.NewSize, size);
  EXPECT_EQ(preview.Differing, differing);
  ASSERT_TRUE(SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, files));
  EXPECT_EQ(fs::file_size(path), size);
  Bytes start(small.size());
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
  EXPECT_EQ(start, expected);
  ConfigContext again;
  ASSERT_TRUE(OpenConfigFile(again, path.c_str(), reporter, files));
  EXPECT_EQ(std::memcmp(&again.Record, edited.data(), HalStructSize), 0);
  EXPECT_LE(files.LargestImageMemory, data.size());
  fs::remove(path);
}

}  // namespace
}  // namespace qvd

// Counts the largest block while watched (WatchNew); the rest of operator
// new's family takes its blocks from here.
void* operator new(std::size_t size) {
  if (qvd::NewWatched.load(std::memory_order_relaxed)) {
    std::size_t largest = qvd::LargestNew.load(std::memory_order_relaxed);
    while (size > largest && !qvd::LargestNew.compare_exchange_weak(largest, size)) {
    }
  }
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
// (Not inlined: where the compiler sees a block of operator new given to
// free, it takes the two for a mismatch.)
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
