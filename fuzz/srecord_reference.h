// The plain reference of the S-record fuzz targets (srecord_fuzz.cpp: the
// search; srecord_store_fuzz.cpp: the stores): the text checked, counted
// and parsed in separate passes into one data stream and a table of lines,
// the raw search over the whole stream, and the full rewrite from the
// table; the recipes that lay out texts; and the helpers both targets use.
//
// An input whose first byte is 1 to 7 is a recipe rather than a text: the rest
// says how to lay out a data stream (with blocks and wrong-size candidates at
// chosen offsets) as records, line ends and text lines, so that most runs
// reach a block; each target bounds how long a text a recipe makes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "imagefiles/image_format.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/srecord_image.h"
#include "model/hal_struct.h"

namespace qvd::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "srecord fuzz: %s\n", what);
    std::abort();
  }
}

// ---- The reference ----------------------------------------------------------

struct RefLine {
  char Type;  // '?' for a text line
  std::size_t FileOffset;
  std::size_t DataOffset;
  std::size_t DataBytes;
  unsigned Count;
  std::uint32_t Address;
};

struct RefImage {
  int Result = BLOCK_NONE;
  Reason Why = Reason::NoConfigData;
  Bytes Data;
  std::vector<RefLine> Lines;
  std::string Terminator;
  std::size_t BlockOffset = 0;
};

int Digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsEnd(std::uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

int AddressLength(std::uint8_t type) {
  switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
      return 2;
    case '2':
    case '8':
      return 3;
    case '3':
    case '7':
      return 4;
    default:
      return 0;
  }
}

// The text parsed into an image kept from run to run (its memory reused),
// which holds until the next parse.
const RefImage& RefParse(const Bytes& text) {
  static RefImage image;
  image.Result = BLOCK_NONE;
  image.Why = Reason::NoConfigData;
  image.Data.clear();
  image.Lines.clear();
  image.Terminator.clear();
  image.BlockOffset = 0;
  const std::size_t size = text.size();
  for (std::uint8_t c : text) {
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\r' || c == '\n' || c == 0)) return image;
  }
  int sLines = 0;
  for (std::size_t i = 0; i < size; ++i)
    sLines += (text[i] == 'S' && (i == 0 || IsEnd(text[i - 1])));
  if (sLines < 3) return image;

  auto fail = [&](Reason why) -> const RefImage& {
    image.Result = BLOCK_INVALID;
    image.Why = why;
    return image;
  };
  std::uint32_t dataRecords = 0;
  bool terminatorSeen = false;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = text[i];
    if (IsEnd(c)) {
      if (terminatorSeen) {
        ++i;
        continue;
      }
      terminatorSeen = true;
      std::size_t run = 0;
      while (i + run < size && IsEnd(text[i + run])) ++run;
      std::size_t keep = run;
      if (run > 8) keep = (c == '\r' && text[i + 1] == '\n') ? 2 : 1;
      image.Terminator.assign(text.begin() + i, text.begin() + i + keep);
      i += run;
      continue;
    }
    if (c == 'S' && i + 1 < size && AddressLength(text[i + 1]) != 0) {
      const char type = static_cast<char>(text[i + 1]);
      const std::size_t addressBytes = AddressLength(text[i + 1]);
      // All fields as bytes, the count first.
      int fields[256];
      std::size_t p = i + 2;
      if (size - p < 2) return fail(Reason::SRecordCorrupted);
      const int hi = Digit(text[p]), lo = Digit(text[p + 1]);
      if (hi < 0 || lo < 0) return fail(Reason::SRecordCorrupted);
      const unsigned count = static_cast<unsigned>(hi * 16 + lo);
      p += 2;
      if (count < addressBytes + 1) return fail(Reason::SRecordCorrupted);
      if (!(type >= '0' && type <= '3') && count != addressBytes + 1)
        return fail(Reason::SRecordCorrupted);
      if ((size - p) / 2 < count) return fail(Reason::SRecordCorrupted);
      bool bad = false;
      unsigned sum = count;
      for (unsigned k = 0; k < count; ++k, p += 2) {
        const int h = Digit(text[p]), l = Digit(text[p + 1]);
        if (h < 0 || l < 0) bad = true;
        fields[k] = h * 16 + l;
        if (k + 1 < count) sum += static_cast<unsigned>(h * 16 + l);
      }
      if (bad) return fail(Reason::SRecordCorrupted);
      if (static_cast<unsigned>(fields[count - 1]) != (~sum & 0xFFu))
        return fail(Reason::SRecordCorrupted);
      std::uint32_t address = 0;
      for (std::size_t k = 0; k < addressBytes; ++k)
        address = (address << 8) | static_cast<std::uint32_t>(fields[k]);
      if (type == '5' && address != dataRecords) return fail(Reason::SRecordCount);
      if (type >= '1' && type <= '3') ++dataRecords;
      const std::size_t dataBytes = count - addressBytes - 1;
      image.Lines.push_back({type, i, image.Data.size(), dataBytes, count, address});
      for (std::size_t k = 0; k < dataBytes; ++k)
        image.Data.push_back(static_cast<std::uint8_t>(fields[addressBytes + k]));
      i = p;
    } else {
      std::size_t end = i;
      while (end < size && !IsEnd(text[end])) ++end;
      image.Lines.push_back({'?', i, image.Data.size(), end - i, 0, 0});
      image.Data.insert(image.Data.end(), text.begin() + i, text.begin() + end);
      i = end;
    }
  }
  image.Result =
      FindRawBlockOffset(image.Data.data(), image.Data.size(), &image.Why, &image.BlockOffset);
  return image;
}

