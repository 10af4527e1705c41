#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "imagefiles/image_format.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

namespace qvd {
namespace {

using test::Block;
using test::Bytes;
using test::DataResource;
using test::GetBe32;
using test::MakePrc;
using test::PutBe32;
using test::Resource;

Bytes Repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns the bare codes without the closing 0x00, so a caller that wants to decode them must
// append it.
Bytes Encode(const Bytes& plain) {
  // A lone literal costs two bytes for one (09 becomes 80 09), hence twice the length; the extra
  // 16 keep the buffer from being empty when plain is.
  Bytes out(2 * plain.size() + 16);
  std::size_t written = 0;
  EXPECT_TRUE(EncodeDataSection(plain.data(), plain.size(), out.data(), out.size(), &written));
  out.resize(written);
  return out;
}

// Returns false and leaves *plain and *consumed as they were when the section is refused. The code
// may have other bytes after the closing 0x00; consumed tells where they start.
bool Decode(const Bytes& code, Bytes* plain, std::size_t* consumed = nullptr) {
  Bytes out(PrcBufferSize);
  std::size_t length = 0, used = 0;
  if (!DecodeDataSection(code.data(), code.size(), out.data(), &length, &used)) return false;
  out.resize(length);
  *plain = out;
  if (consumed) *consumed = used;
  return true;
}

// Each case is checked both ways: the encoder must give exactly these codes, and the decoder must
// turn them back into the plain bytes.
TEST(PrcSection, EncoderExamples) {
  // As the cases show, 80h + n-1 leads n literal bytes (up to 128), 40h + n-1 stands for n zeros
  // (up to 64), 20h + n-2 and a value for n equal bytes (up to 33), and 10h + n-1 for n bytes FF
  // (up to 16). Codes 01 to 04 stand for groups of eight bytes. So 65 zeros give 7F for 64 and a
  // literal 80 00 for the last, and 34 bytes 41h give 3F 41 for 33 and then 80 41. Two equal bytes
  // other than zero stay literal.
  struct Case {
    const char* Name;
    Bytes Plain;
    Bytes Code;
  } cases[] = {
      {"65 zero bytes", Repeat(65, 0x00), {0x7F, 0x80, 0x00}},
      {"34 bytes 0x41", Repeat(34, 0x41), {0x3F, 0x41, 0x80, 0x41}},
      {"two bytes 0x41", Repeat(2, 0x41), {0x81, 0x41, 0x41}},
      {"A9 F0 group with zero",
       {0xA9, 0xF0, 0x00, 0x00, 0x12, 0x34, 0x00, 0x56},
       {0x03, 0x12, 0x34, 0x56}},
      {"A9 F0 group",
       {0xA9, 0xF0, 0x00, 0x77, 0x12, 0x34, 0x00, 0x56},
       {0x04, 0x77, 0x12, 0x34, 0x56}},
      {"fill group FF FF", {0, 0, 0, 0, 0xFF, 0xFF, 0x12, 0x34}, {0x01, 0x12, 0x34}},
      {"fill group FF", {0, 0, 0, 0, 0xFF, 0x11, 0x22, 0x33}, {0x02, 0x11, 0x22, 0x33}},
      {"17 bytes FF", Repeat(17, 0xFF), {0x1F, 0x80, 0xFF}},
      {"two zero bytes are a run", Repeat(2, 0x00), {0x41}},
      {"literal, run, group",
       {0x05, 0x06, 0x07, 0x07, 0x07, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x03, 0x09},
       {0x81, 0x05, 0x06, 0x21, 0x07, 0x02, 0x01, 0x02, 0x03, 0x80, 0x09}},
      {"group only where it lies wholly inside",
       {0xA9, 0xF0, 0x00, 0x00, 0x12, 0x34, 0x00},
       {0x81, 0xA9, 0xF0, 0x41, 0x82, 0x12, 0x34, 0x00}},
      {"fill group before an A9 group",
       Cat({{0, 0, 0, 0, 0xFF, 0x11, 0x22, 0x33},
            {0xA9, 0xF0, 0x00, 0x00, 0x12, 0x34, 0x00, 0x56}}),
       {0x02, 0x11, 0x22, 0x33, 0x03, 0x12, 0x34, 0x56}},
      {"130 distinct bytes: pieces of 128 and 2",
       [] {
         // Seven is odd, so the 130 values all differ modulo 256 and no run can form. The value at
         // i = 73 is 0 (73 * 7 + 1 = 512), and a single zero stays inside the literal piece.
         Bytes b;
         for (int i = 0; i < 130; ++i) b.push_back(static_cast<std::uint8_t>(i * 7 + 1));
         return b;
       }(),
       [] {
         // FF is 80h + 127, a full piece of 128 bytes; the 81 further on leads the two bytes left
         // over.
         Bytes c{0xFF};
         for (int i = 0; i < 128; ++i) c.push_back(static_cast<std::uint8_t>(i * 7 + 1));
         c.push_back(0x81);
         c.push_back(static_cast<std::uint8_t>(128 * 7 + 1));
         c.push_back(static_cast<std::uint8_t>(129 * 7 + 1));
         return c;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.Plain), c.Code) << c.Name;
    Bytes decoded;
    Bytes code = c.Code;
    code.push_back(0x00);
    ASSERT_TRUE(Decode(code, &decoded)) << c.Name;
    EXPECT_EQ(decoded, c.Plain) << c.Name;
  }
}

TEST(PrcSection, DecoderRefusesBadSections) {
  // The cut-off cases end before their code has all its bytes: 85 wants six literals and finds
  // two, 04 wants four bytes and finds three, 25 wants the value to repeat.
  struct Case {
    const char* Name;
    Bytes Code;
  } cases[] = {
      {"invalid code 0x07", {0x81, 0x01, 0x02, 0x07, 0x00}},
      {"invalid code 0x05", {0x05, 0x00}},
      {"no closing 0x00", {0x81, 0x01, 0x02}},
      {"literal cut off", {0x85, 0x01, 0x02}},
      {"group cut off", {0x04, 0x01, 0x02, 0x03}},
      {"run value missing", {0x25}},
      {"more than 65,536 bytes",
       [] {
         // Each 7F gives 64 zeros, so 1025 of them make 65,600 bytes, one code more than the limit
         // allows.
         Bytes c(1025, 0x7F);
         c.push_back(0x00);
         return c;
       }()},
  };
  for (const Case& c : cases) {
    Bytes decoded;
    EXPECT_FALSE(Decode(c.Code, &decoded)) << c.Name;
  }
  // Exactly 65,536 bytes still fit; consumed counts the closing 0x00.
  Bytes full(1024, 0x7F);
  full.push_back(0x00);
  Bytes decoded;
  std::size_t consumed = 0;
  ASSERT_TRUE(Decode(full, &decoded, &consumed));
  EXPECT_EQ(decoded.size(), 65536u);
  EXPECT_EQ(consumed, 1025u);
}

TEST(PrcSection, EncodeThenDecodeGivesTheBytesBack) {
  // A fixed seed makes every run test the same data, so a failing round can be repeated.
  std::mt19937 rng(62811);
  // Mostly bytes that start or fill runs and groups; evenly spread random bytes would seldom form
  // either.
  const std::uint8_t alphabet[] = {0x00, 0xFF, 0xA9, 0xF0, 0x41, 0x12};
  for (int round = 0; round < 200; ++round) {
    Bytes plain(rng() % 3000);
    // Three bytes in four come from the alphabet, the rest may have any value. A length of 0 is
    // possible too and must also survive the round trip.
    for (auto& b : plain) b = rng() % 4 ? alphabet[rng() % 6] : static_cast<std::uint8_t>(rng());
    Bytes code = Encode(plain);
    code.push_back(0x00);
    Bytes decoded;
    ASSERT_TRUE(Decode(code, &decoded));
    ASSERT_EQ(decoded, plain) << "round " << round;
  }
}

// A PRC with the DATA resource at the given position among code resources.
struct Layout {
  const char* Name;
  // Counted from 0 and must be below Count, otherwise PrcWith makes a file without a DATA
  // resource.
  std::size_t DataIndex;
  std::size_t Count;
};

// DATA gets the leading offset 0x1234 and four tail bytes behind its three sections, so that a
// rewrite can be seen to adjust the one and carry the other.
Bytes PrcWith(const Layout& l, const Bytes (&sections)[3], const char* type = "appl") {
  std::vector<Resource> resources;
  for (std::size_t i = 0; i < l.Count; ++i) {
    if (i == l.DataIndex) {
      resources.push_back({"data", 0, DataResource(0x1234, sections, {'T', 'A', 'I', 'L'})});
    } else {
      Bytes code;
      // The content depends on i, so two code resources that changed places would not compare
      // equal.
      for (int k = 0; k < 20; ++k) code.push_back(static_cast<std::uint8_t>(0x40 + i * 3 + k));
      resources.push_back({"code", static_cast<std::uint16_t>(i), code});
    }
  }
  return MakePrc(resources, type);
}

// FindPrcBlock as a search in parts (NewPrcPartSearch): the file's first
// HeadMost bytes (all of a smaller file) as its head, in a copy that is gone
// before the part it then asks for is given; *asked: that part's offset and
// length (0, 0 where it asks for none).
int FindInParts(const Bytes& file, std::uint8_t* record, Reason* why,
                std::unique_ptr<BlockLocation>* location,
                std::pair<std::uint64_t, std::uint64_t>* asked = nullptr) {
  std::unique_ptr<PartSearch> search = NewPrcPartSearch(file.size());
  std::uint64_t offset = 0, length = 0;
  bool wants;
  {
    const Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                      file.size(), PartSearch::HeadMost)));
    wants = search->Head(head.data(), head.size(), &offset, &length);
  }
  if (asked) *asked = {offset, length};
  if (!wants) return search->Finish(nullptr, 0, record, why, location);
  EXPECT_LE(offset + length, file.size());
  const Bytes part(file.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.begin() + static_cast<std::ptrdiff_t>(offset + length));
  return search->Finish(part.data(), part.size(), record, why, location);
}

