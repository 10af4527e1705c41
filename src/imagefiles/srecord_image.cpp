#include "imagefiles/srecord_image.h"

#include <array>
#include <cstring>

#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

namespace qvd {

const char MsgSRecordCorrupted[] = "This S-Record file contains corrupted information.";
const char MsgSRecordCount[] = "The file contains an invalid record count.";
const char MsgRewriteTooLarge[] =
    "The rewritten file would be larger than the room reserved for saving it.";

namespace {

constexpr std::uint16_t NotHex = 0x100;

constexpr int DigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Lookup tables for decoding a digit pair: High[c1] | Low[c2] is the byte,
// or has NotHex set when either character is no hexadecimal digit.
constexpr std::array<std::uint16_t, 256> MakeDigitTable(int shift) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const int d = DigitValue(c);
    table[c] = d < 0 ? NotHex : static_cast<std::uint16_t>(d << shift);
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> HighDigit = MakeDigitTable(4);
constexpr std::array<std::uint16_t, 256> LowDigit = MakeDigitTable(0);

// "000102...FF": the two upper-case digits of every byte value.
constexpr std::array<char, 512> MakePairs() {
  std::array<char, 512> pairs{};
  const char digits[] = "0123456789ABCDEF";
  for (unsigned v = 0; v < 256; ++v) {
    pairs[2 * v] = digits[v >> 4];
    pairs[2 * v + 1] = digits[v & 15];
  }
  return pairs;
}
constexpr std::array<char, 512> HexPairs = MakePairs();

// Bytes allowed in S-record text: printable characters, TAB, CR, LF, NUL.
constexpr std::array<bool, 256> MakeTextBytes() {
  std::array<bool, 256> table{};
  for (unsigned c = 0x20; c <= 0x7E; ++c) table[c] = true;
  table['\t'] = table['\r'] = table['\n'] = table[0] = true;
  return table;
}
constexpr std::array<bool, 256> TextBytes = MakeTextBytes();

inline bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

// Address bytes of a record type, 0 for a character that starts no record.
inline int AddressBytes(std::uint8_t type) {
  switch (type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
  }
}
inline bool HasData(char type) { return type >= '0' && type <= '3'; }

bool LooksLikeSRecordText(const std::uint8_t* bytes, std::size_t size) {
  std::size_t lineStarts = 0;
  bool atLineStart = true;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = bytes[i];
    if (!TextBytes[c]) return false;
    lineStarts += (atLineStart && c == 'S');
    atLineStart = IsLineEnd(c);
  }
  return lineStarts >= 3;
}

// Keeps at least MinimumRoom bytes free behind the data, doubling the room.
void EnsureRoom(SRecordImage& image, std::size_t needed) {
  std::size_t room = image.Data.size();
  while (room - image.DataLength < needed) room *= 2;
  if (room != image.Data.size()) image.Data.resize(room);
}

// One record starting at bytes[at] ('S' and a record type). Returns the
// position after its checksum, or 0 with *message set when it is malformed
// or fails its checks.
std::size_t ParseRecord(const std::uint8_t* bytes, std::size_t size, std::size_t at,
                        SRecordImage& image, std::uint32_t& dataRecords, const char** message) {
  const char type = static_cast<char>(bytes[at + 1]);
  const std::size_t addressBytes = static_cast<std::size_t>(AddressBytes(bytes[at + 1]));
  std::size_t p = at + 2;
  if (size - p < 2) return *message = MsgSRecordCorrupted, 0;
  const unsigned count = HighDigit[bytes[p]] | LowDigit[bytes[p + 1]];
  p += 2;
  // The count covers address, data and checksum; records without data carry
  // exactly address and checksum.
  if (count & NotHex || count < addressBytes + 1) return *message = MsgSRecordCorrupted, 0;
  if (!HasData(type) && count != addressBytes + 1) return *message = MsgSRecordCorrupted, 0;
  if ((size - p) / 2 < count) return *message = MsgSRecordCorrupted, 0;  // cut off

  unsigned sum = count;
  unsigned bad = 0;
  std::uint32_t address = 0;
  for (std::size_t k = 0; k < addressBytes; ++k, p += 2) {
    const unsigned v = HighDigit[bytes[p]] | LowDigit[bytes[p + 1]];
    bad |= v;
    address = (address << 8) | (v & 0xFF);
    sum += v;
  }
  const std::size_t dataBytes = count - addressBytes - 1;
  std::uint8_t* out = image.Data.data() + image.DataLength;
  for (std::size_t k = 0; k < dataBytes; ++k, p += 2) {
    const unsigned v = HighDigit[bytes[p]] | LowDigit[bytes[p + 1]];
    bad |= v;
    out[k] = static_cast<std::uint8_t>(v);
    sum += v;
  }
  const unsigned checksum = HighDigit[bytes[p]] | LowDigit[bytes[p + 1]];
  p += 2;
  bad |= checksum;
  if (bad & NotHex) return *message = MsgSRecordCorrupted, 0;
  if (checksum != (~sum & 0xFFu)) return *message = MsgSRecordCorrupted, 0;
  if (type == '5' && address != dataRecords) return *message = MsgSRecordCount, 0;

  image.DataLength += dataBytes;
  if (type >= '1' && type <= '3') ++dataRecords;
  image.Lines.push_back(SRecordLine{type, address, count});
  return p;
}

// Parses the whole text into image. Returns 1, or -1 with *message set.
int Parse(const std::uint8_t* bytes, std::size_t size, SRecordImage& image, const char** message) {
  image.Data.resize(SRecordImage::InitialData);
  image.Lines.reserve(SRecordImage::InitialLines);
  std::uint32_t dataRecords = 0;
  bool terminatorSeen = false;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = bytes[i];
    if (IsLineEnd(c)) {
      if (terminatorSeen) {
        ++i;
        continue;
      }
      terminatorSeen = true;
      std::size_t run = 0;
      while (i + run < size && IsLineEnd(bytes[i + run])) ++run;
      // A run too long to keep (several blank lines after the first line)
      // yields just its first line end.
      std::size_t keep = run;
      if (run > SRecordImage::MaxTerminator) keep = (c == '\r' && bytes[i + 1] == '\n') ? 2 : 1;
      std::memcpy(image.Terminator, bytes + i, keep);
      image.TerminatorLength = keep;
      i += run;
      continue;
    }
    if (c == 'S' && i + 1 < size && AddressBytes(bytes[i + 1]) != 0) {
      i = ParseRecord(bytes, size, i, image, dataRecords, message);
      if (i == 0) return BLOCK_INVALID;
    } else {
      std::size_t end = i;
      while (end < size && !IsLineEnd(bytes[end])) ++end;
      const std::size_t length = end - i;
      EnsureRoom(image, length);
      std::memcpy(image.Data.data() + image.DataLength, bytes + i, length);
      image.DataLength += length;
      image.Lines.push_back(SRecordLine{'?', 0, length});
      i = end;
    }
    EnsureRoom(image, SRecordImage::MinimumRoom);
  }
  return BLOCK_FOUND;
}