void PutHex(std::uint8_t* out, unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  out[0] = static_cast<std::uint8_t>(digits[(v >> 4) & 15]);
  out[1] = static_cast<std::uint8_t>(digits[v & 15]);
}

// The length of a line in the full rewrite, its terminator included.
std::size_t RewrittenLineLength(const RefImage& image, const RefLine& line) {
  const std::size_t body =
      line.Type == '?'
          ? line.DataBytes
          : 4 + 2 * (AddressLength(static_cast<std::uint8_t>(line.Type)) + line.DataBytes + 1);
  return body + image.Terminator.size();
}

// A line of the full rewrite at out, from the stream with the block
// replaced by record.
void RewriteLine(const RefImage& image, const RefLine& line, const std::uint8_t* record,
                 std::uint8_t* out) {
  auto data = [&](std::size_t k) {
    const std::size_t at = line.DataOffset + k;
    return at >= image.BlockOffset && at < image.BlockOffset + HalStructSize
               ? record[at - image.BlockOffset]
               : image.Data[at];
  };
  if (line.Type == '?') {
    for (std::size_t k = 0; k < line.DataBytes; ++k) *out++ = data(k);
  } else {
    const int addressBytes = AddressLength(static_cast<std::uint8_t>(line.Type));
    *out++ = 'S';
    *out++ = static_cast<std::uint8_t>(line.Type);
    unsigned sum = line.Count;
    PutHex(out, line.Count);
    out += 2;
    for (int k = addressBytes - 1; k >= 0; --k, out += 2) {
      const unsigned v = (line.Address >> (8 * k)) & 0xFF;
      sum += v;
      PutHex(out, v);
    }
    for (std::size_t k = 0; k < line.DataBytes; ++k, out += 2) {
      sum += data(k);
      PutHex(out, data(k));
    }
    PutHex(out, ~sum & 0xFF);
    out += 2;
  }
  std::memcpy(out, image.Terminator.data(), image.Terminator.size());
}

bool HoldsBlockBytes(const RefImage& image, const RefLine& line) {
  return line.DataBytes != 0 && line.DataOffset + line.DataBytes > image.BlockOffset &&
         line.DataOffset < image.BlockOffset + HalStructSize;
}

// The whole text written anew from the table with the block replaced, into
// *out.
void RefRewrite(const RefImage& image, const std::uint8_t* record, Bytes* out) {
  std::size_t length = 0;
  for (const RefLine& line : image.Lines) length += RewrittenLineLength(image, line);
  out->resize(length);
  std::size_t at = 0;
  for (const RefLine& line : image.Lines) {
    RewriteLine(image, line, record, out->data() + at);
    at += RewrittenLineLength(image, line);
  }
}

// Where `after` differs from `before`: after their longest common start,
// the longest common end of what is left of the shorter one; Added bytes of
// after from Offset on take the place of Removed bytes of before.
struct RefChange {
  std::size_t Offset = 0, Removed = 0, Added = 0;
};
RefChange RefDifference(const Bytes& before, const Bytes& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
    ++end;
  return {start, before.size() - start - end, after.size() - start - end};
}

