#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagefiles/image_format.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/srecord_image.h"
#include "model/hal_struct.h"
#include "block_fixture.h"

namespace qvd {
namespace {

using test::Block;
using test::Bytes;

// One record line (no line end) with its checksum, written the plain way.
std::string Rec(char type, std::uint32_t address, const Bytes& data, bool lower = false) {
  const int addressBytes = (type == '2' || type == '8') ? 3 : (type == '3' || type == '7') ? 4 : 2;
  Bytes fields;
  fields.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
  for (int k = addressBytes - 1; k >= 0; --k) fields.push_back(static_cast<std::uint8_t>(address >> (8 * k)));
  fields.insert(fields.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : fields) sum += b;
  fields.push_back(static_cast<std::uint8_t>(~sum));
  std::string line = std::string("S") + type;
  char digits[3];
  for (std::uint8_t b : fields) {
    std::snprintf(digits, sizeof digits, lower ? "%02x" : "%02X", b);
    line += digits;
  }
  return line;
}

// 16 filler bytes, the block, 30 filler bytes: 112 data bytes.
Bytes Stream(const Bytes& block) {
  Bytes data;
  for (int i = 0; i < 16; ++i) data.push_back(static_cast<std::uint8_t>(0xA0 + i));
  data.insert(data.end(), block.begin(), block.end());
  for (int i = 0; i < 30; ++i) data.push_back(static_cast<std::uint8_t>(0x30 + i));
  return data;
}

// S0, the stream as S1 records of `chunk` bytes, S5 and S9, each line
// followed by `end`.
std::string Text(const Bytes& data, std::size_t chunk, const std::string& end, bool lower = false) {
  std::string text = Rec('0', 0, {'h', 'd', 'r'}, lower) + end;
  std::uint32_t records = 0;
  for (std::size_t at = 0; at < data.size(); at += chunk, ++records) {
    const std::size_t n = std::min(chunk, data.size() - at);
    text += Rec('1', static_cast<std::uint32_t>(0x1000 + at), Bytes(data.begin() + at, data.begin() + at + n), lower) + end;
  }
  text += Rec('5', records, {}, lower) + end;
  text += Rec('9', 0x1000, {}, lower) + end;
  return text;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Found {
  int Result;
  const char* Message;
  Bytes Record;
};

Found Find(const std::string& text) {
  const Bytes bytes = ToBytes(text);
  Found f{99, nullptr, Bytes(HalStructSize, 0xEE)};
  f.Result = FindSRecordBlock(bytes.data(), bytes.size(), f.Record.data(), &f.Message, nullptr);
  return f;
}

// Rewrites text with the new block; returns the new text ("" on failure).
std::string Rewrite(const std::string& text, const Bytes& block, int* result = nullptr,
                    const char** message = nullptr, std::size_t headroom = SaveHeadroom) {
  Bytes buffer = ToBytes(text);
  buffer.resize(text.size() + headroom, 0xEE);
  std::size_t size = text.size();
  const char* m = nullptr;
  const int r = WriteSRecordBlock(block.data(), buffer.data(), &size, buffer.size(), &m);
  if (result) *result = r;
  if (message) *message = m;
  if (r != BLOCK_FOUND) return "";
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(SRecord, RecordHelperMatchesHandWorkedLines) {
  // 03 + 00 + 00 = 03, complement FC; 05 + 12 + 34 + AB + CD = 0x1C3, low C3, complement 3C.
  EXPECT_EQ(Rec('9', 0, {}), "S9030000FC");
  EXPECT_EQ(Rec('1', 0x1234, {0xAB, 0xCD}), "S1051234ABCD3C");
}

TEST(SRecord, FindsBlockInEveryLayout) {
  const Bytes block = Block(0x11);
  const Bytes data = Stream(block);
  struct Case {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"CR LF, 16 bytes a record (block split over five records)", Text(data, 16, "\r\n")},
      {"block split over exactly two records", Text(data, 56, "\n")},
      {"lower-case digits", Text(data, 16, "\n", true)},
      {"blank lines and mixed line ends", [&] {
         std::string t = Text(data, 16, "\n");
         t.insert(t.find('\n', t.find('\n') + 1) + 1, "\r\n\n");
         return t;
       }()},
      {"last line without line end", [&] {
         std::string t = Text(data, 16, "\n");
         t.pop_back();
         return t;
       }()},
      {"NUL line ends", Text(data, 16, std::string(1, '\0'))},
      {"S2 records and an S8 end record", [&] {
         std::string t;
         for (std::size_t at = 0; at < data.size(); at += 40)
           t += Rec('2', 0x400000u + static_cast<std::uint32_t>(at),
                    Bytes(data.begin() + at, data.begin() + std::min(at + 40, data.size()))) + "\n";
         return t + Rec('8', 0x400000u, {}) + "\n";
       }()},
      {"S3 records and spaces after a checksum", [&] {
         std::string t = Rec('0', 0, {}) + "\n";
         for (std::size_t at = 0; at < data.size(); at += 32)
           t += Rec('3', 0x80000000u + static_cast<std::uint32_t>(at),
                    Bytes(data.begin() + at, data.begin() + std::min(at + 32, data.size()))) + "\n";
         return t + Rec('7', 0x80000000u, {}) + "  \n";
       }()},
  };
  for (const Case& c : cases) {
    const Found f = Find(c.Text);
    EXPECT_EQ(f.Result, BLOCK_FOUND) << c.Name;
    EXPECT_EQ(f.Record, block) << c.Name;
  }
}

TEST(SRecord, RefusesWhatIsNotSRecordOrIsDamaged) {
  const Bytes data = Stream(Block(0x11));
  const std::string good = Text(data, 16, "\n");
  const std::size_t second = good.find('\n') + 1;  // start of the first S1 line
  auto with = [&](std::size_t at, const std::string& s, std::size_t erase = 0) {
    std::string t = good;
    t.replace(at, erase, s);
    return t;
  };
  struct Case {
    const char* Name;
    std::string Text;
    int Result;
    const char* Message;
  } cases[] = {
      {"a byte 0x7F", with(5, "\x7F", 1), BLOCK_NONE, MsgNoConfigData},
      {"a control character", with(5, "\x01", 1), BLOCK_NONE, MsgNoConfigData},
      {"two lines beginning with S", Rec('1', 0, {1}) + "\n" + Rec('9', 0, {}) + "\nxx\n", BLOCK_NONE, MsgNoConfigData},
      {"a comment line splitting the block", with(good.find('\n', second + 60) + 1, "; note\n"), BLOCK_NONE, MsgNoConfigData},
      {"a wrong checksum", with(second + 40, good[second + 40] == '0' ? "1" : "0", 1), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a data digit changed", with(second + 8, good[second + 8] == '7' ? "8" : "7", 1), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a count record that disagrees", with(good.rfind("S5"), Rec('5', 6, {}), 10), BLOCK_INVALID, MsgSRecordCount},
      {"a non-hexadecimal digit", with(second + 10, "G", 1), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a non-hexadecimal digit in a short record", with(second, "S1060000AABBG0FF\n"), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a non-hexadecimal digit in the address", with(second + 5, "x", 1), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a count too small for address and checksum", with(second, "S1020000FD\n"), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a record cut off by its line end", with(second, "S10500001122\n"), BLOCK_INVALID, MsgSRecordCorrupted},
      {"a record cut off by the end of the file", good + "S105000011", BLOCK_INVALID, MsgSRecordCorrupted},
      {"an end record with a data byte", with(good.rfind("S9"), "S9040000AA51", 10), BLOCK_INVALID, MsgSRecordCorrupted},
      {"two blocks", Text([&] { Bytes d = data; Bytes b = Block(0x22); d.insert(d.end(), b.begin(), b.end()); return d; }(), 16, "\n"),
       BLOCK_INVALID, MsgMultipleStructs},
  };
  for (const Case& c : cases) {
    const Found f = Find(c.Text);
    EXPECT_EQ(f.Result, c.Result) << c.Name;
    EXPECT_STREQ(f.Message, c.Message) << c.Name;
    EXPECT_EQ(f.Record, Bytes(HalStructSize, 0xEE)) << c.Name;
  }
  // The same damage refuses the rewrite and leaves the buffer as it was.
  for (const Case& c : cases) {
    Bytes buffer = ToBytes(c.Text);
    buffer.resize(c.Text.size() + SaveHeadroom, 0xEE);
    const Bytes before = buffer;
    std::size_t size = c.Text.size();
    const char* message = nullptr;
    EXPECT_EQ(WriteSRecordBlock(Block(0x33).data(), buffer.data(), &size, buffer.size(), &message), c.Result) << c.Name;
    EXPECT_EQ(size, c.Text.size()) << c.Name;
    EXPECT_TRUE(buffer == before) << c.Name;
  }
}

TEST(SRecord, RewritesWholeFileWithFreshChecksums) {
  const Bytes oldBlock = Block(0x11);
  const Bytes newBlock = Block(0x5C);
  const Bytes oldData = Stream(oldBlock);
  const Bytes newData = Stream(newBlock);
  struct Case {
    const char* Name;
    std::string Before;
    std::string After;
  } cases[] = {
      {"upper case, CR LF after every line: same length", Text(oldData, 16, "\r\n"), Text(newData, 16, "\r\n")},
      {"block over two records", Text(oldData, 56, "\n"), Text(newData, 56, "\n")},
      {"NUL line ends kept", Text(oldData, 16, std::string(1, '\0')), Text(newData, 16, std::string(1, '\0'))},
      {"lower-case digits become upper case everywhere", Text(oldData, 16, "\n", true), Text(newData, 16, "\n")},
      {"blank line dropped, later LF become CR LF", [&] {
         std::string t = Text(oldData, 16, "\n");
         const std::size_t first = t.find('\n');
         t.replace(first, 1, "\r\n");
         t.insert(t.find('\n', first + 2) + 1, "\n\r\n");
         return t;
       }(), Text(newData, 16, "\r\n")},
      {"a last line without line end gets one", [&] {
         std::string t = Text(oldData, 16, "\n");
         t.pop_back();
         return t;
       }(), Text(newData, 16, "\n")},
      {"comment lines unchanged, trailing spaces on a line of their own",
       "; built by hand\n" + Rec('1', 0, Bytes(oldData.begin(), oldData.begin() + 90)) + "\n" +
           Rec('1', 90, Bytes(oldData.begin() + 90, oldData.end())) + "  \n" + Rec('9', 0, {}) + "\n",
       "; built by hand\n" + Rec('1', 0, Bytes(newData.begin(), newData.begin() + 90)) + "\n" +
           Rec('1', 90, Bytes(newData.begin() + 90, newData.end())) + "\n  \n" + Rec('9', 0, {}) + "\n"},
  };
  for (const Case& c : cases) {
    int result = 0;
    const char* message = nullptr;
    EXPECT_EQ(Rewrite(c.Before, newBlock, &result, &message), c.After) << c.Name;
    EXPECT_EQ(result, BLOCK_FOUND) << c.Name;
  }
}

TEST(SRecord, OnlyBlockRecordsChangeInAnExactFile) {
  const Bytes newBlock = Block(0x5C);
  const std::string before = Text(Stream(Block(0x11)), 16, "\r\n");
  const std::string after = Rewrite(before, newBlock);
  ASSERT_EQ(after.size(), before.size());
  // Lines: S0, 7 data records, S5, S9. The first and the last data records
  // hold no block bytes, the second only the ID text, which stays the same.
  std::vector<bool> changed;
  for (std::size_t at = 0; at < before.size();) {
    const std::size_t end = before.find("\r\n", at) + 2;
    changed.push_back(before.compare(at, end - at, after, at, end - at) != 0);
    at = end;
  }
  EXPECT_EQ(changed, (std::vector<bool>{false, false, false, true, true, true, true, false, false, false}));
}

TEST(SRecord, RefusesRewriteThatDoesNotFit) {
  // A first line end of five CR LF pairs becomes the line end of every line:
  // ten characters more per line than the text had.
  const Bytes data = Stream(Block(0x11));
  std::string text = Text(data, 16, "\n");
  text.replace(text.find('\n'), 1, "\r\n\r\n\r\n\r\n");
  const std::size_t grown = Text(data, 16, "\r\n\r\n\r\n\r\n").size();
  int result = 0;
  const char* message = nullptr;
  EXPECT_EQ(Rewrite(text, Block(0x22), &result, &message, grown - text.size() - 1), "");
  EXPECT_EQ(result, BLOCK_INVALID);
  EXPECT_STREQ(message, MsgRewriteTooLarge);
  EXPECT_EQ(Rewrite(text, Block(0x22), &result, &message, grown - text.size()), Text(Stream(Block(0x22)), 16, "\r\n\r\n\r\n\r\n"));
  // A run longer than eight characters keeps only its first line end.
  std::string blank = Text(data, 16, "\n");
  blank.insert(blank.find('\n'), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(Rewrite(blank, Block(0x22)), Text(Stream(Block(0x22)), 16, "\r\n"));
}

}  // namespace
}  // namespace qvd
