#include "imagefiles/srecord_image.h"

#include <array>
#include <cstring>

#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvd {

const char MsgSRecordCorrupted[] = "This S-Record file contains corrupted information.";
const char MsgSRecordCount[] = "The file contains an invalid record count.";
const char MsgRewriteTooLarge[] =
    "The rewritten file would be larger than the room reserved for saving it.";
const char MsgOutOfMemory[] = "There is not enough memory to read this file.";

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

// Every byte printable, TAB, CR, LF or NUL.
bool AllTextBytes(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i above = _mm_set1_epi8(0x7F);
  const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  for (; size - i >= 16; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Signed compares: bytes 0x80 and above are negative and fail both.
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(c, below), _mm_cmplt_epi8(c, above));
    const __m128i control = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, tab), _mm_cmpeq_epi8(c, lf)),
                                         _mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(c, zero)));
    if (_mm_movemask_epi8(_mm_or_si128(printable, control)) != 0xFFFF) return false;
  }
#endif
  for (; i < size; ++i) {
    if (!TextBytes[bytes[i]]) return false;
  }
  return true;
}

bool LooksLikeSRecordText(const std::uint8_t* bytes, std::size_t size) {
  if (!AllTextBytes(bytes, size)) return false;
  std::size_t lineStarts = 0;
  bool atLineStart = true;
  for (std::size_t i = 0; i < size && lineStarts < 3; ++i) {
    const std::uint8_t c = bytes[i];
    lineStarts += (atLineStart && c == 'S');
    atLineStart = IsLineEnd(c);
  }
  return lineStarts >= 3;
}

// Keeps at least `needed` bytes free behind the data, doubling the room.
bool EnsureRoom(SRecordImage& image, std::size_t needed) {
  std::size_t room = image.Data.Room();
  if (room - image.DataLength >= needed) return true;
  while (room - image.DataLength < needed) {
    if (room > SIZE_MAX / 2) return false;
    room *= 2;
  }
  return image.Data.Resize(room);
}

bool AddLine(SRecordImage& image, const SRecordLine& line) {
  if (image.LineCount == image.Lines.Room() && !image.Lines.Resize(2 * image.Lines.Room())) return false;
  image.Lines.Data()[image.LineCount++] = line;
  return true;
}

// Decodes n digit pairs at text into out; returns the sum of the bytes, or
// a value with NotHex set when a character is no hexadecimal digit.
inline unsigned DecodePairs(const std::uint8_t* text, std::size_t n, std::uint8_t* out) {
  unsigned sum = 0;
  unsigned bad = 0;
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i beforeDigits = _mm_set1_epi8('0' - 1), afterDigits = _mm_set1_epi8('9' + 1);
  const __m128i beforeLetters = _mm_set1_epi8('a' - 1), afterLetters = _mm_set1_epi8('f' + 1);
  const __m128i lowerCase = _mm_set1_epi8(0x20);
  __m128i sums = zero;
  for (; n - k >= 8; k += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * k));
    const __m128i lower = _mm_or_si128(c, lowerCase);
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, beforeDigits), _mm_cmplt_epi8(c, afterDigits));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, beforeLetters), _mm_cmplt_epi8(lower, afterLetters));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return NotHex;
    const __m128i value = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(c, _mm_set1_epi8('0'))),
                                       _mm_and_si128(letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
    // Each 16-bit lane holds the high digit in its low byte: (w << 4 | w >> 8) & 0xFF.
    const __m128i pairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(value, 4), _mm_srli_epi16(value, 8)),
                                        _mm_set1_epi16(0xFF));
    const __m128i packed = _mm_packus_epi16(pairs, zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), packed);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(packed, zero));
  }
  sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums));
#endif
  for (; k < n; ++k) {
    const unsigned v = HighDigit[text[2 * k]] | LowDigit[text[2 * k + 1]];
    bad |= v;
    out[k] = static_cast<std::uint8_t>(v);
    sum += v;
  }
  return (bad & NotHex) ? NotHex : (sum & 0xFF);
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
  const unsigned dataSum = DecodePairs(bytes + p, dataBytes, image.Data.Data() + image.DataLength);
  p += 2 * dataBytes;
  bad |= dataSum;
  sum += dataSum;
  const unsigned checksum = HighDigit[bytes[p]] | LowDigit[bytes[p + 1]];
  p += 2;
  bad |= checksum;
  if (bad & NotHex) return *message = MsgSRecordCorrupted, 0;
  if (checksum != (~sum & 0xFFu)) return *message = MsgSRecordCorrupted, 0;
  if (type == '5' && address != dataRecords) return *message = MsgSRecordCount, 0;

  image.DataLength += dataBytes;
  if (type >= '1' && type <= '3') ++dataRecords;
  if (!AddLine(image, SRecordLine{address, count, type})) return *message = MsgOutOfMemory, 0;
  return p;
}