TEST(Prc, FindsBlockWhereverTheDataResourceLies) {
  const Bytes block = Block(0x21, true);
  const Bytes plain0 = Cat({Repeat(40, 0x00), block, Repeat(20, 0xFF)});
  const Bytes noBlock = {1, 2, 3, 4, 5};
  const Layout layouts[] = {{"first", 0, 3}, {"middle", 1, 3}, {"last", 2, 3}, {"alone", 0, 1}};
  for (const Layout& l : layouts) {
    for (int blockSection = 0; blockSection < 3; ++blockSection) {
      Bytes sections[3] = {noBlock, noBlock, {}};
      sections[blockSection] = plain0;
      for (const char* type : {"appl", "HACK"}) {
        const Bytes file = PrcWith(l, sections, type);
        Bytes record(HalStructSize, 0xEE);
        Reason why = Reason::System;
        EXPECT_EQ(FindPrcBlock(file.data(), file.size(), record.data(), &why, nullptr), BLOCK_FOUND)
            << l.Name << " section " << blockSection << " " << type;
        EXPECT_EQ(record, block) << l.Name << " section " << blockSection;
      }
    }
  }
}

TEST(Prc, RefusesFilesItCannotUse) {
  const Bytes block = Block(0x21);
  const Bytes good[3] = {Cat({Repeat(8, 0x00), block}), {}, {9, 9}};
  const Bytes file = PrcWith({"middle", 1, 3}, good);
  const std::size_t dataEntry = 78 + 10;
  const std::size_t dataOffset = GetBe32(file, dataEntry + 6);
  auto changed = [&](auto edit) {
    Bytes f = file;
    edit(f);
    return f;
  };
  const Bytes wrongSize = [&] {
    Bytes b = Block(0x21);
    b[18] = 0x43;
    return b;
  }();
  struct Case {
    const char* Name;
    Bytes File;
    int Result;
    const char* Message;
    // clang-format off
  } cases[] = {
      {"another database type", changed([](Bytes& f) { std::memcpy(&f[60], "DATA", 4); }), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"header cut short", Bytes(file.begin(), file.begin() + 77), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"no resources", changed([](Bytes& f) { f[76] = 0; f[77] = 0; }), BLOCK_INVALID, ReasonText(Reason::PrcNoData)},
      {"no resource of type data", changed([&](Bytes& f) { std::memcpy(&f[dataEntry], "DATA", 4); }), BLOCK_INVALID, ReasonText(Reason::PrcNoData)},
      {"an invalid code", changed([&](Bytes& f) { f[dataOffset + 8] = 0x07; }), BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"resource table beyond the file", changed([](Bytes& f) { f[76] = 0x10; }), BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"data offset beyond the file", changed([&](Bytes& f) { PutBe32(f, dataEntry + 6, 0x10000); }), BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"data offset inside the header", changed([&](Bytes& f) { PutBe32(f, dataEntry + 6, 20); }), BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"later offsets running backwards", changed([&](Bytes& f) { PutBe32(f, dataEntry + 16, static_cast<std::uint32_t>(dataOffset - 1)); }),
       BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"section running past the resource", changed([&](Bytes& f) { f.resize(dataOffset + 20); PutBe32(f, dataEntry + 16, static_cast<std::uint32_t>(f.size())); }),
       BLOCK_INVALID, ReasonText(Reason::PrcUndecodable)},
      {"no block in any section", PrcWith({"middle", 1, 3}, {{1, 2, 3}, {}, {4, 5}}), BLOCK_NONE, ReasonText(Reason::NoConfigData)},
      {"wrong size in section 0 ends the search", PrcWith({"first", 0, 2}, {wrongSize, block, {}}), BLOCK_INVALID, ReasonText(Reason::WrongStructSize)},
      {"two blocks in one section", PrcWith({"first", 0, 2}, {Cat({block, block}), {}, {}}), BLOCK_INVALID, ReasonText(Reason::MultipleStructs)},
      // clang-format on
  };
  for (const Case& c : cases) {
    Bytes record(HalStructSize, 0xEE);
    Reason why = Reason::System;
    EXPECT_EQ(FindPrcBlock(c.File.data(), c.File.size(), record.data(), &why, nullptr), c.Result)
        << c.Name;
    EXPECT_STREQ(ReasonText(why), c.Message) << c.Name;
    EXPECT_EQ(record, Bytes(HalStructSize, 0xEE)) << c.Name;
    // Searched from its table and its DATA resource alone, the same.
    Reason partWhy = Reason::System;
    EXPECT_EQ(FindInParts(c.File, record.data(), &partWhy, nullptr), c.Result) << c.Name;
    EXPECT_STREQ(ReasonText(partWhy), c.Message) << c.Name;
    EXPECT_EQ(record, Bytes(HalStructSize, 0xEE)) << c.Name;
    // The rewrite refuses the same way and leaves the buffer alone.
    Bytes buffer = c.File;
    buffer.resize(c.File.size() + SaveHeadroom, 0xEE);
    const Bytes before = buffer;
    std::size_t size = c.File.size();
    EXPECT_EQ(WritePrcBlock(Block(0x50).data(), buffer.data(), &size, buffer.size(), &why),
              c.Result)
        << c.Name;
    EXPECT_EQ(size, c.File.size()) << c.Name;
    EXPECT_TRUE(buffer == before) << c.Name;
  }
}