inline char* PutByte(char* out, unsigned value) {
  std::memcpy(out, &HexPairs[2 * (value & 0xFF)], 2);
  return out + 2;
}

// Length of the text written for the image's lines.
std::size_t RewrittenLength(const SRecordImage& image) {
  std::size_t length = 0;
  for (const SRecordLine& line : image.Lines) {
    length += line.Type == '?' ? line.Count : 4 + 2 * line.Count;
    length += image.TerminatorLength;
  }
  return length;
}

void WriteLines(const SRecordImage& image, char* out) {
  const std::uint8_t* data = image.Data.data();
  for (const SRecordLine& line : image.Lines) {
    if (line.Type == '?') {
      std::memcpy(out, data, line.Count);
      out += line.Count;
      data += line.Count;
    } else {
      const unsigned addressBytes = static_cast<unsigned>(AddressBytes(static_cast<std::uint8_t>(line.Type)));
      *out++ = 'S';
      *out++ = line.Type;
      unsigned sum = static_cast<unsigned>(line.Count);
      out = PutByte(out, sum);
      for (unsigned k = addressBytes; k-- > 0;) {
        const unsigned v = (line.Address >> (8 * k)) & 0xFF;
        sum += v;
        out = PutByte(out, v);
      }
      if (HasData(line.Type)) {
        const std::size_t dataBytes = line.Count - addressBytes - 1;
        for (std::size_t k = 0; k < dataBytes; ++k) {
          sum += data[k];
          out = PutByte(out, data[k]);
        }
        data += dataBytes;
      }
      out = PutByte(out, ~sum);
    }
    std::memcpy(out, image.Terminator, image.TerminatorLength);
    out += image.TerminatorLength;
  }
}

}  // namespace

int FindSRecordBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                     const char** message, std::unique_ptr<BlockLocation>* location) {
  *message = MsgNoConfigData;
  if (!bytes || !LooksLikeSRecordText(bytes, size)) return BLOCK_NONE;
  auto image = std::make_unique<SRecordImage>();
  const int parsed = Parse(bytes, size, *image, message);
  if (parsed != BLOCK_FOUND) return parsed;
  const int result = FindRawBlockOffset(image->Data.data(), image->DataLength, message, &image->BlockOffset);
  if (result == BLOCK_FOUND) {
    if (record) std::memcpy(record, image->Data.data() + image->BlockOffset, HalStructSize);
    if (location) *location = std::move(image);
  }
  return result;
}

int WriteSRecordBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                      std::size_t capacity, const char** message) {
  std::unique_ptr<BlockLocation> location;
  const int result = FindSRecordBlock(bytes, *size, nullptr, message, &location);
  if (result != BLOCK_FOUND) return result;
  auto& image = static_cast<SRecordImage&>(*location);
  const std::size_t length = RewrittenLength(image);
  if (length > capacity) {
    *message = MsgRewriteTooLarge;
    return BLOCK_INVALID;
  }
  // Each block byte lands in the record it came from.
  std::memcpy(image.Data.data() + image.BlockOffset, record, HalStructSize);
  WriteLines(image, reinterpret_cast<char*>(bytes));
  *size = length;
  return BLOCK_FOUND;
}

}  // namespace qvd
