// The journal of a save that rewrites an image in place: its checksum, and
// what opening an image does with a journal that a save cut off left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "block_fixture.h"
#include "imagefiles/config_file.h"
#include "imagefiles/save_journal.h"
#include "model/config_context.h"

namespace qvd {
namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Bytes;

TEST(JournalChecksum, IsTheSameHoweverTheBytesAreCutAndTellsEveryByte) {
  Bytes bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  JournalChecksum whole;
  whole.Add(bytes.data(), bytes.size());
  const std::vector<std::vector<std::size_t>> cuts = {
      {1}, {7}, {8}, {9}, {3, 5, 8}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {999}, {500, 13}};
  for (const auto& pieces : cuts) {
    JournalChecksum cut;
    std::size_t at = 0;
    for (const std::size_t n : pieces) {
      cut.Add(bytes.data() + at, n);
      at += n;
    }
    cut.Add(bytes.data() + at, bytes.size() - at);
    EXPECT_EQ(cut.Value(), whole.Value()) << "cut after " << pieces[0];
  }
  // A byte changed anywhere, a byte more or less: another value.
  for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{999}}) {
    Bytes other = bytes;
    other[at] ^= 0x40;
    JournalChecksum changed;
    changed.Add(other.data(), other.size());
    EXPECT_NE(changed.Value(), whole.Value()) << at;
  }
  JournalChecksum shorter, zeroMore;
  shorter.Add(bytes.data(), bytes.size() - 1);
  Bytes longer = bytes;
  longer.push_back(0);
  zeroMore.Add(longer.data(), longer.size());
  EXPECT_NE(shorter.Value(), whole.Value());
  EXPECT_NE(zeroMore.Value(), whole.Value());
}

struct Notice {
  Reporter::Recovery What;
  std::string Path, Journal, Text;
};