// A full rewrite (of RefRewrite) made anew for another record: only the
// lines that hold block bytes are written again.
void RefRewriteBlock(const RefImage& image, const std::uint8_t* record, Bytes* rewrite) {
  std::size_t at = 0;
  for (const RefLine& line : image.Lines) {
    if (HoldsBlockBytes(image, line)) RewriteLine(image, line, record, rewrite->data() + at);
    at += RewrittenLineLength(image, line);
  }
}

// ---- Recipes ------------------------------------------------------------------

// Reads the recipe bytes in order; zeros when they run out.
struct Recipe {
  const std::uint8_t* At;
  std::size_t Left;
  std::uint8_t Next() {
    if (!Left) return 0;
    --Left;
    return *At++;
  }
  std::size_t Number(std::size_t below) {
    return below ? (std::size_t{Next()} << 8 | Next()) % below : 0;
  }
};

// How long a text a recipe lays out: at most 66 + Stream data-stream
// bytes, in at most some Records + 66 records. Windows of up to 1,885 bytes
// (srecord_windows_fuzz.cpp) meet several times in 3,066 bytes; more lines
// than a search first keeps room for (256, srecord_fuzz.cpp) take 257
// records. Where that does not matter, shorter texts reach all the rest in a
// fraction of the time.
struct RecipeBounds {
  std::size_t Stream;
  std::size_t Records;
};
constexpr RecipeBounds WindowRecipes{3000, 100};
constexpr RecipeBounds LineRecipes{1000, 320};
constexpr RecipeBounds ShortRecipes{1000, 100};

Bytes Cook(const std::uint8_t* data, std::size_t size, const RecipeBounds& bounds) {
  Recipe r{data, size};
  const std::uint8_t style = r.Next();
  const std::size_t perRecord = 1 + r.Next() % 64;
  const std::size_t streamLength =
      66 + r.Number(std::min(bounds.Stream, bounds.Records * perRecord));
  static Bytes stream;
  stream.resize(streamLength);
  for (std::size_t k = 0; k < streamLength; ++k) stream[k] = r.Next();
  // Blocks, wrong-size candidates and lone IDs where the recipe says.
  const int marks = 1 + (r.Next() % 3);
  for (int m = 0; m < marks; ++m) {
    const std::uint8_t kind = r.Next();
    const std::size_t at = r.Number(streamLength);
    std::uint8_t block[HalStructSize];
    for (std::size_t k = 0; k < HalStructSize; ++k)
      block[k] = static_cast<std::uint8_t>(0x40 + k + kind);
    std::memcpy(block, HalIdString, HalIdLength);
    std::memset(block + HalIdLength, 0, 16 - HalIdLength);
    const bool big = kind & 1;
    block[16] = big ? 0x12 : 0x34;
    block[17] = big ? 0x34 : 0x12;
    const unsigned structSize = (kind & 6) == 6 ? 64 : 66;
    block[18] = static_cast<std::uint8_t>(big ? structSize >> 8 : structSize);
    block[19] = static_cast<std::uint8_t>(big ? structSize : structSize >> 8);
    const std::size_t n = std::min<std::size_t>(HalStructSize, streamLength - at);
    std::memcpy(stream.data() + at, block, n);
  }
  // ("" stands for a NUL: its terminating zero.)
  static const char ends[][11] = {"\r\n", "\n", "\r", "", "\n\n", "\r\n\r\n\r\n\r\n\r\n"};
  static const std::size_t endLengths[] = {2, 1, 1, 1, 2, 10};
  const int end = (style >> 1) % 6;
  const char type = "123"[(style >> 4) % 3];
  const bool lower = style & 0x80;
  const std::uint8_t quirks = r.Next();  // text lines, stray line ends, a missing last line end

  // (Made in memory kept from run to run.)
  static Bytes text;
  text.clear();
  auto put = [&](const std::string& s) { text.insert(text.end(), s.begin(), s.end()); };
  auto putEnd = [&] { text.insert(text.end(), ends[end], ends[end] + endLengths[end]); };
  auto record = [&](char t, std::uint32_t address, const std::uint8_t* bytes, std::size_t n) {
    const int addressBytes = AddressLength(static_cast<std::uint8_t>(t));
    std::uint8_t fields[1 + 4 + 64 + 1];
    std::size_t length = 0;
    fields[length++] = static_cast<std::uint8_t>(addressBytes + n + 1);
    for (int k = addressBytes - 1; k >= 0; --k)
      fields[length++] = static_cast<std::uint8_t>(address >> (8 * k));
    if (n) std::memcpy(fields + length, bytes, n);
    length += n;
    unsigned sum = 0;
    for (std::size_t k = 0; k < length; ++k) sum += fields[k];
    fields[length++] = static_cast<std::uint8_t>(~sum);
    text.push_back('S');
    text.push_back(static_cast<std::uint8_t>(t));
    for (std::uint8_t b : std::span(fields, length)) {
      const char* digits = lower && (r.Next() & 1) ? "0123456789abcdef" : "0123456789ABCDEF";
      text.push_back(static_cast<std::uint8_t>(digits[b >> 4]));
      text.push_back(static_cast<std::uint8_t>(digits[b & 15]));
    }
  };
  record('0', 0, reinterpret_cast<const std::uint8_t*>("fz"), 2);
  putEnd();
  std::uint32_t records = 0;
  for (std::size_t at = 0; at < streamLength;) {
    const std::uint8_t roll = (quirks & 1) ? r.Next() : 0xFF;
    if (roll < 8) {
      // A text line of printable stream bytes.
      std::size_t n = 0;
      while (at + n < streamLength && n < perRecord && stream[at + n] >= 0x20 &&
             stream[at + n] < 0x7F)
        ++n;
      if (n && stream[at] != 'S') {
        text.insert(text.end(), stream.begin() + at, stream.begin() + at + n);
        putEnd();
        at += n;
        continue;
      }
    }
    const std::size_t n = std::min(perRecord, streamLength - at);
    record(type, static_cast<std::uint32_t>(at), stream.data() + at, n);
    ++records;
    at += n;
    if (roll == 8) put(" ");
    if (roll == 9) continue;  // the next record on the same line
    if (roll == 10) text.push_back('\n');
    putEnd();
  }
  record('5', records & 0xFFFF, nullptr, 0);
  putEnd();
  record(static_cast<char>('0' + 10 - (type - '0')), 0, nullptr, 0);
  if (!(quirks & 2)) putEnd();
  // An exact-size copy, so that any read past the text is caught.
  return Bytes(text.begin(), text.end());
}