// Decoded section s of the DATA resource at entry index of file.
Bytes Section(const Bytes& file, std::size_t index, int s, std::uint32_t* target = nullptr) {
  // The 4 skips the resource's leading offset. Nothing in the file gives a section's length, so
  // the earlier sections must be decoded to reach section s; consumed includes the closing 0x00,
  // which puts `at` on the next target offset.
  std::size_t at = GetBe32(file, 78 + 10 * index + 6) + 4;
  Bytes plain;
  for (int k = 0; k <= s; ++k) {
    if (target) *target = GetBe32(file, at);
    at += 4;
    std::size_t consumed = 0;
    EXPECT_TRUE(Decode(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()), &plain,
                       &consumed));
    at += consumed;
  }
  return plain;
}

TEST(Prc, RewriteMovesWhatFollowsAndCorrectsOffsets) {
  const Bytes oldBlock = Block(0x21, true);
  const Bytes newBlock = Block(0x60, true);
  const Bytes sections[3] = {Cat({Repeat(100, 0x00), oldBlock, Repeat(50, 0x41)}), {}, {7, 8, 9}};
  const Layout layouts[] = {{"first", 0, 3}, {"middle", 1, 3}, {"last", 2, 3}};
  for (const Layout& l : layouts) {
    const Bytes file = PrcWith(l, sections);
    Bytes buffer = file;
    buffer.resize(file.size() + SaveHeadroom);
    std::size_t size = file.size();
    Reason why = Reason::System;
    ASSERT_EQ(WritePrcBlock(newBlock.data(), buffer.data(), &size, buffer.size(), &why),
              BLOCK_FOUND)
        << l.Name;
    buffer.resize(size);

    // The fixture's literal pieces encode longer than the encoder's runs.
    const std::size_t entry = 78 + 10 * l.DataIndex;
    const std::size_t oldOffset = GetBe32(file, entry + 6);
    const std::size_t oldEnd = l.DataIndex + 1 < l.Count ? GetBe32(file, entry + 16) : file.size();
    const std::size_t newEnd =
        l.DataIndex + 1 < l.Count ? GetBe32(buffer, entry + 16) : buffer.size();
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(size) - static_cast<std::ptrdiff_t>(file.size());
    EXPECT_LT(delta, 0) << l.Name;
    EXPECT_EQ(static_cast<std::ptrdiff_t>(newEnd - oldOffset),
              static_cast<std::ptrdiff_t>(oldEnd - oldOffset) + delta)
        << l.Name;
    // Leading offset moved by delta; header and earlier entries untouched.
    EXPECT_EQ(static_cast<std::int64_t>(GetBe32(buffer, oldOffset)), 0x1234 + delta) << l.Name;
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(entry + 10),
                           buffer.begin()))
        << l.Name;
    for (std::size_t k = l.DataIndex + 1; k < l.Count; ++k)
      EXPECT_EQ(static_cast<std::int64_t>(GetBe32(buffer, 78 + 10 * k + 6)),
                GetBe32(file, 78 + 10 * k + 6) + delta)
          << l.Name;
    // The resources before and behind are byte for byte as they were.
    EXPECT_TRUE(std::equal(file.begin() + 78 + 10 * 3,
                           file.begin() + static_cast<std::ptrdiff_t>(oldOffset),
                           buffer.begin() + 78 + 10 * 3))
        << l.Name;
    EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(oldEnd), file.end(),
                           buffer.begin() + static_cast<std::ptrdiff_t>(newEnd)))
        << l.Name;
    // Sections: the block replaced, the rest the same; target offsets and tail carried.
    std::uint32_t target = 0;
    EXPECT_EQ(Section(buffer, l.DataIndex, 0, &target),
              Cat({Repeat(100, 0x00), newBlock, Repeat(50, 0x41)}))
        << l.Name;
    EXPECT_EQ(target, 0x10u);
    EXPECT_EQ(Section(buffer, l.DataIndex, 1, &target), Bytes{}) << l.Name;
    EXPECT_EQ(target, 0x20u);
    EXPECT_EQ(Section(buffer, l.DataIndex, 2, &target), (Bytes{7, 8, 9})) << l.Name;
    EXPECT_EQ(target, 0x30u);
    EXPECT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(newEnd - 4),
                           buffer.begin() + static_cast<std::ptrdiff_t>(newEnd),
                           std::begin("TAIL")))
        << l.Name;
    // An empty section is written back as its target offset and 0x00.
    const Bytes empty = {0x00, 0x00, 0x00, 0x20, 0x00};
    EXPECT_NE(std::search(buffer.begin() + static_cast<std::ptrdiff_t>(oldOffset),
                          buffer.begin() + static_cast<std::ptrdiff_t>(newEnd), empty.begin(),
                          empty.end()),
              buffer.begin() + static_cast<std::ptrdiff_t>(newEnd))
        << l.Name;
  }
}