struct Collect : Reporter {
  std::vector<std::string> Warnings;
  std::vector<Notice> Notices;
  void Report(Kind, const char* text) override { Warnings.push_back(text); }
  void ReportRecovery(Recovery what, const char* path, const char* journal,
                      const char* text) override {
    Notices.push_back({what, path, journal ? journal : "", text});
  }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Filler(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5);
  return b;
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    Dir = fs::temp_directory_path() /
          ("qvd-journal-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(stamp));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "state" / "62811cfg");
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", (Dir / "state").string().c_str());
#else
    setenv("XDG_STATE_HOME", (Dir / "state").string().c_str(), 1);
#endif
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The journal a save from old to new leaves, written into folder (the
  // image's own, or the state folder); its name.
  static std::string JournalOf(const std::string& image, const Bytes& old, const Bytes& now,
                               const std::string& folder, bool laterFile = false) {
    FileSystem& files = SystemFileSystem();
    FileSystem::File* file = files.Open(image.c_str(), false);
    EXPECT_NE(file, nullptr);
    JournalEntry entry;
    EXPECT_TRUE(files.Key(file, &entry.Key, &entry.Birth));
    files.Close(file);
    // As if written for a file that had the same index before this one.
    if (laterFile) entry.Birth -= 1000;
    std::size_t first = 0;
    while (first < old.size() && first < now.size() && old[first] == now[first]) ++first;
    entry.SizeBefore = old.size();
    entry.SizeAfter = now.size();
    entry.Offset = first;
    std::size_t end = old.size();
    if (old.size() == now.size())
      while (end > first && old[end - 1] == now[end - 1]) --end;
    entry.OldLength = end - first;
    entry.NewLength = old.size() == now.size() ? end - first : now.size() - first;
    JournalChecksum sum;
    sum.Add(now.data() + first, static_cast<std::size_t>(entry.NewLength));
    entry.NewChecksum = sum.Value();
    std::string path;
    bool made = false;
    const bool beside = folder.find("62811cfg") == std::string::npos;
    EXPECT_TRUE(WriteJournal(files, folder, beside, entry, old.data() + first, &path, &made));
    return path;
  }
  // Whether the system keeps when the file was made (what tells a file from
  // an earlier one that had its index).
  static bool KeepsBirth(const std::string& image) {
    FileSystem& files = SystemFileSystem();
    FileSystem::File* file = files.Open(image.c_str(), false);
    FileIdentity key;
    std::uint64_t birth = 0;
    const bool known = file && files.Key(file, &key, &birth) && birth != 0;
    files.Close(file);
    return known;
  }
  fs::path Dir;
};

// A raw image with the block near its start; the saved one differs in the
// block and, for the cases that change the length, in a tail of another
// length.
TEST_F(Journal, OpeningDealsWithWhatACutOffSaveLeft) {
  const Bytes old = Cat({Filler(300, 1), Block(0x11), Filler(9000, 7)});
  const Bytes same = Cat({Filler(300, 1), Block(0x22), Filler(9000, 7)});
  const Bytes longer = Cat({Filler(300, 1), Block(0x22), Filler(9500, 3)});
  const Bytes shorter = Cat({Filler(300, 1), Block(0x22), Filler(4000, 3)});
  // What the file is when it is opened: a mix of the old and the new bytes
  // (the new ones up to `upTo`, cut at `size`), or another file.
  auto torn = [&](const Bytes& now, std::size_t upTo, std::size_t size) {
    Bytes file = old;
    file.resize(std::max(old.size(), now.size()));
    std::copy(now.begin(), now.begin() + static_cast<long>(upTo), file.begin());
    file.resize(size);
    return file;
  };
  enum Outcome { Undone, Kept, SetAside };
  struct Case {
    const char* Name;
    Bytes Saved;   // the file the save would have made
    Bytes OnDisk;  // the file as the cut left it
    bool InState;  // the journal in the state folder
    bool CutJournal;
    Outcome Want;
    bool LaterFile = false;  // the journal of an earlier file with the same index
  } cases[] = {
      {"torn, same length", same, torn(same, 340, old.size()), false, false, Undone},
      {"torn, growing, partly longer", longer, torn(longer, 9400, 9500), false, false, Undone},
      {"torn, growing, at its new length", longer, torn(longer, 5000, longer.size()), false, false,
       Undone},
      {"torn, shrinking, not cut yet", shorter, torn(shorter, 4366, old.size()), false, false,
       Undone},
      {"torn, shrinking, cut", shorter, torn(shorter, 2000, shorter.size()), false, false, Undone},
      {"torn, journal in the state folder", longer, torn(longer, 400, 9500), true, false, Undone},
      {"not begun", longer, old, false, false, Undone},
      {"all new bytes in", longer, longer, false, false, Kept},
      {"rebuilt since: another length", same, Cat({old, Filler(10, 1)}), false, false, SetAside},
      {"journal not complete", same, torn(same, 340, old.size()), false, true, SetAside},
      {"an earlier file's journal", same, torn(same, 340, old.size()), false, false, SetAside,
       true},
  };
  for (const Case& c : cases) {
    const std::string image = Path("image.exe");
    Write(image, old);
    if (c.LaterFile && !KeepsBirth(image)) continue;
    const std::string journal = JournalOf(
        image, old, c.Saved, c.InState ? Path("state") + "/62811cfg/" : Path(""), c.LaterFile);
    ASSERT_FALSE(journal.empty());
    if (c.CutJournal) fs::resize_file(journal, fs::file_size(journal) - 3);
    // In place, as a save that cannot replace the file writes it.
    {
      std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
      out.write(reinterpret_cast<const char*>(c.OnDisk.data()),
                static_cast<std::streamsize>(c.OnDisk.size()));
    }
    fs::resize_file(image, c.OnDisk.size());

    ConfigContext ctx;
    Collect reporter;
    EXPECT_TRUE(OpenConfigFile(ctx, image.c_str(), reporter)) << c.Name;
    EXPECT_TRUE(reporter.Warnings.empty()) << c.Name;
    switch (c.Want) {
      case Undone:
        EXPECT_EQ(Read(image), old) << c.Name;
        EXPECT_FALSE(fs::exists(journal)) << c.Name;
        ASSERT_EQ(reporter.Notices.size(), 1u) << c.Name;
        EXPECT_EQ(reporter.Notices[0].What, Reporter::Recovery::Undone) << c.Name;
        EXPECT_EQ(reporter.Notices[0].Path, image) << c.Name;
        EXPECT_EQ(reporter.Notices[0].Text, "The last save of " + image +
                                                " was interrupted; the file was restored as it "
                                                "was before that save.")
            << c.Name;
        EXPECT_EQ(ctx.Record.Regs[4], static_cast<std::uint8_t>(0x11 + 24)) << c.Name;
        break;
      case Kept:
        EXPECT_EQ(Read(image), c.Saved) << c.Name;
        EXPECT_FALSE(fs::exists(journal)) << c.Name;
        EXPECT_TRUE(reporter.Notices.empty()) << c.Name;
        EXPECT_EQ(ctx.Record.Regs[4], static_cast<std::uint8_t>(0x22 + 24)) << c.Name;
        break;
      case SetAside:
        EXPECT_EQ(Read(image), c.OnDisk) << c.Name;
        EXPECT_FALSE(fs::exists(journal)) << c.Name;
        EXPECT_TRUE(fs::exists(journal + ".stale")) << c.Name;
        ASSERT_EQ(reporter.Notices.size(), 1u) << c.Name;
        EXPECT_EQ(reporter.Notices[0].What, Reporter::Recovery::SetAside) << c.Name;
        EXPECT_EQ(reporter.Notices[0].Journal, journal + ".stale") << c.Name;
        EXPECT_EQ(reporter.Notices[0].Text, "A journal of an earlier save of " + image +
                                                " does not match the file; it was not applied "
                                                "and was set aside as " +
                                                journal + ".stale.")
            << c.Name;
        fs::remove(journal + ".stale");
        break;
    }
    // Nothing is left for the next open to find.
    Collect again;
    ConfigContext next;
    EXPECT_TRUE(OpenConfigFile(next, image.c_str(), again)) << c.Name;
    EXPECT_TRUE(again.Notices.empty()) << c.Name;
  }
}

// Where the image may not be written here, it is read as it was before the
// save, and nothing changes on the disk; an empty journal (a removal a power
// cut undid) goes without a word.
TEST_F(Journal, AnImageThatMayNotBeWrittenIsReadThroughItsJournal) {
  const Bytes old = Cat({Filler(300, 1), Block(0x11), Filler(9000, 7)});
  const Bytes longer = Cat({Filler(300, 1), Block(0x22), Filler(9500, 3)});
  const std::string image = Path("image.exe");
  Write(image, old);
  const std::string journal = JournalOf(image, old, longer, Path(""));
  Bytes onDisk = longer;
  onDisk.resize(9500);  // the block new, the tail not all written
  Write(image, onDisk);
  const Bytes journalBytes = Read(journal);
  ConfigContext ctx;
  Collect reporter;
  FileOptions options;
  options.ReadOnly = true;
  ASSERT_TRUE(OpenConfigFile(ctx, image.c_str(), reporter, SystemFileSystem(), options));
  EXPECT_EQ(ctx.Record.Regs[4], static_cast<std::uint8_t>(0x11 + 24));
  ASSERT_EQ(reporter.Notices.size(), 1u);
  EXPECT_EQ(reporter.Notices[0].What, Reporter::Recovery::UndoneInMemory);
  EXPECT_EQ(reporter.Notices[0].Text,
            "The last save of " + image +
                " was interrupted; the file is read as it was before that save, and left as it "
                "is because it may not be written here.");
  EXPECT_EQ(Read(image), onDisk);
  EXPECT_EQ(Read(journal), journalBytes);
  // A dry run of a save reads it the same way and writes nothing.
  SavePreview preview;
  options = FileOptions();
  options.DryRun = &preview;
  Collect dry;
  ctx.Record.Regs[4] = 0x55;
  EXPECT_TRUE(SaveConfigFile(ctx, image.c_str(), nullptr, false, dry, SystemFileSystem(), options));
  EXPECT_EQ(preview.OldSize, old.size());
  EXPECT_EQ(Read(image), onDisk);
  EXPECT_EQ(Read(journal), journalBytes);

  // An empty journal: removed, the file read as it is.
  Write(journal, {});
  Collect quiet;
  ASSERT_TRUE(OpenConfigFile(ctx, image.c_str(), quiet));
  EXPECT_TRUE(quiet.Notices.empty());
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(Read(image), onDisk);
}

#ifndef _WIN32
// A journal that belongs to neither the image's owner nor this user is
// never applied, whatever it says.
TEST_F(Journal, AJournalOfAnotherUserIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give the journal away";
  const Bytes old = Cat({Filler(300, 1), Block(0x11), Filler(9000, 7)});
  const Bytes same = Cat({Filler(300, 1), Block(0x22), Filler(9000, 7)});
  const std::string image = Path("image.exe");
  Write(image, old);
  const std::string journal = JournalOf(image, old, same, Path(""));
  ASSERT_EQ(::chown(journal.c_str(), 54321, 54321), 0);
  Write(image, same);
  ConfigContext ctx;
  Collect reporter;
  ASSERT_TRUE(OpenConfigFile(ctx, image.c_str(), reporter));
  EXPECT_TRUE(reporter.Notices.empty());
  EXPECT_EQ(Read(image), same);
  EXPECT_TRUE(fs::exists(journal));
}
#endif

}  // namespace
}  // namespace qvd