// ---- Helpers -------------------------------------------------------------------

// Memory for a buffer of exactly `size` bytes handed to the code under test,
// kept from run to run: the bytes past it are poisoned, so that the address
// checks catch a read or write past it as past a buffer of its own, without
// fresh pages in every run.
class ExactBuffer {
 public:
  ExactBuffer() = default;
  ExactBuffer(const ExactBuffer&) = delete;
  ExactBuffer& operator=(const ExactBuffer&) = delete;
  ~ExactBuffer() { ASAN_UNPOISON_MEMORY_REGION(Memory.get(), Room); }

  std::uint8_t* Take(std::size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(Memory.get(), Room);
    if (!Memory || size > Room) {
      Room = std::max<std::size_t>(size, 1);
      Memory.reset(new std::uint8_t[Room]);
    }
    ASAN_POISON_MEMORY_REGION(Memory.get() + size, Room - size);
    return Memory.get();
  }

 private:
  std::unique_ptr<std::uint8_t[]> Memory;
  std::size_t Room = 0;
};

const SRecordLocation& AsFound(const std::unique_ptr<BlockLocation>& location) {
  Check(location != nullptr, "no location on result 1");
  return static_cast<const SRecordLocation&>(*location);
}

void SameLocation(const SRecordLocation& a, const SRecordLocation& b) {
  Check(a.BlockOffset == b.BlockOffset && a.PieceCount == b.PieceCount &&
            a.Canonical == b.Canonical && a.TerminatorLength == b.TerminatorLength &&
            a.RewrittenLength == b.RewrittenLength &&
            std::memcmp(a.Terminator, b.Terminator, a.TerminatorLength) == 0,
        "the location depends on the window size");
  for (std::size_t k = 0; k < a.PieceCount; ++k) {
    Check(a.Pieces[k].FileOffset == b.Pieces[k].FileOffset &&
              a.Pieces[k].DataOffset == b.Pieces[k].DataOffset &&
              a.Pieces[k].DataBytes == b.Pieces[k].DataBytes &&
              a.Pieces[k].Type == b.Pieces[k].Type,
          "the pieces depend on the window size");
  }
}