TEST(Prc, GrowingResourceMovesTheRestTowardsTheEnd) {
  // The block section stands in the encoder's own form, the old registers
  // all zero (one run); the new ones all differ (literals), so the resource
  // grows and the resource behind it moves towards the end.
  Bytes oldBlock = Block(0x00);
  std::fill(oldBlock.begin() + 20, oldBlock.end(), 0x00);
  Bytes newBlock = Block(0x00);
  for (int i = 20; i < 66; ++i) newBlock[i] = static_cast<std::uint8_t>(i * 37);
  const Bytes plain = Cat({Repeat(30, 0x00), oldBlock});
  Bytes resource(4);
  PutBe32(resource, 0, 0x500);
  resource.insert(resource.end(), {0, 0, 0, 0x10});
  const Bytes code = Encode(plain);
  resource.insert(resource.end(), code.begin(), code.end());
  resource.insert(resource.end(), {0x00, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0x30, 0x00});
  const Bytes file = MakePrc({{"data", 0, resource}, {"tAIB", 1, {1, 2, 3, 4, 5, 6}}});
  Bytes buffer = file;
  buffer.resize(file.size() + SaveHeadroom);
  std::size_t size = file.size();
  Reason why = Reason::System;
  ASSERT_EQ(WritePrcBlock(newBlock.data(), buffer.data(), &size, buffer.size(), &why), BLOCK_FOUND);
  const std::size_t delta = Encode(Cat({Repeat(30, 0x00), newBlock})).size() - code.size();
  ASSERT_GT(delta, 0u);
  EXPECT_EQ(size, file.size() + delta);
  EXPECT_EQ(GetBe32(buffer, 78 + 10 + 6), GetBe32(file, 78 + 10 + 6) + delta);
  EXPECT_EQ(GetBe32(buffer, GetBe32(buffer, 78 + 6)), 0x500 + delta);
  EXPECT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(size - 6),
                         buffer.begin() + static_cast<std::ptrdiff_t>(size),
                         Bytes{1, 2, 3, 4, 5, 6}.begin()));
  buffer.resize(size);
  EXPECT_EQ(Section(buffer, 0, 0), Cat({Repeat(30, 0x00), newBlock}));
}

