// The Intel HEX search and store against a plain reference kept here: the
// text checked and split into lines, the records parsed one by one into a
// data stream and a table of data records, the raw search over the whole
// stream, and the store as the block records re-encoded in their case. The
// search must agree with it in result, reason and record (with the text fed
// in pieces and the stream judged in windows of many sizes), the store must
// give the reference's text, and the planned change applied to the text
// must give the same.
//
// An input whose first byte is 1 to 7 is a recipe rather than a text: the
// rest says how to lay out a data stream (a block at a chosen offset) as
// records of chosen lengths, kinds, cases and line ends, so that most runs
// reach a block.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "plan_check.h"
#include "imagefiles/ihex_image.h"
#include "imagefiles/raw_image.h"
#include "../tests/imagefiles/ihex_record.h"

namespace qvd::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ihex_fuzz: %s\n", what);
    std::abort();
  }
}

// ---- The reference ----------------------------------------------------------

struct RefRecord {
  std::size_t FileOffset;
  std::size_t DataOffset;
  std::size_t DataBytes;
  bool Lower;  // its letters all lower case (or none, in a file whose first letters are)
};

struct RefImage {
  int Result = BLOCK_NONE;
  Reason Why = Reason::NoConfigData;
  Bytes Data;
  std::vector<RefRecord> Records;
  std::size_t BlockOffset = 0;
};

int Digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

RefImage RefParse(const Bytes& text) {
  RefImage image;
  for (std::uint8_t c : text)
    if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) return image;
  // The lines without their line ends (LF, or CR LF).
  struct Line {
    std::size_t At, Length;
  };
  std::vector<Line> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n') ++end;
    std::size_t length = end - at;
    if (length && text[at + length - 1] == '\r') --length;
    if (length) lines.push_back({at, length});
    if (end == text.size()) break;
    at = end + 1;
  }
  if (lines.empty()) return image;
  for (const Line& line : lines)
    if (text[line.At] != ':') return image;

  image.Result = BLOCK_INVALID;
  image.Why = Reason::IHexCorrupted;
  bool ended = false;
  int firstCase = 0;  // 1 upper, 2 lower
  std::vector<int> letters;
  for (const Line& line : lines) {
    if (ended) return image;
    const std::uint8_t* p = text.data() + line.At + 1;
    const std::size_t digits = line.Length - 1;
    if (digits % 2 || digits < 10) return image;
    Bytes fields;
    bool lower = false, upper = false;
    for (std::size_t k = 0; k < digits; k += 2) {
      const int h = Digit(p[k]), l = Digit(p[k + 1]);
      if (h < 0 || l < 0) return image;
      for (std::uint8_t c : {p[k], p[k + 1]}) {
        lower = lower || (c >= 'a' && c <= 'f');
        upper = upper || (c >= 'A' && c <= 'F');
      }
      fields.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
    const std::size_t count = fields[0];
    if (fields.size() != count + 5) return image;
    unsigned sum = 0;
    for (std::uint8_t b : fields) sum += b;
    if (sum & 0xFF) return image;
    const unsigned type = fields[3];
    static const int needed[] = {-1, 0, 2, 4, 2, 4};
    if (type > 5 || (type != 0 && needed[type] != static_cast<int>(count))) return image;
    if (!firstCase && (lower || upper)) firstCase = lower && !upper ? 2 : 1;
    if (type == 1) ended = true;
    if (type == 0 && count) {
      image.Records.push_back({line.At, image.Data.size(), count, false});
      letters.push_back(lower && !upper ? 2 : (lower || upper) ? 1 : 0);
      image.Data.insert(image.Data.end(), fields.begin() + 4, fields.end() - 1);
    }
  }
  if (!ended) return image;
  for (std::size_t k = 0; k < image.Records.size(); ++k)
    image.Records[k].Lower = letters[k] == 2 || (letters[k] == 0 && firstCase == 2);
  std::size_t offset = 0;
  image.Result = FindRawBlockOffset(image.Data.data(), image.Data.size(), &image.Why, &offset);
  image.BlockOffset = offset;
  return image;
}

// The text with the block records carrying stored in place of the block.
Bytes RefStore(const Bytes& text, const RefImage& image, const std::uint8_t* stored) {
  Bytes out = text;
  for (const RefRecord& r : image.Records) {
    if (r.DataOffset + r.DataBytes <= image.BlockOffset ||
        r.DataOffset >= image.BlockOffset + HalStructSize)
      continue;
    Bytes data(image.Data.begin() + r.DataOffset, image.Data.begin() + r.DataOffset + r.DataBytes);
    for (std::size_t k = 0; k < r.DataBytes; ++k) {
      const std::size_t at = r.DataOffset + k;
      if (at >= image.BlockOffset && at < image.BlockOffset + HalStructSize)
        data[k] = stored[at - image.BlockOffset];
    }
    unsigned sum = 0;
    for (std::size_t k = 1; k < 9; k += 2)
      sum += static_cast<unsigned>(Digit(text[r.FileOffset + k]) * 16 +
                                   Digit(text[r.FileOffset + k + 1]));
    for (std::uint8_t b : data) sum += b;
    data.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    char digits[3];
    for (std::size_t k = 0; k < data.size(); ++k) {
      std::snprintf(digits, sizeof digits, r.Lower ? "%02x" : "%02X", data[k]);
      out[r.FileOffset + 9 + 2 * k] = static_cast<std::uint8_t>(digits[0]);
      out[r.FileOffset + 10 + 2 * k] = static_cast<std::uint8_t>(digits[1]);
    }
  }
  return out;
}