// The search of a text fed in pieces of `piece` bytes, each rest handed
// back first with the next piece (the rest and the piece lie side by side
// in the text, as in a file layer's buffer). Once the scanner rules the
// text out, which a file layer takes for no block, the rest comes as one
// last piece and must give no block.
int ScanInPieces(const Bytes& text, std::size_t piece, std::uint8_t* record, Reason* why,
                 std::unique_ptr<BlockLocation>* location) {
  std::unique_ptr<BlockScanner> scanner = NewSRecordScanner(text.size());
  std::size_t at = 0, rest = 0;
  for (;;) {
    const bool out = scanner->RuledOut();
    const std::size_t n = out ? text.size() - at : std::min(piece, text.size() - at);
    at += n;
    const bool last = at == text.size();
    const std::size_t length = rest + n;
    const std::size_t read = scanner->Feed(text.data() + (at - length), length, last);
    Check(read <= length && (last ? read == length : length - read <= BlockScanner::MaxRest),
          "a scanner left more than its rest");
    rest = length - read;
    if (last) break;
  }
  const bool out = scanner->RuledOut();
  const int result = scanner->Finish(record, why, location);
  Check(!out || result == BLOCK_NONE, "a text ruled out has a result");
  return result;
}

// A text read as a file is, in pieces.
struct TextSource : PieceSource {
  const Bytes& Text;
  explicit TextSource(const Bytes& text) : Text(text) {}
  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override {
    *got = offset < Text.size() ? std::min<std::size_t>(length, Text.size() - offset) : 0;
    if (*got) std::memcpy(bytes, Text.data() + offset, *got);
    return true;
  }
};

// The rewrite made as it is read, in reads of `piece` bytes and more, into
// memory kept from run to run (which holds until the next call); nullptr
// when it is refused, else the rewrite, *length bytes.
const std::uint8_t* RewriteInPieces(const Bytes& text, const std::uint8_t* stored,
                                    const BlockLocation& location, std::size_t piece,
                                    std::size_t* length) {
  const TextSource source(text);
  Reason why = Reason::System;
  std::unique_ptr<ImageRewrite> rewrite =
      NewSRecordRewrite(stored, location, source, text.size(), &why);
  if (!rewrite) return nullptr;
  *length = static_cast<std::size_t>(rewrite->Length());
  static ExactBuffer memory;
  std::uint8_t* const out = memory.Take(*length);
  // Reads from `piece` bytes on, each twice as long as the one before.
  for (std::size_t at = 0; at < *length; piece *= 2) {
    std::size_t got = 0;
    const std::size_t n = std::min(piece, *length - at);
    Check(rewrite->ReadAt(at, out + at, n, &got) && got == n, "a rewrite read failed");
    at += n;
  }
  std::uint8_t past = 0;
  std::size_t got = 1;
  Check(rewrite->ReadAt(*length, &past, 1, &got) && got == 0, "a rewrite goes on");
  return out;
}

// The record a store writes: 0 the record found, 1 one that differs in
// every register byte, 2 one that differs in one byte (chosen by the salt).
void StoredVariant(const std::uint8_t* record, int variant, std::uint8_t salt,
                   std::uint8_t* stored) {
  std::memcpy(stored, record, HalStructSize);
  if (variant == 1) {
    for (std::size_t k = 20; k < HalStructSize; ++k)
      stored[k] = static_cast<std::uint8_t>(stored[k] + salt + k);
  } else if (variant == 2) {
    stored[20 + salt % 46] ^= static_cast<std::uint8_t>(1 + (salt >> 1));
  }
}

// The text of an input (a recipe cooked within bounds, or the input
// itself) and its salt, which chooses among the sizes and records the checks
// try.
Bytes TextOf(const std::uint8_t* data, std::size_t size, const RecipeBounds& bounds,
             std::uint8_t* salt) {
  if (size > 0 && data[0] >= 1 && data[0] <= 7) {
    *salt = static_cast<std::uint8_t>(size);
    return Cook(data + 1, size - 1, bounds);
  }
  *salt = size ? data[size - 1] : 0;
  return Bytes(data, data + size);
}

}  // namespace
}  // namespace qvd::fuzz