TEST(Prc, RefusesRebuiltResourceOverItsBuffer) {
  // 65,400 bytes without runs decode fine, but encode as literal pieces,
  // 129 bytes for every 128: more than 65,536 bytes.
  Bytes plain(65400);
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<std::uint8_t>((i * 131) % 251 + 1);
  std::memcpy(plain.data() + 1000, Block(0x21).data(), HalStructSize);
  const Bytes sections[3] = {plain, {}, {}};
  Bytes file = MakePrc({{"data", 0, DataResource(0, sections, {})}});
  Bytes record(HalStructSize);
  Reason why = Reason::System;
  ASSERT_EQ(FindPrcBlock(file.data(), file.size(), record.data(), &why, nullptr), BLOCK_FOUND);
  Bytes buffer = file;
  buffer.resize(file.size() + SaveHeadroom, 0xEE);
  const Bytes before = buffer;
  std::size_t size = file.size();
  EXPECT_EQ(WritePrcBlock(Block(0x50).data(), buffer.data(), &size, buffer.size(), &why),
            BLOCK_INVALID);
  EXPECT_STREQ(ReasonText(why), ReasonText(Reason::PrcUndecodable));
  EXPECT_EQ(size, file.size());
  EXPECT_TRUE(buffer == before);
}

}  // namespace
}  // namespace qvd

