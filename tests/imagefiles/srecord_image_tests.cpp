#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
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
using test::S3Text;

// One record line (no line end) with its checksum, written the plain way.
std::string Rec(char type, std::uint32_t address, const Bytes& data, bool lower = false) {
  const int addressBytes = (type == '2' || type == '8') ? 3 : (type == '3' || type == '7') ? 4 : 2;
  Bytes fields;
  fields.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
  for (int k = addressBytes - 1; k >= 0; --k)
    fields.push_back(static_cast<std::uint8_t>(address >> (8 * k)));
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
    text += Rec('1', static_cast<std::uint32_t>(0x1000 + at),
                Bytes(data.begin() + at, data.begin() + at + n), lower) +
            end;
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
  Reason why = Reason::System;
  f.Result = FindSRecordBlock(bytes.data(), bytes.size(), f.Record.data(), &why, nullptr);
  f.Message = ReasonText(why);
  return f;
}

// Rewrites text with the new block; returns the new text ("" on failure).
std::string Rewrite(const std::string& text, const Bytes& block, int* result = nullptr,
                    const char** message = nullptr, std::size_t headroom = SaveHeadroom) {
  Bytes buffer = ToBytes(text);
  buffer.resize(text.size() + headroom, 0xEE);
  std::size_t size = text.size();
  Reason why = Reason::System;
  const int r = WriteSRecordBlock(block.data(), buffer.data(), &size, buffer.size(), &why);
  if (result) *result = r;
  if (message) *message = ReasonText(why);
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
      {"blank lines and mixed line ends",
       [&] {
         std::string t = Text(data, 16, "\n");
         t.insert(t.find('\n', t.find('\n') + 1) + 1, "\r\n\n");
         return t;
       }()},
      {"last line without line end",
       [&] {
         std::string t = Text(data, 16, "\n");
         t.pop_back();
         return t;
       }()},
      {"NUL line ends", Text(data, 16, std::string(1, '\0'))},
      {"S2 records and an S8 end record",
       [&] {
         std::string t;
         for (std::size_t at = 0; at < data.size(); at += 40)
           t += Rec('2', 0x400000u + static_cast<std::uint32_t>(at),
                    Bytes(data.begin() + at, data.begin() + std::min(at + 40, data.size()))) +
                "\n";
         return t + Rec('8', 0x400000u, {}) + "\n";
       }()},
      {"S3 records and spaces after a checksum",
       [&] {
         std::string t = Rec('0', 0, {}) + "\n";
         for (std::size_t at = 0; at < data.size(); at += 32)
           t += Rec('3', 0x80000000u + static_cast<std::uint32_t>(at),
                    Bytes(data.begin() + at, data.begin() + std::min(at + 32, data.size()))) +
                "\n";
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
    // clang-format off
  } cases[] = {
      {"a byte 0x7F", with(5, "\x7F", 1), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a control character", with(5, "\x01", 1), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"two lines beginning with S", Rec('1', 0, {1}) + "\n" + Rec('9', 0, {}) + "\nxx\n", BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a comment line splitting the block", with(good.find('\n', second + 60) + 1, "; note\n"), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a wrong checksum", with(second + 40, good[second + 40] == '0' ? "1" : "0", 1), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a data digit changed", with(second + 8, good[second + 8] == '7' ? "8" : "7", 1), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a count record that disagrees", with(good.rfind("S5"), Rec('5', 6, {}), 10), BLOCK_INVALID, ReasonText(Reason::SRecordCount)},
      {"a non-hexadecimal digit", with(second + 10, "G", 1), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a non-hexadecimal digit in a short record", with(second, "S1060000AABBG0FF\n"), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a non-hexadecimal digit in the address", with(second + 5, "x", 1), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a count too small for address and checksum", with(second, "S1020000FD\n"), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a record cut off by its line end", with(second, "S10500001122\n"), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a record cut off by the end of the file", good + "S105000011", BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"an end record with a data byte", with(good.rfind("S9"), "S9040000AA51", 10), BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"two blocks", Text([&] { Bytes d = data; Bytes b = Block(0x22); d.insert(d.end(), b.begin(), b.end()); return d; }(), 16, "\n"),
       BLOCK_INVALID, ReasonText(Reason::MultipleStructs)},
      // clang-format on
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
    Reason why = Reason::System;
    EXPECT_EQ(WriteSRecordBlock(Block(0x33).data(), buffer.data(), &size, buffer.size(), &why),
              c.Result)
        << c.Name;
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
      {"upper case, CR LF after every line: same length", Text(oldData, 16, "\r\n"),
       Text(newData, 16, "\r\n")},
      {"block over two records", Text(oldData, 56, "\n"), Text(newData, 56, "\n")},
      {"NUL line ends kept", Text(oldData, 16, std::string(1, '\0')),
       Text(newData, 16, std::string(1, '\0'))},
      {"lower-case digits become upper case everywhere", Text(oldData, 16, "\n", true),
       Text(newData, 16, "\n")},
      {"blank line dropped, later LF become CR LF",
       [&] {
         std::string t = Text(oldData, 16, "\n");
         const std::size_t first = t.find('\n');
         t.replace(first, 1, "\r\n");
         t.insert(t.find('\n', first + 2) + 1, "\n\r\n");
         return t;
       }(),
       Text(newData, 16, "\r\n")},
      {"a last line without line end gets one",
       [&] {
         std::string t = Text(oldData, 16, "\n");
         t.pop_back();
         return t;
       }(),
       Text(newData, 16, "\n")},
      {"comment lines unchanged, trailing spaces on a line of their own",
       "; built by hand\n" + Rec('1', 0, Bytes(oldData.begin(), oldData.begin() + 90)) + "\n" +
           Rec('1', 90, Bytes(oldData.begin() + 90, oldData.end())) + "  \n" + Rec('9', 0, {}) +
           "\n",
       "; built by hand\n" + Rec('1', 0, Bytes(newData.begin(), newData.begin() + 90)) + "\n" +
           Rec('1', 90, Bytes(newData.begin() + 90, newData.end())) + "\n  \n" + Rec('9', 0, {}) +
           "\n"},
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
  EXPECT_EQ(changed,
            (std::vector<bool>{false, false, false, true, true, true, true, false, false, false}));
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
  EXPECT_STREQ(message, ReasonText(Reason::RewriteTooLarge));
  EXPECT_EQ(Rewrite(text, Block(0x22), &result, &message, grown - text.size()),
            Text(Stream(Block(0x22)), 16, "\r\n\r\n\r\n\r\n"));
  // A run longer than eight characters keeps only its first line end.
  std::string blank = Text(data, 16, "\n");
  blank.insert(blank.find('\n'), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(Rewrite(blank, Block(0x22)), Text(Stream(Block(0x22)), 16, "\r\n"));
}

// ---- Canonical texts, plans, and the search in windows ----------------------

struct Located {
  int Result;
  const char* Message;
  Bytes Record;
  std::unique_ptr<BlockLocation> Location;
  const SRecordLocation& At() const { return static_cast<const SRecordLocation&>(*Location); }
};

// The search with windows of `chunk` stream bytes (0: the default windows).
Located Locate(const std::string& text, std::size_t chunk = 0) {
  const Bytes bytes = ToBytes(text);
  Located f{99, nullptr, Bytes(HalStructSize, 0xEE), nullptr};
  Reason why = Reason::System;
  f.Result = chunk
                 ? FindSRecordBlockInWindows(bytes.data(), bytes.size(), f.Record.data(), &why,
                                             &f.Location, chunk)
                 : FindSRecordBlock(bytes.data(), bytes.size(), f.Record.data(), &why, &f.Location);
  f.Message = ReasonText(why);
  return f;
}

std::string Apply(const std::string& text, const ImageChange& change) {
  const std::size_t at = static_cast<std::size_t>(change.Offset);
  std::string out = text.substr(0, at);
  out.append(change.Bytes.begin(), change.Bytes.end());
  out += text.substr(at + change.Removed);
  return out;
}

// The plan of storing block into text, from what the search handed over.
ImageChange Plan(const std::string& text, const Located& found, const Bytes& block,
                 int* result = nullptr) {
  ImageChange change;
  Reason why = Reason::System;
  const Bytes bytes = ToBytes(text);
  const int r =
      PlanSRecordWrite(block.data(), bytes.data(), bytes.size(), *found.Location, &change, &why);
  if (result) *result = r;
  return change;
}

// The smallest change that turns before into after: the common start, then
// the common end of what is left, stay.
ImageChange Difference(const std::string& before, const std::string& after) {
  std::size_t start = 0;
  while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
  std::size_t end = 0;
  while (end < before.size() - start && end < after.size() - start &&
         before[before.size() - 1 - end] == after[after.size() - 1 - end])
    ++end;
  ImageChange change;
  change.Offset = start;
  change.Removed = before.size() - start - end;
  change.Bytes.assign(after.begin() + static_cast<std::ptrdiff_t>(start),
                      after.end() - static_cast<std::ptrdiff_t>(end));
  return change;
}

TEST(SRecord, CanonicalOnlyWhereTheFullRewriteGivesTheTextBack) {
  const Bytes data = Stream(Block(0x11));
  const std::string crlf = Text(data, 16, "\r\n");
  const std::size_t third =
      crlf.find("\r\n", crlf.find("\r\n") + 2) + 2;  // start of the second S1 line
  auto with = [&](std::string t, std::size_t at, const std::string& s, std::size_t erase = 0) {
    return t.replace(at, erase, s);
  };
  struct Case {
    const char* Name;
    std::string Text;
    bool Canonical;
  } cases[] = {
      {"upper case, CR LF after every line, as a linker writes it", crlf, true},
      {"LF after every line", Text(data, 16, "\n"), true},
      {"CR after every line", Text(data, 16, "\r"), true},
      {"S3 records of 32 bytes",
       [&] {
         std::string t;
         for (std::size_t at = 0; at < data.size(); at += 32)
           t += Rec('3', 0x80000000u + static_cast<std::uint32_t>(at),
                    Bytes(data.begin() + at, data.begin() + std::min(at + 32, data.size()))) +
                "\r\n";
         return t + Rec('7', 0x80000000u, {}) + "\r\n";
       }(),
       true},
      {"one lower-case digit, far from the block",
       [&] {
         std::string t = crlf;
         const std::size_t letter = t.find_first_of("ABCDEF", t.rfind("S9") + 2);
         t[letter] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[letter])));
         return t;
       }(),
       false},
      {"every digit in lower case", Text(data, 16, "\r\n", true), false},
      {"one LF line among CR LF lines", with(crlf, third - 2, "\n", 2), false},
      {"the last line without line end", crlf.substr(0, crlf.size() - 2), false},
      {"a blank line", with(crlf, third, "\r\n"), false},
      {"a blank line after every line", Text(data, 16, "\r\n\r\n"), false},
      {"a line end before the first line", "\r\n" + crlf, false},
      {"spaces after a checksum", with(crlf, third - 2, "  "), false},
      {"a text line", "; built by hand\r\n" + crlf, false},
      {"two records on one line", with(crlf, third - 2, "", 2), false},
      {"NUL line ends", Text(data, 16, std::string(1, '\0')), false},
      {"one NUL line end among CR LF lines", with(crlf, third - 2, std::string(1, '\0'), 2), false},
  };
  for (const Case& c : cases) {
    const Located f = Locate(c.Text);
    ASSERT_EQ(f.Result, BLOCK_FOUND) << c.Name;
    EXPECT_EQ(f.Record, Block(0x11)) << c.Name;
    EXPECT_EQ(f.At().Canonical, c.Canonical) << c.Name;
    if (c.Canonical) {
      EXPECT_EQ(f.At().RewrittenLength, c.Text.size()) << c.Name;
    }
    // Either way the plan is the difference of the full rewrite.
    const std::string after = Rewrite(c.Text, Block(0x5C));
    int result = 0;
    const ImageChange change = Plan(c.Text, f, Block(0x5C), &result);
    EXPECT_EQ(result, BLOCK_FOUND) << c.Name;
    EXPECT_EQ(Apply(c.Text, change), after) << c.Name;
    const ImageChange least = Difference(c.Text, after);
    EXPECT_EQ(change.Offset, least.Offset) << c.Name;
    EXPECT_EQ(change.Removed, least.Removed) << c.Name;
    EXPECT_TRUE(change.Bytes == least.Bytes) << c.Name;
  }
}

TEST(SRecord, PlanOfACanonicalTextChangesOnlyTheBlockRecords) {
  // Lines of 18 (S0) and 44 characters (S1 with 16 data bytes, CR LF); S1
  // line k starts at 18 + 44 k, its data digits 8 characters in, its
  // checksum 40 in. The S0 record's 3 data bytes start the data stream, so
  // S1 line k holds stream bytes 3 + 16 k on, and the block (stream bytes
  // 19 to 84) lies in S1 lines 1 to 5.
  const std::string before = Text(Stream(Block(0x11)), 16, "\r\n");
  const Located f = Locate(before);
  ASSERT_EQ(f.Result, BLOCK_FOUND);
  ASSERT_TRUE(f.At().Canonical);
  ASSERT_EQ(f.At().PieceCount, 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(f.At().Pieces[k].FileOffset, 18 + 44 * (k + 1)) << k;
    EXPECT_EQ(f.At().Pieces[k].DataOffset, 3 + 16 * (k + 1)) << k;
    EXPECT_EQ(f.At().Pieces[k].DataBytes, 16u) << k;
    EXPECT_EQ(f.At().Pieces[k].Type, '1') << k;
  }
  EXPECT_EQ(f.At().BlockOffset, 19u);

  // A new block: the first byte that differs is block byte 20 (0x25 becomes
  // 0x70), byte 4 of S1 line 2: 106 + 8 + 8 = 122. The last
  // is the low checksum digit of S1 line 5 (bytes 64 and 65 of the block add
  // 0x96 to the sum): 238 + 41 = 279.
  const std::string after = Text(Stream(Block(0x5C)), 16, "\r\n");
  int result = 0;
  ImageChange change = Plan(before, f, Block(0x5C), &result);
  EXPECT_EQ(result, BLOCK_FOUND);
  EXPECT_EQ(change.Offset, 122u);
  EXPECT_EQ(change.Removed, 158u);
  EXPECT_EQ(std::string(change.Bytes.begin(), change.Bytes.end()), after.substr(122, 158));
  EXPECT_EQ(Apply(before, change), after);
  EXPECT_EQ(Apply(before, change), Rewrite(before, Block(0x5C)));

  // One byte: block byte 52 (0x45 to 0x44) is byte 4 of S1 line 4 (at 194),
  // its low digit at 194 + 8 + 9 = 211; the record's sum 0x4EB becomes 0x4EA,
  // its checksum 14 becomes 15, the low digit at 194 + 41 = 235.
  Bytes edited = Block(0x11);
  edited[52] = 0x44;
  change = Plan(before, f, edited, &result);
  EXPECT_EQ(result, BLOCK_FOUND);
  EXPECT_EQ(change.Offset, 211u);
  EXPECT_EQ(change.Removed, 25u);
  std::string expected = before.substr(211, 25);
  expected[0] = '4';
  expected[24] = '5';
  EXPECT_EQ(std::string(change.Bytes.begin(), change.Bytes.end()), expected);
  EXPECT_EQ(Apply(before, change), Rewrite(before, edited));

  // The same block: nothing to change (an empty change at the end).
  change = Plan(before, f, Block(0x11), &result);
  EXPECT_EQ(result, BLOCK_FOUND);
  EXPECT_EQ(change.Offset, before.size());
  EXPECT_EQ(change.Removed, 0u);
  EXPECT_TRUE(change.Bytes.empty());
}

TEST(SRecord, PlanRefusesARewriteBeyondTheSaveRoom) {
  // A first line end of eight characters after every line of a text whose
  // lines end in one: 7 characters more per line, more than the save room
  // once the text has about 9,400 lines.
  Bytes data(10000 * 8, 0x20);
  const Bytes block = Block(0x11);
  std::copy(block.begin(), block.end(), data.begin() + 4000);
  std::string text = Text(data, 8, "\n");
  text.replace(text.find('\n'), 1, "\r\n\r\n\r\n\r\n");
  const Located f = Locate(text);
  ASSERT_EQ(f.Result, BLOCK_FOUND);
  ASSERT_GT(f.At().RewrittenLength, text.size() + SaveHeadroom);
  ImageChange change;
  Reason why = Reason::System;
  const Bytes bytes = ToBytes(text);
  EXPECT_EQ(
      PlanSRecordWrite(Block(0x22).data(), bytes.data(), bytes.size(), *f.Location, &change, &why),
      BLOCK_INVALID);
  EXPECT_STREQ(ReasonText(why), ReasonText(Reason::RewriteTooLarge));
}

// Stream bytes of filler (no '6', so no candidate) with blocks put in.
Bytes Filler(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(0x80 + i % 61);
  return data;
}
Bytes With(Bytes data, std::size_t at, const Bytes& block) {
  std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
  return data;
}
Bytes Cut(Bytes b, std::size_t length) {
  b.resize(length);
  return b;
}
Bytes WrongSize(std::uint8_t fill) {
  Bytes b = Block(fill);
  b[18] = 0x40;  // 64
  return b;
}

TEST(SRecord, BlocksAcrossWindowEdges) {
  // A block straddling the edge between two windows by 1 to 65 bytes, or
  // ending or beginning right at it: found and stored whole, with windows
  // of several sizes and with the default ones, through the in-place plan
  // (CR LF, upper case) and the full rewrite (LF, lower case).
  struct Windows {
    std::size_t Chunk;
    std::size_t Edge;  // a stream offset where one window ends
    std::size_t Stream;
  } windows[] = {
      {66, 2 * 66, 400},
      {100, 100, 400},
      {100, 200, 400},
      {257, 257, 700},
      {64, 128, 400},  // edges between records
      {95, 95, 400},   // a record ends one byte past the edge
      {SRecordSearchChunk, SRecordSearchChunk, SRecordSearchChunk + 300},
  };
  for (const Windows& w : windows) {
    for (std::size_t before = 0; before <= HalStructSize;
         ++before) {  // block bytes before the edge
      for (bool lower : {false, true}) {
        const std::size_t at = w.Edge - before;
        const char* end = lower ? "\n" : "\r\n";
        const std::string text = S3Text(With(Filler(w.Stream), at, Block(0x11)), lower, end);
        const std::string after = S3Text(With(Filler(w.Stream), at, Block(0x5C)), false, end);
        for (std::size_t chunk : {w.Chunk, std::size_t{0}}) {
          const Located f = Locate(text, chunk);
          ASSERT_EQ(f.Result, BLOCK_FOUND) << w.Chunk << " " << before << " " << lower;
          EXPECT_EQ(f.Record, Block(0x11)) << w.Chunk << " " << before;
          EXPECT_EQ(f.At().BlockOffset, at) << w.Chunk << " " << before;
          EXPECT_EQ(f.At().Canonical, !lower);
          // The records holding stream bytes [at, at + 66).
          const std::size_t first = at / 32, last = (at + HalStructSize - 1) / 32;
          ASSERT_EQ(f.At().PieceCount, last - first + 1) << w.Chunk << " " << before;
          for (std::size_t k = 0; k < f.At().PieceCount; ++k)
            EXPECT_EQ(f.At().Pieces[k].DataOffset, 32 * (first + k)) << w.Chunk << " " << before;
          int result = 0;
          const ImageChange change = Plan(text, f, Block(0x5C), &result);
          EXPECT_EQ(result, BLOCK_FOUND);
          EXPECT_EQ(Apply(text, change), after) << w.Chunk << " " << before << " " << lower;
        }
      }
    }
  }
}

TEST(SRecord, SearchResultsAddUpAcrossWindows) {
  // Windows of 100 stream bytes: window k judges blocks starting at
  // 100 k to 100 k + 99.
  struct Case {
    const char* Name;
    Bytes Data;
    int Result;
    const char* Message;
    std::size_t Block;  // its offset, on result 1
    // clang-format off
  } cases[] = {
      {"two valid blocks in different windows", With(With(Filler(600), 10, Block(0x11)), 450, Block(0x22)),
       BLOCK_INVALID, ReasonText(Reason::MultipleStructs), 0},
      {"two valid blocks, the second starting where the first window reaches",
       With(With(Filler(600), 20, Block(0x11)), 120, Block(0x22)), BLOCK_INVALID, ReasonText(Reason::MultipleStructs), 0},
      {"two valid blocks in one window", With(With(Filler(600), 200, Block(0x11)), 270, Block(0x22)), BLOCK_INVALID,
       ReasonText(Reason::MultipleStructs), 0},
      {"a wrong-size candidate, then a valid block two windows on",
       With(With(Filler(600), 30, WrongSize(0x11)), 290, Block(0x22)), BLOCK_FOUND, ReasonText(Reason::WrongStructSize), 290},
      {"a valid block, then a wrong-size candidate two windows on",
       With(With(Filler(600), 30, Block(0x11)), 290, WrongSize(0x22)), BLOCK_FOUND, ReasonText(Reason::NoConfigData), 30},
      {"a wrong-size candidate straddling a window edge", With(Filler(600), 170, WrongSize(0x11)), BLOCK_INVALID,
       ReasonText(Reason::WrongStructSize), 0},
      {"wrong-size candidates in two windows", With(With(Filler(600), 30, WrongSize(0x11)), 430, WrongSize(0x22)),
       BLOCK_INVALID, ReasonText(Reason::WrongStructSize), 0},
      {"an ID with too few bytes after it to hold a block", With(Filler(600), 600 - 65, Cut(Block(0x11), 65)),
       BLOCK_NONE, ReasonText(Reason::NoConfigData), 0},
      {"a valid block that ends the stream", With(Filler(600), 600 - 66, Block(0x11)), BLOCK_FOUND, ReasonText(Reason::NoConfigData), 534},
      // clang-format on
  };
  for (const Case& c : cases) {
    const std::string text = S3Text(c.Data);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{66}, std::size_t{100}, std::size_t{0}}) {
      const Located f = Locate(text, chunk);
      EXPECT_EQ(f.Result, c.Result) << c.Name << ", windows of " << chunk;
      EXPECT_STREQ(f.Message, c.Message) << c.Name << ", windows of " << chunk;
      if (c.Result == BLOCK_FOUND && f.Result == BLOCK_FOUND) {
        EXPECT_EQ(f.At().BlockOffset, c.Block) << c.Name;
        EXPECT_EQ(f.Record,
                  Bytes(c.Data.begin() + static_cast<std::ptrdiff_t>(c.Block),
                        c.Data.begin() + static_cast<std::ptrdiff_t>(c.Block + HalStructSize)))
            << c.Name;
      } else {
        EXPECT_EQ(f.Record, Bytes(HalStructSize, 0xEE)) << c.Name;
        EXPECT_EQ(f.Location, nullptr) << c.Name;
      }
    }
  }
}

