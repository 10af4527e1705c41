#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "imagefiles/hal_block.h"
#include "imagefiles/ihex_image.h"
#include "imagefiles/image_format.h"
#include "model/config_context.h"
#include "model/hal_struct.h"
#include "block_fixture.h"
#include "ihex_record.h"

namespace qvd {
namespace {

namespace fs = std::filesystem;
using test::Block;
using test::Bytes;

std::string Rec(unsigned type, unsigned address, const Bytes& data, bool lower = false) {
  return test::IHexRecord(type, address, data, lower);
}

Bytes Filler(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 20 filler bytes, the block, 40 filler bytes.
Bytes Stream(const Bytes& block) { return Cat({Filler(20, 3), block, Filler(40, 9)}); }

struct Layout {
  std::size_t Chunk = 16;  // data bytes per record
  std::string End = "\r\n";
  bool Lower = false;
  bool Extras = false;  // 04, 02 and zero-length data records between, 05 and 03 before the end
};

// The stream as data records of l.Chunk bytes, then the end record.
std::string Hex(const Bytes& data, const Layout& l = {}) {
  std::string text;
  if (l.Extras) text += Rec(4, 0, {0x00, 0x01}, l.Lower) + l.End;
  for (std::size_t at = 0, k = 0; at < data.size(); at += l.Chunk, ++k) {
    const std::size_t n = std::min(l.Chunk, data.size() - at);
    text += Rec(0, static_cast<unsigned>(at), Bytes(data.begin() + at, data.begin() + at + n),
                l.Lower) +
            l.End;
    if (l.Extras && k % 2 == 0) text += Rec(0, 0, {}, l.Lower) + l.End + l.End;  // and a blank line
    if (l.Extras && k == 1) text += Rec(2, 0, {0x10, 0x00}, l.Lower) + l.End;
  }
  if (l.Extras)
    text += Rec(5, 0, {0, 0, 0x10, 0}, l.Lower) + l.End + Rec(3, 0, {0, 0, 0, 0}, l.Lower) + l.End;
  return text + Rec(1, 0, {}, l.Lower) + l.End;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Found {
  int Result;
  std::string Message;
  Bytes Record;
};

Found Find(const std::string& text, std::size_t piece = 0, std::size_t chunk = IHexSearchChunk) {
  const Bytes bytes = ToBytes(text);
  Found f{99, "", Bytes(HalStructSize, 0xEE)};
  Reason why = Reason::System;
  f.Result = FindIHexBlockInPieces(bytes.data(), bytes.size(), f.Record.data(), &why, nullptr,
                                   piece ? piece : bytes.size() + 1, chunk);
  f.Message = ReasonText(why) ? ReasonText(why) : "";
  return f;
}

// The data stream of a text, read the plain way: every type 00 record's data
// in file order, each record's checksum checked.
Bytes Decode(const std::string& text) {
  Bytes data;
  std::size_t at = 0;
  while ((at = text.find(':', at)) != std::string::npos) {
    auto byte = [&](std::size_t k) {
      return static_cast<std::uint8_t>(std::stoul(text.substr(at + 1 + 2 * k, 2), nullptr, 16));
    };
    const std::size_t count = byte(0);
    unsigned sum = 0;
    for (std::size_t k = 0; k < count + 5; ++k) sum += byte(k);
    EXPECT_EQ(sum & 0xFF, 0u) << "checksum at " << at;
    if (byte(3) == 0)
      for (std::size_t k = 0; k < count; ++k) data.push_back(byte(4 + k));
    ++at;
  }
  return data;
}

// Writes block into text; returns the new text ("" on failure), and checks
// that the plan handed over by the search changes the text the same way.
std::string Save(const std::string& text, const Bytes& block, std::string* message = nullptr) {
  Bytes buffer = ToBytes(text);
  std::size_t size = buffer.size();
  Reason why = Reason::System;
  const int r = WriteIHexBlock(block.data(), buffer.data(), &size, size, &why);
  if (message) *message = ReasonText(why);
  if (r != BLOCK_FOUND) return "";
  EXPECT_EQ(size, text.size());

  const Bytes old = ToBytes(text);
  std::unique_ptr<BlockLocation> location;
  EXPECT_EQ(FindIHexBlock(old.data(), old.size(), nullptr, &why, &location), BLOCK_FOUND);
  ImageChange change;
  EXPECT_EQ(PlanIHexWrite(block.data(), old.data(), old.size(), *location, &change, &why),
            BLOCK_FOUND);
  EXPECT_TRUE(change.KeepsLength());
  Bytes applied = old;
  std::copy(change.Bytes.begin(), change.Bytes.end(), applied.begin() + change.Offset);
  EXPECT_EQ(applied, buffer);
  // The same plan from only the part of the text the location holds (as the
  // file layer keeps of a text read in pieces), its offset within that part;
  // bytes of another length are refused.
  std::uint64_t held = 0, length = 0;
  location->Held(old.size(), &held, &length);
  EXPECT_LE(held + length, old.size());
  const Bytes part(old.begin() + static_cast<std::ptrdiff_t>(held),
                   old.begin() + static_cast<std::ptrdiff_t>(held + length));
  ImageChange fromPart;
  EXPECT_EQ(PlanIHexWrite(block.data(), part.data(), part.size(), *location, &fromPart, &why),
            BLOCK_FOUND);
  applied = old;
  std::copy(fromPart.Bytes.begin(), fromPart.Bytes.end(),
            applied.begin() + static_cast<std::ptrdiff_t>(held + fromPart.Offset));
  EXPECT_EQ(applied, buffer);
  if (part.size() > 1) {
    EXPECT_EQ(PlanIHexWrite(block.data(), part.data(), part.size() - 1, *location, &fromPart, &why),
              BLOCK_INVALID);
    EXPECT_EQ(why, Reason::IHexCorrupted);
  }
  return std::string(buffer.begin(), buffer.end());
}

TEST(IHex, RecordHelperMatchesHandWorkedLines) {
  EXPECT_EQ(Rec(1, 0, {}), ":00000001FF");
  // 03 + 00 + 30 + 00 + 02 + 33 + 7A = E2, and 1E makes it 100.
  EXPECT_EQ(Rec(0, 0x30, {0x02, 0x33, 0x7A}), ":0300300002337A1E");
  EXPECT_EQ(Rec(0, 0x30, {0x02, 0x33, 0x7A}, true), ":0300300002337a1e");
}

TEST(IHex, FindsBlockInEveryLayout) {
  const Bytes block = Block(0x21);
  const Layout layouts[] = {
      {},
      {.Chunk = 1},
      {.Chunk = 32, .End = "\n"},
      {.Chunk = 255},
      {.Chunk = 7, .Lower = true},
      {.Chunk = 16, .End = "\n", .Extras = true},
      {.Chunk = 3, .End = "\r\n", .Lower = true, .Extras = true},
  };
  for (const Layout& l : layouts) {
    const std::string text = Hex(Stream(block), l);
    for (std::size_t piece : {0, 1, 5, 64}) {
      const Found f = Find(text, piece);
      EXPECT_EQ(f.Result, BLOCK_FOUND) << l.Chunk << " " << piece << ": " << f.Message;
      EXPECT_EQ(f.Record, block) << l.Chunk << " " << piece;
    }
  }
  // The last line without its line end, and blank lines first.
  std::string text = "\r\n\n" + Hex(Stream(block));
  text.resize(text.size() - 2);
  EXPECT_EQ(Find(text).Result, BLOCK_FOUND);
  // A big-endian block, as the m68k images hold it.
  EXPECT_EQ(Find(Hex(Stream(Block(0x21, true)))).Record, Block(0x21, true));
}

TEST(IHex, RefusesWhatIsNotIntelHexOrIsDamaged) {
  const Bytes block = Block(0x30);
  const std::string good = Hex(Stream(block));
  const std::string corrupted = "This Intel HEX file contains corrupted information.";
  const std::string none = "The file does not contain any configuration data.";
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const Bytes stream = Stream(block);
  const std::string firstData = Rec(0, 0, Bytes(stream.begin(), stream.begin() + 16));
  std::string badSum = firstData;
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  std::string crOnly = good;
  for (std::size_t at; (at = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(at + 1, 1);
  struct Case {
    const char* Name;
    std::string Text;
    int Result;
    std::string Message;
  } cases[] = {
      {"a wrong checksum", replaced(firstData, badSum), BLOCK_INVALID, corrupted},
      {"a digit that is none",
       replaced(firstData, firstData.substr(0, 12) + "G" + firstData.substr(13)), BLOCK_INVALID,
       corrupted},
      {"a record one digit short", replaced(firstData, firstData.substr(0, firstData.size() - 1)),
       BLOCK_INVALID, corrupted},
      {"a count longer than the record", replaced(firstData, ":11" + firstData.substr(3)),
       BLOCK_INVALID, corrupted},
      {"a space after a record", replaced(firstData, firstData + " "), BLOCK_INVALID, corrupted},
      {"type 06",
       good.substr(0, good.size() - 13) + Rec(6, 0, {}) + "\r\n" + Rec(1, 0, {}) + "\r\n",
       BLOCK_INVALID, corrupted},
      {"type 04 with four bytes", Rec(4, 0, {0, 0, 0, 1}) + "\r\n" + good, BLOCK_INVALID,
       corrupted},
      {"type 01 with data", good.substr(0, good.size() - 13) + Rec(1, 0, {0}) + "\r\n",
       BLOCK_INVALID, corrupted},
      {"no end record", good.substr(0, good.size() - 13), BLOCK_INVALID, corrupted},
      {"a record after the end", good + Rec(0, 0, {1}) + "\r\n", BLOCK_INVALID, corrupted},
      {"a second end record", good + Rec(1, 0, {}) + "\n", BLOCK_INVALID, corrupted},
      {"CR-only line ends", crOnly, BLOCK_INVALID, corrupted},
      {"a line of 100,000 characters", replaced(firstData, ":" + std::string(99999, '0')),
       BLOCK_INVALID, corrupted},
      // Not Intel HEX at all: refused as before.
      {"a line that does not start with ':'", good + "end\r\n", BLOCK_NONE, none},
      {"a long line that does not start with ':'", std::string(100000, '0') + "\n" + good,
       BLOCK_NONE, none},
      {"a byte that is no text after damage", replaced(firstData, badSum) + "\x01", BLOCK_NONE,
       none},
      {"a TAB", replaced(firstData, firstData + "\t"), BLOCK_NONE, none},
      {"blank lines only", "\r\n\n\n", BLOCK_NONE, none},
      // The raw search's own rules over the data stream.
      {"no block", Hex(Filler(200, 1)), BLOCK_NONE, none},
      {"a second block", Hex(Cat({Stream(block), Block(0x31)})), BLOCK_INVALID,
       "The file contains multiple configuration data structures."},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {0, 3}) {
      const Found f = Find(c.Text, piece);
      EXPECT_EQ(f.Result, c.Result) << c.Name << " in pieces of " << piece;
      EXPECT_EQ(f.Message, c.Message) << c.Name << " in pieces of " << piece;
    }
    std::string message;
    EXPECT_EQ(Save(c.Text, Block(0x44), &message), "") << c.Name;
  }
  // A wrong size field: the raw search's reason.
  Bytes wrongSize = block;
  wrongSize[18] = 0x40;
  EXPECT_EQ(Find(Hex(Stream(wrongSize))).Message,
            "The configuration data structure size is incorrect.");
}

// Only the data and checksum digits of the records that hold the block
// change; every record keeps its case and line end, the file its length.
TEST(IHex, SaveRewritesOnlyTheBlockRecords) {
  const Bytes before = Block(0x10), after = Block(0x70);
  const Layout layouts[] = {
      {},
      {.Chunk = 1, .End = "\n"},
      {.Chunk = 255},
      {.Chunk = 5, .Lower = true, .Extras = true},
  };
  for (const Layout& l : layouts) {
    const std::string text = Hex(Stream(before), l);
    const std::string saved = Save(text, after);
    ASSERT_EQ(saved.size(), text.size()) << l.Chunk;
    EXPECT_EQ(Decode(saved), Stream(after)) << l.Chunk;
    EXPECT_EQ(saved, Hex(Stream(after), l)) << l.Chunk;  // the text the layout gives
    EXPECT_EQ(Save(saved, after), saved) << l.Chunk;     // and nothing more to change
  }
  // Records written in mixed case keep each its own.
  const Bytes data = Stream(before);
  std::string mixed;
  for (std::size_t at = 0; at < data.size(); at += 16)
    mixed +=
        Rec(0, static_cast<unsigned>(at),
            Bytes(data.begin() + at, data.begin() + std::min(at + 16, data.size())), at == 32) +
        "\n";
  mixed += ":00000001FF\n";
  const std::string saved = Save(mixed, after);
  ASSERT_FALSE(saved.empty());
  std::size_t line = 0;
  for (std::size_t at = 0, next; at < saved.size(); at = next + 1, ++line) {
    next = saved.find('\n', at);
    const std::string record = saved.substr(at, next - at);
    const bool lower = record.find_first_of("abcdef") != std::string::npos;
    const bool upper = record.find_first_of("ABCDEF") != std::string::npos;
    if (line == 2) EXPECT_FALSE(upper) << record;  // the record at 32, written in lower case
    else EXPECT_FALSE(lower) << record;
  }
  EXPECT_EQ(Decode(saved), Stream(after));
}

// The block split between two records at each of its 65 inner edges, and
// between records of one byte; found in pieces and windows of many sizes and
// saved into the records it came from.
TEST(IHex, BlockSplitAcrossRecordsAtEveryPosition) {
  const Bytes block = Block(0x05), edited = Block(0x66);
  for (std::size_t split = 1; split < HalStructSize; ++split) {
    const Bytes head = Filler(20, 1);
    const Bytes data = Cat({head, block, Filler(10, 2)});
    const Bytes editedData = Cat({head, edited, Filler(10, 2)});
    auto text = [&](const Bytes& d) {
      return Rec(0, 0, Bytes(d.begin(), d.begin() + 20 + split)) + "\r\n" +
             Rec(0, 0x100, Bytes(d.begin() + 20 + split, d.end())) + "\r\n" + Rec(1, 0, {}) +
             "\r\n";
    };
    for (std::size_t chunk : {1, 21, 65, 66, 4096}) {
      const Found f = Find(text(data), split, chunk);
      EXPECT_EQ(f.Result, BLOCK_FOUND) << split << " " << chunk;
      EXPECT_EQ(f.Record, block) << split << " " << chunk;
    }
    EXPECT_EQ(Save(text(data), edited), text(editedData)) << split;
  }
}

// Two million one-byte records (the block in the middle), found and saved:
// only the 66 records of the block change.
TEST(IHex, TwoMillionOneByteRecords) {
  constexpr std::size_t Records = 2000000;
  const Bytes block = Block(0x42), edited = Block(0x43);
  Bytes data = Filler(Records, 11);
  std::copy(block.begin(), block.end(), data.begin() + Records / 2);
  std::string text;
  text.reserve(Records * 13 + 16);
  for (std::size_t at = 0; at < Records; ++at) text += Rec(0, at & 0xFFFF, {data[at]}) + "\n";
  text += Rec(1, 0, {}) + "\n";
  const Found f = Find(text, 1 << 20);
  ASSERT_EQ(f.Result, BLOCK_FOUND) << f.Message;
  EXPECT_EQ(f.Record, block);
  const std::string saved = Save(text, edited);
  ASSERT_EQ(saved.size(), text.size());
  std::size_t differing = 0;
  for (std::size_t at = 0; at < text.size(); at += 14)  // 13 characters and LF a record
    differing += text.compare(at, 14, saved, at, 14) != 0;
  EXPECT_LE(differing, HalStructSize);
  EXPECT_GT(differing, 0u);
}

// Through the file layer: any name with 62811cli's options, the window's
// names by content; refusals leave the file as it was.
class IHexFile : public ::testing::Test {
 protected:
  struct Collect : Reporter {
    std::vector<std::string> Texts;
    void Report(Kind, const char* text) override { Texts.push_back(text); }
  };

  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    Dir = fs::temp_directory_path() / ("qvd-ihex-" + std::to_string(stamp));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string Put(const std::string& name, const std::string& text) const {
    const std::string path = (Dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    return path;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path Dir;
};

const ImageFormat* FormatNamed(const char* name) {
  for (std::size_t i = 0; i < ImageFormatCount; ++i)
    if (std::strcmp(ImageFormats[i].Name, name) == 0) return &ImageFormats[i];
  return nullptr;
}

TEST_F(IHexFile, OpensAndSavesInPlaceAndIntoACopy) {
  const std::string text = Hex(Stream(Block(0x12)), {.Chunk = 16, .End = "\n"});
  FileOptions anyName;
  anyName.ByExtension = false;
  for (const char* name : {"image.hex", "image.S9", "image.EXE"}) {
    const std::string path = Put(name, text);
    ConfigContext ctx;
    Collect reporter;
    const FileOptions& options = std::string(name) == "image.hex" ? anyName : FileOptions{};
    ASSERT_TRUE(OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options)) << name;
    Bytes loaded(HalStructSize);
    std::memcpy(loaded.data(), &ctx.Record, HalStructSize);
    EXPECT_EQ(loaded, Block(0x12)) << name;
    std::memcpy(&ctx.Record, Block(0x34).data(), HalStructSize);
    ASSERT_TRUE(
        SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), options))
        << name;
    EXPECT_EQ(Get(path), Hex(Stream(Block(0x34)), {.Chunk = 16, .End = "\n"})) << name;
  }
  // Save As: the copy holds the new block, the source is as it was.
  const std::string source = Put("source.hex", text);
  ConfigContext ctx;
  Collect reporter;
  ASSERT_TRUE(OpenConfigFile(ctx, source.c_str(), reporter, SystemFileSystem(), anyName));
  std::memcpy(&ctx.Record, Block(0x56).data(), HalStructSize);
  const std::string copy = (Dir / "copy.hex").string();
  ASSERT_TRUE(SaveConfigFile(ctx, source.c_str(), copy.c_str(), false, reporter, SystemFileSystem(),
                             anyName));
  EXPECT_EQ(Get(source), text);
  EXPECT_EQ(Get(copy), Hex(Stream(Block(0x56)), {.Chunk = 16, .End = "\n"}));
}

TEST_F(IHexFile, RefusalsLeaveTheFileAsItWas) {
  const std::string good = Hex(Stream(Block(0x12)));
  FileOptions anyName;
  anyName.ByExtension = false;
  FileOptions forced = anyName;
  forced.Format = FormatNamed("Intel HEX");
  ASSERT_NE(forced.Format, nullptr);
  struct Case {
    const char* Name;
    std::string Text;
    const FileOptions* Options;
    const char* Reason;
  } cases[] = {
      {"damaged.hex", good.substr(0, good.size() - 13), &anyName,
       "This Intel HEX file contains corrupted information."},
      {"sound.hex", good, nullptr, "The file type is not supported."},
      {"notes.txt", "not a record\n", &forced,
       "The file does not contain any configuration data in the Intel HEX format."},
  };
  for (const Case& c : cases) {
    const std::string path = Put(c.Name, c.Text);
    ConfigContext ctx;
    Collect reporter;
    const FileOptions options = c.Options ? *c.Options : FileOptions{};
    EXPECT_FALSE(
        SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), options))
        << c.Name;
    ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
    EXPECT_NE(reporter.Texts[0].find(c.Reason), std::string::npos) << reporter.Texts[0];
    EXPECT_EQ(Get(path), c.Text) << c.Name;
  }
}

// Texts larger than one piece of a read are read on in pieces once their
// first piece shows Intel HEX, holding only the block's records; what turns
// out to be no Intel HEX later reads as it did before.
TEST_F(IHexFile, LargeTextsReadInPiecesDecideAsTheFormatsDo) {
  FileOptions anyName;
  anyName.ByExtension = false;
  const Bytes block = Block(0x12), edited = Block(0x34);
  const Bytes data = Cat({Filler(3000000, 5), block, Filler(1000, 6)});
  const Bytes editedData = Cat({Filler(3000000, 5), edited, Filler(1000, 6)});
  const std::string large = Hex(data, {.Chunk = 32});
  // The block's two bytes in records 5 MiB of zero-length records apart.
  std::string apart = Hex(Bytes(data.begin(), data.begin() + 3000001), {.Chunk = 32});
  apart.resize(apart.size() - 13);
  for (int k = 0; k < 450000; ++k) apart += Rec(0, 0, {}) + "\r\n";
  apart += Hex(Bytes(data.begin() + 3000001, data.end()), {.Chunk = 32});
  // Records first, then an S-record text whose text lines they are.
  const std::string srecords = large.substr(0, 2000000) + "\nS0030000FC\nS9030000FC\nS5030000FC\n";
  // Reason: nullptr where the text opens; "" where the formats in their
  // order over the whole text decide (LoadHalBlock), as the read did before.
  struct Case {
    const char* Name;
    std::string Text;
    const char* Reason;
  } cases[] = {
      {"large", large, nullptr},
      {"apart", apart, nullptr},
      {"damaged at its end", large.substr(0, large.size() - 13),
       "This Intel HEX file contains corrupted information."},
      {"a line without ':' at its end", large + "end\n",
       "The file does not contain any configuration data."},
      {"S-record text", srecords, ""},
  };
  for (const Case& c : cases) {
    std::string reason = c.Reason ? c.Reason : "";
    if (c.Reason && reason.empty()) {
      ConfigContext whole;
      Reason why = Reason::System;
      const Bytes bytes = ToBytes(c.Text);
      ASSERT_FALSE(LoadHalBlock(whole, bytes.data(), bytes.size(), &why));
      reason = ReasonText(why);
    }
    const std::string path = Put("large.hex", c.Text);
    ConfigContext ctx;
    Collect reporter;
    const bool opened = OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), anyName);
    EXPECT_EQ(opened, c.Reason == nullptr) << c.Name;
    if (!opened) {
      ASSERT_EQ(reporter.Texts.size(), 1u) << c.Name;
      EXPECT_NE(reporter.Texts[0].find(reason), std::string::npos) << reporter.Texts[0];
      EXPECT_EQ(Get(path), c.Text) << c.Name;
      continue;
    }
    std::memcpy(&ctx.Record, edited.data(), HalStructSize);
    ASSERT_TRUE(
        SaveConfigFile(ctx, path.c_str(), nullptr, false, reporter, SystemFileSystem(), anyName))
        << c.Name;
    const std::string saved = Get(path);
    ASSERT_EQ(saved.size(), c.Text.size()) << c.Name;
    EXPECT_EQ(Decode(saved), editedData) << c.Name;
    if (std::string(c.Name) == "large") {
      EXPECT_EQ(saved, Hex(editedData, {.Chunk = 32}));
    }
  }
}

}  // namespace
}  // namespace qvd