namespace qvd {
namespace {

// A resource listed before DATA whose bytes lie behind it would keep an
// offset into moved bytes: such a layout is read, but a rewrite is refused
// and leaves the file as it was. Listed before and lying before is fine.
TEST(Prc, RewriteRefusesAResourceListedBeforeDataButLyingBehindIt) {
  const Bytes sections[3] = {Cat({Repeat(100, 0x00), Block(0x21, true), Repeat(50, 0x41)}), {}, {}};
  const Bytes data = DataResource(0x1234, sections, {'T', 'A', 'I', 'L'});
  // code, data, tFRM in table order and in the file; then code moved behind.
  const Bytes ordered =
      MakePrc({{"code", 1, Repeat(40, 0x4E)}, {"data", 0, data}, {"tFRM", 2, Repeat(9, 0x01)}});
  Bytes swapped = ordered;
  const std::size_t codeAt = GetBe32(ordered, 78 + 6), dataAt = GetBe32(ordered, 78 + 16),
                    frmAt = GetBe32(ordered, 78 + 26);
  // The file holds data, tFRM, code; the table still lists code first.
  Bytes body = Cat({Bytes(ordered.begin() + static_cast<std::ptrdiff_t>(dataAt),
                          ordered.begin() + static_cast<std::ptrdiff_t>(frmAt)),
                    Bytes(ordered.begin() + static_cast<std::ptrdiff_t>(frmAt), ordered.end()),
                    Bytes(ordered.begin() + static_cast<std::ptrdiff_t>(codeAt),
                          ordered.begin() + static_cast<std::ptrdiff_t>(dataAt))});
  swapped.resize(codeAt);
  swapped.insert(swapped.end(), body.begin(), body.end());
  PutBe32(swapped, 78 + 16, static_cast<std::uint32_t>(codeAt));
  PutBe32(swapped, 78 + 26, static_cast<std::uint32_t>(codeAt + (frmAt - dataAt)));
  PutBe32(swapped, 78 + 6, static_cast<std::uint32_t>(swapped.size() - 40));

  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  ASSERT_EQ(FindPrcBlock(swapped.data(), swapped.size(), record, &why, nullptr), BLOCK_FOUND);
  const Bytes newBlock = Block(0x60, true);
  for (const Bytes* file : std::initializer_list<const Bytes*>{&ordered, &swapped}) {
    Bytes buffer = *file;
    buffer.resize(file->size() + SaveHeadroom);
    std::size_t size = file->size();
    const int result = WritePrcBlock(newBlock.data(), buffer.data(), &size, buffer.size(), &why);
    if (file == &ordered) {
      EXPECT_EQ(result, BLOCK_FOUND);
      continue;
    }
    EXPECT_EQ(result, BLOCK_INVALID);
    EXPECT_STREQ(ReasonText(why), "The PRC file cannot be successfully decoded.");
    EXPECT_EQ(size, file->size());
    EXPECT_TRUE(std::equal(file->begin(), file->end(), buffer.begin()));
  }
}

TEST(Prc, APlanThatKeepsTheResourcesLengthChangesOnlyWithinIt) {
  // A DATA resource in the encoder's own form, between two code resources:
  // a record whose bytes encode to as many bytes is stored within the
  // resource, the table and the large resource behind it untouched.
  auto file = [](const Bytes& block) {
    Bytes data(4, 0);
    PutBe32(data, 0, 0x1234);
    const Bytes plain[3] = {{1, 2, 3, 4, 5}, Cat({Repeat(40, 0x00), block, Repeat(20, 0xFF)}), {}};
    for (int s = 0; s < 3; ++s) {
      const std::size_t at = data.size();
      data.resize(at + 4);
      PutBe32(data, at, 0x10u * static_cast<std::uint32_t>(s + 1));
      const Bytes code = s == 2 ? Bytes{} : Encode(plain[s]);
      data.insert(data.end(), code.begin(), code.end());
      data.push_back(0x00);
    }
    Bytes big(5000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    return MakePrc({{"code", 0, Repeat(30, 0x4E)}, {"data", 0, data}, {"code", 1, big}});
  };
  const Bytes before = file(Block(0x21, true));
  const Bytes after = file(Block(0x5C, true));
  ASSERT_EQ(before.size(), after.size());
  std::unique_ptr<BlockLocation> location;
  Reason why = Reason::System;
  ASSERT_EQ(FindPrcBlock(before.data(), before.size(), nullptr, &why, &location), BLOCK_FOUND);
  const auto& found = static_cast<const PrcImage&>(*location);
  ImageChange change;
  ASSERT_EQ(PlanPrcWrite(Block(0x5C, true).data(), before.data(), before.size(), *location, &change,
                         &why),
            BLOCK_FOUND);
  EXPECT_TRUE(change.KeepsLength());
  EXPECT_GE(change.Offset, found.ResourceOffset);
  EXPECT_LE(change.Offset + change.Removed, found.ResourceOffset + found.ResourceLength);
  Bytes applied = before;
  std::copy(change.Bytes.begin(), change.Bytes.end(),
            applied.begin() + static_cast<std::ptrdiff_t>(change.Offset));
  EXPECT_EQ(applied, after);
}

// A search in parts reads the header and the table, then only the DATA
// resource they name, and finds what the search of the whole file finds;
// the plan of a store from the resource alone is the whole file's plan,
// where the resource keeps its length.
TEST(Prc, ASearchInPartsFindsTheBlockFromTheTableAndTheDataResource) {
  const Bytes block = Block(0x21, true);
  // A DATA resource in the encoder's own form (a store keeps its length):
  // the block in section 1, a tail.
  Bytes data = {0, 0, 0, 7};
  const Bytes plain[3] = {{1, 2, 3}, Cat({Repeat(40, 0x00), block, Repeat(20, 0xFF)}), {}};
  for (int s = 0; s < 3; ++s) {
    data.insert(data.end(), {0, 0, 0, static_cast<std::uint8_t>(0x10 * (s + 1))});
    const Bytes code = plain[s].empty() ? Bytes{} : Encode(plain[s]);
    data.insert(data.end(), code.begin(), code.end());
    data.push_back(0x00);
  }
  data.push_back('T');
  const Bytes code = Repeat(30, 0x4E);
  const Bytes files[] = {
      MakePrc({{"data", 0, data}, {"code", 1, code}}),
      MakePrc({{"code", 0, code}, {"code", 1, code}, {"data", 0, data}}, "HACK"),
      // DATA behind a code resource of 1.5 MB: beyond the head the search reads first.
      MakePrc({{"code", 0, Repeat(1500000, 0x4E)}, {"data", 0, data}, {"code", 1, code}})};
  for (const Bytes& file : files) {
    Bytes whole(HalStructSize), parts(HalStructSize, 0xEE);
    Reason why = Reason::System;
    std::unique_ptr<BlockLocation> wholeAt, partsAt;
    ASSERT_EQ(FindPrcBlock(file.data(), file.size(), whole.data(), &why, &wholeAt), BLOCK_FOUND);
    std::pair<std::uint64_t, std::uint64_t> asked;
    ASSERT_EQ(FindInParts(file, parts.data(), &why, &partsAt, &asked), BLOCK_FOUND);
    EXPECT_EQ(parts, block);
    const auto& found = static_cast<const PrcImage&>(*wholeAt);
    EXPECT_EQ(asked.first, found.ResourceOffset);
    EXPECT_EQ(asked.second, found.ResourceLength);
    // What a store holds: the resource.
    std::uint64_t heldOffset = 0, heldLength = 0;
    partsAt->Held(file.size(), &heldOffset, &heldLength);
    EXPECT_EQ(heldOffset, found.ResourceOffset);
    EXPECT_EQ(heldLength, found.ResourceLength);
    // A store of the same length, planned from the resource alone.
    const Bytes resource(file.begin() + static_cast<std::ptrdiff_t>(heldOffset),
                         file.begin() + static_cast<std::ptrdiff_t>(heldOffset + heldLength));
    const Bytes other = Block(0x5C, true);
    ImageChange fromWhole, fromPart;
    ASSERT_EQ(PlanPrcWrite(other.data(), file.data(), file.size(), *wholeAt, &fromWhole, &why),
              BLOCK_FOUND);
    ASSERT_EQ(
        PlanPrcWrite(other.data(), resource.data(), resource.size(), *partsAt, &fromPart, &why),
        BLOCK_FOUND);
    ASSERT_TRUE(fromWhole.KeepsLength());
    EXPECT_EQ(fromPart.Offset + heldOffset, fromWhole.Offset);
    EXPECT_EQ(fromPart.Bytes, fromWhole.Bytes);
  }
  // A resource whose store changes its length (literal pieces shorter than
  // the encoder's) cannot be planned from the resource alone: the rest of
  // the file would move.
  const Bytes literal = test::LiteralSection(Cat({Repeat(8, 1), block}), 4);
  Bytes longer(4, 0);
  for (int s = 0; s < 3; ++s) {
    longer.insert(longer.end(), {0, 0, 0, static_cast<std::uint8_t>(0x10 * (s + 1))});
    if (s == 0) longer.insert(longer.end(), literal.begin(), literal.end());
    else longer.push_back(0x00);
  }
  const Bytes file = MakePrc({{"data", 0, longer}, {"code", 1, code}});
  std::unique_ptr<BlockLocation> at;
  Reason why = Reason::System;
  Bytes record(HalStructSize);
  std::pair<std::uint64_t, std::uint64_t> asked;
  ASSERT_EQ(FindInParts(file, record.data(), &why, &at, &asked), BLOCK_FOUND);
  const Bytes resource(file.begin() + static_cast<std::ptrdiff_t>(asked.first),
                       file.begin() + static_cast<std::ptrdiff_t>(asked.first + asked.second));
  ImageChange change;
  EXPECT_EQ(
      PlanPrcWrite(Block(0x5C, true).data(), resource.data(), resource.size(), *at, &change, &why),
      BLOCK_INVALID);
  EXPECT_EQ(why, Reason::OutOfMemory);
  // Given the whole file, the same location plans it on a copy.
  EXPECT_EQ(PlanPrcWrite(Block(0x5C, true).data(), file.data(), file.size(), *at, &change, &why),
            BLOCK_FOUND);
  EXPECT_FALSE(change.KeepsLength());
}

}  // namespace
}  // namespace qvd