TEST(SRecord, TextLineCharactersArePartOfTheBlock) {
  // "6281 HAL EXE" stands as a text line; the records go on with the ID's
  // zero bytes and the rest of the block. The text line is kept, the records
  // are rewritten.
  const Bytes block = Block(0x11);
  auto text = [&](const Bytes& b) {
    return Rec('0', 0, {}) + "\n" + Rec('1', 0, Bytes(16, 0xA5)) + "\n" + "6281 HAL EXE\n" +
           Rec('1', 16, Bytes(b.begin() + 12, b.begin() + 40)) + "\n" +
           Rec('1', 44, Bytes(b.begin() + 40, b.end())) + "\n" + Rec('9', 0, {}) + "\n";
  };
  const std::string before = text(block);
  const Located f = Locate(before);
  ASSERT_EQ(f.Result, BLOCK_FOUND);
  EXPECT_EQ(f.Record, block);
  EXPECT_FALSE(f.At().Canonical);
  ASSERT_EQ(f.At().PieceCount, 3u);
  EXPECT_EQ(f.At().Pieces[0].Type, '?');
  EXPECT_EQ(f.At().Pieces[0].FileOffset, before.find("6281"));
  EXPECT_EQ(f.At().Pieces[0].DataBytes, 12u);
  const std::string after = text(Block(0x5C));
  EXPECT_EQ(Rewrite(before, Block(0x5C)), after);
  EXPECT_EQ(Apply(before, Plan(before, f, Block(0x5C))), after);
}