// ---- Recipes ------------------------------------------------------------------

// Reads the recipe's bytes one at a time (0 once they run out).
struct Recipe {
  const std::uint8_t* Bytes;
  std::size_t Size;
  std::size_t At = 0;
  std::uint8_t Next() { return At < Size ? Bytes[At++] : 0; }
};

std::string Rec(unsigned type, unsigned address, const Bytes& data, bool lower = false) {
  return test::IHexRecord(type, address, data, lower);
}

Bytes FromRecipe(std::uint8_t kind, Recipe recipe) {
  // A stream of filler, a block (of either byte order) at a chosen offset,
  // sometimes a second block or a wrong-size one.
  Bytes data(static_cast<std::size_t>(recipe.Next()) * 4 + 70);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + kind);
  auto putBlock = [&](std::size_t at, bool big, std::uint8_t size) {
    if (at + HalStructSize > data.size()) return;
    std::memcpy(data.data() + at, "6281 HAL EXE\0\0\0\0", 16);
    data[at + 16] = big ? 0x12 : 0x34;
    data[at + 17] = big ? 0x34 : 0x12;
    data[at + 18] = big ? 0 : size;
    data[at + 19] = big ? size : 0;
  };
  putBlock(recipe.Next() % (data.size() - 65), kind & 1, 0x42);
  if (kind == 5) putBlock(recipe.Next() % (data.size() - 65), false, 0x42);
  if (kind == 6) putBlock(recipe.Next() % (data.size() - 65), false, 0x43);
  const std::string end = kind & 2 ? "\r\n" : "\n";
  const bool lower = kind & 4;
  std::string text;
  // Once the recipe runs out, data records of 241 bytes end the stream.
  for (std::size_t at = 0; at < data.size();) {
    const std::uint8_t step = recipe.At < recipe.Size ? recipe.Next() : 0xFE;
    switch (step >> 5) {
      case 0:
        text += Rec(4, 0, {0, step}, lower) + end;
        break;
      case 1:
        text += Rec(0, step, {}, lower) + end + (step & 1 ? end : "");
        break;
      case 2:
        text += Rec(2, 0, {step, 0}, lower) + end;
        break;
      default: {
        const std::size_t n = std::min<std::size_t>(data.size() - at, (step & 31) * 8 + 1);
        text += Rec(0, static_cast<unsigned>(at), Bytes(data.begin() + at, data.begin() + at + n),
                    lower ^ (step == 0xFF)) +
                end;
        at += n;
      }
    }
  }
  text += Rec(5, 0, {0, 0, 0, 1}, lower) + end + Rec(1, 0, {}, lower) + end;
  return Bytes(text.begin(), text.end());
}

void Run(const Bytes& text, std::size_t piece, std::size_t chunk) {
  const RefImage ref = RefParse(text);
  std::uint8_t record[HalStructSize];
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  const int result = FindIHexBlock(text.data(), text.size(), record, &why, &location);
  Check(result == ref.Result, "result differs from the reference");
  Check(why == ref.Why, "reason differs from the reference");
  // In pieces and windows: the same answer.
  std::uint8_t again[HalStructSize];
  Reason againWhy = Reason::System;
  Check(FindIHexBlockInPieces(text.data(), text.size(), again, &againWhy, nullptr, piece, chunk) ==
                result &&
            againWhy == why,
        "pieces or windows change the result");
  if (result != BLOCK_FOUND) return;
  Check(std::memcmp(record, ref.Data.data() + ref.BlockOffset, HalStructSize) == 0,
        "record differs");
  Check(std::memcmp(again, record, HalStructSize) == 0, "record differs in pieces");
  // The store of another record: the reference's text, the plan the same.
  std::uint8_t stored[HalStructSize];
  std::memcpy(stored, record, HalStructSize);
  for (std::size_t k = 20; k < HalStructSize; ++k) stored[k] ^= static_cast<std::uint8_t>(k * 7);
  Bytes buffer = text;
  std::size_t size = buffer.size();
  Check(WriteIHexBlock(stored, buffer.data(), &size, size, &why) == BLOCK_FOUND, "store refused");
  Check(size == text.size() && buffer == RefStore(text, ref, stored), "store differs");
  PlanAgreesWithWrite(text.data(), text.size(), FindIHexBlock, WriteIHexBlock, PlanIHexWrite);
  FindAndRewrite(text.data(), text.size(), FindIHexBlock, WriteIHexBlock);
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvd::fuzz;
  if (size > 0 && data[0] >= 1 && data[0] <= 7) {
    const Bytes text = FromRecipe(data[0], {data + 1, size - 1});
    const std::size_t piece = size > 1 ? data[1] % 97 + 1 : 1;
    Run(text, piece, size > 2 ? data[2] * 3 + 1 : 1);
  } else {
    Bytes text(data, data + size);
    Run(text, size % 61 + 1, size % 131 + 1);
  }
  return 0;
}