// Parses the whole text into image. Returns 1, or -1 with *message set.
int Parse(const std::uint8_t* bytes, std::size_t size, SRecordImage& image, const char** message) {
  if (!image.Data.Resize(SRecordImage::InitialData) || !image.Lines.Resize(SRecordImage::InitialLines)) {
    *message = MsgOutOfMemory;
    return BLOCK_INVALID;
  }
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
      // (a text line of 4 GiB or more is more than this reader keeps)
      if (length > UINT32_MAX || !EnsureRoom(image, length) ||
          !AddLine(image, SRecordLine{0, static_cast<std::uint32_t>(length), '?'})) {
        *message = MsgOutOfMemory;
        return BLOCK_INVALID;
      }
      std::memcpy(image.Data.Data() + image.DataLength, bytes + i, length);
      image.DataLength += length;
      i = end;
    }
    if (!EnsureRoom(image, SRecordImage::MinimumRoom)) {
      *message = MsgOutOfMemory;
      return BLOCK_INVALID;
    }
  }
  return BLOCK_FOUND;
}

inline char* PutByte(char* out, unsigned value) {
  std::memcpy(out, &HexPairs[2 * (value & 0xFF)], 2);
  return out + 2;
}

// Writes n bytes as upper-case digit pairs; returns the sum of the bytes.
inline unsigned EncodePairs(const std::uint8_t* data, std::size_t n, char* out) {
  unsigned sum = 0;
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  __m128i sums = zero;
  auto digits = [&](__m128i v) {
    // '0' + v, and 7 more for the letters A to F.
    return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')), _mm_and_si128(_mm_cmpgt_epi8(v, nine), _mm_set1_epi8(7)));
  };
  for (; n - k >= 16; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
    const __m128i low = _mm_and_si128(b, nibble);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 16), digits(_mm_unpackhi_epi8(high, low)));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(b, zero));
  }
  sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums)) + static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; k < n; ++k) {
    sum += data[k];
    PutByte(out + 2 * k, data[k]);
  }
  return sum;
}

struct LineRange {
  const SRecordLine* First;
  const SRecordLine* Last;
  const SRecordLine* begin() const { return First; }
  const SRecordLine* end() const { return Last; }
};
LineRange Lines(const SRecordImage& image) { return {image.Lines.Data(), image.Lines.Data() + image.LineCount}; }

// Length of the text written for the image's lines.
std::size_t RewrittenLength(const SRecordImage& image) {
  std::size_t length = 0;
  for (const SRecordLine& line : Lines(image)) {
    length += line.Type == '?' ? line.Count : 4 + 2 * line.Count;
    length += image.TerminatorLength;
  }
  return length;
}

void WriteLines(const SRecordImage& image, char* out) {
  const std::uint8_t* data = image.Data.Data();
  for (const SRecordLine& line : Lines(image)) {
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
        sum += EncodePairs(data, dataBytes, out);
        out += 2 * dataBytes;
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
  const int result = FindRawBlockOffset(image->Data.Data(), image->DataLength, message, &image->BlockOffset);
  if (result == BLOCK_FOUND) {
    if (record) std::memcpy(record, image->Data.Data() + image->BlockOffset, HalStructSize);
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
  std::memcpy(image.Data.Data() + image.BlockOffset, record, HalStructSize);
  WriteLines(image, reinterpret_cast<char*>(bytes));
  *size = length;
  return BLOCK_FOUND;
}

int PlanSRecordWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                     const BlockLocation& /*location*/, ImageChange* change, const char** message) {
  return PlanByRewriting(WriteSRecordBlock, record, bytes, size, change, message);
}

bool IsSRecordText(const std::uint8_t* bytes, std::size_t size) { return AllTextBytes(bytes, size); }

}  // namespace qvd