TEST(SRecord, WhatIsNoSRecordTextDecidesBeforeDamage) {
  // The text check and the count of lines starting with 'S' cover the
  // whole file even when a malformed record comes first; then the first
  // malformed record decides, before the block search.
  const Bytes data = Stream(Block(0x11));
  const std::string good = Text(data, 16, "\n");
  const std::string bad =
      Rec('1', 0, {1, 2, 3}).replace(6, 1, "G") + "\n";  // a non-hexadecimal digit
  const std::string twoBlocks = Text(
      [&] {
        Bytes d = data;
        Bytes b = Block(0x22);
        d.insert(d.end(), b.begin(), b.end());
        return d;
      }(),
      16, "\n");
  struct Case {
    const char* Name;
    std::string Text;
    int Result;
    const char* Message;
    // clang-format off
  } cases[] = {
      {"a malformed first record, a byte 0x7F at the end", bad + good + "\x7F", BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a malformed first record, a byte 0x80 in a later text line", bad + good + "; \x80\n", BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a malformed first record, a control character in a later record", bad + good.substr(0, 30) + "\x02" + good.substr(31),
       BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a malformed first record, then one more line starting with S", bad + "xx\n" + Rec('9', 0, {}) + "\n",
       BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a malformed first record, then two more lines starting with S", bad + Rec('5', 0, {}) + "\n" + Rec('9', 0, {}) + "\n",
       BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"lines starting with S found only past a record cut off", "S1130000\nS\nS\n", BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"the same with one of them after a text character", "S1130000\nS\nxS\n", BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"a malformed first record before two blocks", bad + twoBlocks, BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"two blocks before a malformed last record", twoBlocks + bad, BLOCK_INVALID, ReasonText(Reason::SRecordCorrupted)},
      {"a count record that disagrees before a wrong checksum", Rec('5', 7, {}) + "\n" + good + "S1030000FF\n",
       BLOCK_INVALID, ReasonText(Reason::SRecordCount)},
      {"a byte 0x7F in a text line after the block", good + "; \x7F\n", BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      // clang-format on
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{7}, std::size_t{0}}) {
      const Located f = Locate(c.Text, chunk);
      EXPECT_EQ(f.Result, c.Result) << c.Name;
      EXPECT_STREQ(f.Message, c.Message) << c.Name;
      EXPECT_EQ(f.Record, Bytes(HalStructSize, 0xEE)) << c.Name;
    }
  }
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// The search of a text fed in pieces of `piece` bytes, each rest handed
// back first with the next piece, as a file layer does.
Located LocateInPieces(const std::string& text, std::size_t piece) {
  const Bytes bytes = ToBytes(text);
  Located f{99, nullptr, Bytes(HalStructSize, 0xEE), nullptr};
  std::unique_ptr<BlockScanner> scanner = NewSRecordScanner(bytes.size());
  Bytes pending;
  for (std::size_t at = 0; at < bytes.size() || at == 0;) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    pending.insert(pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    const bool last = at == bytes.size();
    const std::size_t read = scanner->Feed(pending.data(), pending.size(), last);
    EXPECT_TRUE(last ? read == pending.size() : pending.size() - read <= BlockScanner::MaxRest);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(read));
    if (last) break;
  }
  Reason why = Reason::NoConfigData;
  f.Result = scanner->Finish(f.Record.data(), &why, &f.Location);
  f.Message = ReasonText(why);
  return f;
}

TEST(SRecord, ATextReadInPiecesGivesTheWholeTextsResult) {
  const Bytes data = With(Filler(3000), 1500, Block(0x11));
  const std::string canonical = S3Text(data, false, "\n");
  const std::string longLine = "; " + std::string(2600, 'x') + "\r\n";
  const std::string blank(3000, '\n');
  const std::size_t end = canonical.rfind("S7");
  const Bytes b = Block(0x33);
  struct Case {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"canonical", canonical},
      {"CR LF", S3Text(data)},
      {"lower case", S3Text(data, true)},
      {"long text lines and runs of line ends",
       longLine + blank + canonical.substr(0, end) + longLine + blank + canonical.substr(end)},
      {"the block in a long text line",
       Rec('0', 0, {}) + "\n" + std::string(1800, 'y') + "6281 HAL EXE" + "\n" +
           Rec('1', 0, Bytes(b.begin() + 12, b.begin() + 40)) + "\n" +
           Rec('1', 28, Bytes(b.begin() + 40, b.end())) + "\n" + Rec('9', 0, {}) + "\n"},
      {"a bad checksum late",
       canonical.substr(0, end) + "S30500000000FF\n" + canonical.substr(end)},
      {"a bad checksum, then a byte 0x80 late", "S30500000000FF\n" + canonical + "\x80\n"},
      {"a byte 0x01 late", canonical + std::string(1500, 'z') + "\x01"},
      {"two lines starting with S only", "S30500000000FF\n" + std::string(5000, 'a') + "\nS\n"},
  };
  for (const Case& c : cases) {
    const Located whole = Locate(c.Text);
    for (std::size_t piece : {1, 3, 700, 1024, 1500, 4096}) {
      const Located f = LocateInPieces(c.Text, piece);
      const std::string name = std::string(c.Name) + ", pieces of " + std::to_string(piece);
      ASSERT_EQ(f.Result, whole.Result) << name;
      EXPECT_STREQ(f.Message, whole.Message) << name;
      EXPECT_EQ(f.Record, whole.Record) << name;
      if (f.Result != BLOCK_FOUND) continue;
      const SRecordLocation& a = f.At();
      const SRecordLocation& b = whole.At();
      EXPECT_EQ(a.BlockOffset, b.BlockOffset) << name;
      EXPECT_EQ(a.Canonical, b.Canonical) << name;
      EXPECT_EQ(a.RewrittenLength, b.RewrittenLength) << name;
      EXPECT_EQ(std::string(a.Terminator, a.TerminatorLength),
                std::string(b.Terminator, b.TerminatorLength))
          << name;
      EXPECT_EQ(a.TextSize, c.Text.size()) << name;
      EXPECT_EQ(a.HeldOffset, b.HeldOffset) << name;
      EXPECT_EQ(a.HeldLength, b.HeldLength) << name;
      // The records holding the block, wherever the pieces cut the text lines.
      std::vector<std::uint64_t> recordsA, recordsB;
      for (std::size_t k = 0; k < a.PieceCount; ++k)
        if (a.Pieces[k].Type != '?') recordsA.push_back(a.Pieces[k].FileOffset);
      for (std::size_t k = 0; k < b.PieceCount; ++k)
        if (b.Pieces[k].Type != '?') recordsB.push_back(b.Pieces[k].FileOffset);
      EXPECT_EQ(recordsA, recordsB) << name;
    }
  }
}

TEST(SRecord, ACanonicalTextIsStoredFromTheRecordsOfItsBlockAlone) {
  // The plan from the held part (the block's records) is the plan from the
  // whole text, at the same file offsets.
  const std::string text = S3Text(With(Filler(3000), 1499, Block(0x11)), false, "\n");
  const Located f = LocateInPieces(text, 1000);
  ASSERT_EQ(f.Result, BLOCK_FOUND);
  const SRecordLocation& at = f.At();
  ASSERT_TRUE(at.Canonical);
  // The block's 66 bytes from data offset 1499 on: the records of data
  // offsets 1472 to 1567, 79 characters each line ("S3", 2 + 8 + 64 + 2
  // digits and LF).
  EXPECT_EQ(at.HeldOffset, 1472 / 32 * 79u);
  EXPECT_EQ(at.HeldLength, 3 * 79u - 1);
  const Bytes bytes = ToBytes(text);
  const Bytes record = Block(0x5C);
  ImageChange fromWhole, fromHeld;
  Reason why = Reason::NoConfigData;
  ASSERT_EQ(PlanSRecordWrite(record.data(), bytes.data(), bytes.size(), at, &fromWhole, &why),
            BLOCK_FOUND);
  ASSERT_EQ(PlanSRecordWrite(record.data(), bytes.data() + at.HeldOffset,
                             static_cast<std::size_t>(at.HeldLength), at, &fromHeld, &why),
            BLOCK_FOUND);
  EXPECT_EQ(fromHeld.Offset + at.HeldOffset, fromWhole.Offset);
  EXPECT_EQ(fromHeld.Removed, fromWhole.Removed);
  EXPECT_EQ(fromHeld.Bytes, fromWhole.Bytes);
  EXPECT_EQ(Apply(text, fromWhole), S3Text(With(Filler(3000), 1499, record), false, "\n"));
}

}  // namespace
}  // namespace qvd
