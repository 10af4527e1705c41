#include "imagefiles/srecord_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "imagefiles/grow_buffer.h"
#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvd {

namespace {

// Flags beside the value of a decoded digit pair (bits 0..7).
constexpr unsigned NotHex = 0x100;     // a character is no hexadecimal digit
constexpr unsigned LowerCase = 0x200;  // a digit is a lower-case letter

constexpr int DigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Lookup tables for decoding a digit pair: High[c1] | Low[c2] is the byte
// with the flags of both characters. The flags lie above bit 7, so sums of
// decoded pairs keep their low byte.
constexpr std::array<std::uint16_t, 256> MakeDigitTable(int shift) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const int d = DigitValue(c);
    if (d < 0) table[c] = NotHex;
    else table[c] = static_cast<std::uint16_t>((d << shift) | (c >= 'a' ? LowerCase : 0));
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> HighDigit = MakeDigitTable(4);
constexpr std::array<std::uint16_t, 256> LowDigit = MakeDigitTable(0);

inline unsigned Pair(const std::uint8_t* text) { return HighDigit[text[0]] | LowDigit[text[1]]; }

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
constexpr std::array<std::uint8_t, 256> MakeAddressBytes() {
  std::array<std::uint8_t, 256> table{};
  table['0'] = table['1'] = table['5'] = table['9'] = 2;
  table['2'] = table['8'] = 3;
  table['3'] = table['7'] = 4;
  return table;
}
constexpr std::array<std::uint8_t, 256> AddressBytes = MakeAddressBytes();

inline bool HasData(unsigned type) { return type >= '0' && type <= '3'; }

// Data bytes a record can carry: a count of 255 less two address bytes and
// the checksum.
constexpr std::size_t MaxRecordData = 252;
// A record line as the rewrite writes it, with the longest terminator.
constexpr std::size_t MaxLine = 4 + 2 * 255 + SRecordLocation::MaxTerminator;
// Address bytes of a record at most.
constexpr std::size_t MaxAddress = 4;
// A block reaches this far past its first byte.
constexpr std::size_t Overlap = HalStructSize - 1;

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
    const __m128i control =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, tab), _mm_cmpeq_epi8(c, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(c, zero)));
    if (_mm_movemask_epi8(_mm_or_si128(printable, control)) != 0xFFFF) return false;
  }
#endif
  for (; i < size; ++i) {
    if (!TextBytes[bytes[i]]) return false;
  }
  return true;
}

// Lines starting with 'S' from bytes[at] on, counted up to `enough`;
// atLineStart tells whether bytes[at] starts a line.
unsigned CountSLines(const std::uint8_t* bytes, std::size_t at, std::size_t size, bool atLineStart,
                     unsigned enough) {
  unsigned lines = 0;
  for (std::size_t i = at; i < size && lines < enough; ++i) {
    const std::uint8_t c = bytes[i];
    lines += (atLineStart && c == 'S');
    atLineStart = IsLineEnd(c);
  }
  return lines;
}

// The first position from `at` on that holds no character of a text line
// (printable or TAB): a line end, a byte that is no text at all, or size.
std::size_t TextLineEnd(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  std::size_t i = at;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i above = _mm_set1_epi8(0x7F);
  const __m128i tab = _mm_set1_epi8('\t');
  for (; size - i >= 16; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i inLine = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(c, below), _mm_cmplt_epi8(c, above)), _mm_cmpeq_epi8(c, tab));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(inLine));
    if (mask != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~mask));
  }
#endif
  for (; i < size; ++i) {
    const std::uint8_t c = bytes[i];
    if (!TextBytes[c] || IsLineEnd(c)) return i;
  }
  return size;
}

#if defined(__SSE2__)
// Of 16 characters: the letters A to F and a to f (all bits set in a lane),
// the characters that are no hexadecimal digit, and the value of each digit
// (its low nibble, and 9 more for a letter: 'A' and 'a' are 0x41 and 0x61).
struct HexDigits16 {
  __m128i Letter, NotHex, Value;
};
inline HexDigits16 ClassifyDigits(__m128i c) {
  const __m128i folded = _mm_or_si128(c, _mm_set1_epi8(0x20));
  // Signed compares: bytes 0x80 and above are negative and fail both.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(folded, _mm_set1_epi8('f' + 1)));
  const __m128i value =
      _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
  return {letter, _mm_cmpeq_epi8(_mm_or_si128(digit, letter), _mm_setzero_si128()), value};
}
#endif

// Decodes n digit pairs at text into out and returns the sum of the bytes
// (its low byte counts); flags collects NotHex and LowerCase. With SSE2, runs
// of 8 pairs or more go 16 and 8 pairs at a time, a rest of fewer than 8 as
// the last 8 pairs again (the pairs decoded twice count once); shorter runs
// go pair by pair. (Kept out of line: inlined into the search's loop it
// runs slower.)
[[gnu::noinline]] unsigned DecodePairs(const std::uint8_t* text, std::size_t n, std::uint8_t* out,
                                       unsigned& flags) {
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i bad = zero, lower = zero, sums = zero;
    // Each 16-bit lane of the digit values holds a pair, the high digit in
    // its low byte: (w << 4 | w >> 8) & 0xFF is the byte.
    auto pairs = [&](const std::uint8_t* at) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const HexDigits16 digits = ClassifyDigits(c);
      bad = _mm_or_si128(bad, digits.NotHex);
      lower = _mm_or_si128(lower, _mm_and_si128(digits.Letter, c));
      const __m128i value = digits.Value;
      return _mm_and_si128(_mm_or_si128(_mm_slli_epi16(value, 4), _mm_srli_epi16(value, 8)),
                           lowByte);
    };
    std::size_t k = 0;
    for (; n - k >= 16; k += 16) {
      const __m128i bytes16 = _mm_packus_epi16(pairs(text + 2 * k), pairs(text + 2 * k + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes16);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes16, zero));
    }
    if (n - k >= 8) {
      const __m128i bytes8 = _mm_packus_epi16(pairs(text + 2 * k), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), bytes8);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes8, zero));
      k += 8;
    }
    if (k < n) {
      // The last 8 pairs; of their bytes, the first 8 - (n - k) are counted already.
      const __m128i bytes8 = _mm_packus_epi16(pairs(text + 2 * (n - 8)), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), bytes8);
      const int counted = static_cast<int>(8 - (n - k));
      const __m128i fresh =
          _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0),
                         _mm_set1_epi8(static_cast<char>(counted - 1)));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(bytes8, fresh), zero));
    }
    if (_mm_movemask_epi8(bad)) flags |= NotHex;
    // Letters keep bit 5 only in lower case.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(lower, caseBit), caseBit)))
      flags |= LowerCase;
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
           static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  unsigned sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned v = Pair(text + 2 * k);
    flags |= v;
    out[k] = static_cast<std::uint8_t>(v);
    sum += v;
  }
  return sum;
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
    return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')),
                        _mm_and_si128(_mm_cmpgt_epi8(v, nine), _mm_set1_epi8(7)));
  };
  for (; n - k >= 16; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
    const __m128i low = _mm_and_si128(b, nibble);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 16),
                     digits(_mm_unpackhi_epi8(high, low)));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(b, zero));
  }
  sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
        static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; k < n; ++k) {
    sum += data[k];
    PutByte(out + 2 * k, data[k]);
  }
  return sum;
}

// Copies n digit pairs from text to out in upper case and returns the sum
// of the bytes they stand for (its low byte counts); flags collects NotHex.
// With SSE2, runs of 8 pairs or more go 8 pairs at a time, a rest of fewer
// than 8 as the last 8 pairs again (the pairs copied twice count once).
inline unsigned UpperPairs(const std::uint8_t* text, std::size_t n, char* out, unsigned& flags) {
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i caseBit = _mm_set1_epi8(0x20);
    // The first digit of each pair (the high one) in the low byte of each
    // 16-bit lane.
    const __m128i highDigits = _mm_set1_epi16(0x00FF);
    __m128i bad = zero, highs = zero, lows = zero;
    // 8 pairs at `at` into `to`; of their digit values, those in `counted`
    // lanes go into the sums.
    auto pairs = [&](const std::uint8_t* at, char* to, __m128i counted) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const HexDigits16 digits = ClassifyDigits(c);
      bad = _mm_or_si128(bad, digits.NotHex);
      // Letters lose bit 5 (upper case); digits keep it.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                       _mm_andnot_si128(_mm_and_si128(digits.Letter, caseBit), c));
      const __m128i value = _mm_and_si128(digits.Value, counted);
      highs = _mm_add_epi64(highs, _mm_sad_epu8(_mm_and_si128(value, highDigits), zero));
      lows = _mm_add_epi64(lows, _mm_sad_epu8(_mm_andnot_si128(highDigits, value), zero));
    };
    const __m128i all = _mm_cmpeq_epi8(zero, zero);
    std::size_t k = 0;
    for (; n - k >= 8; k += 8) pairs(text + 2 * k, out + 2 * k, all);
    if (k < n) {
      // The last 8 pairs; of their digits, the first 2 * (8 - (n - k)) are counted already.
      const int counted = static_cast<int>(2 * (8 - (n - k)));
      pairs(text + 2 * (n - 8), out + 2 * (n - 8),
            _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm_set1_epi8(static_cast<char>(counted - 1))));
    }
    if (_mm_movemask_epi8(bad)) flags |= NotHex;
    auto total = [](__m128i sums) {
      return static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
             static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    return 16 * total(highs) + total(lows);
  }
#endif
  unsigned sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned v = Pair(text + 2 * k);
    flags |= v;
    sum += v;
    PutByte(out + 2 * k, v);
  }
  return sum;
}

// Puts the block bytes that fall into data[0, n) (data-stream offsets from
// `at` on) in place, from record (the block at data-stream offset block).
void PutBlockBytes(std::uint8_t* data, std::size_t n, std::uint64_t at, const std::uint8_t* record,
                   std::uint64_t block) {
  const std::uint64_t from = std::max(at, block);
  const std::uint64_t to = std::min<std::uint64_t>(at + n, block + HalStructSize);
  if (from < to)
    std::memcpy(data + (from - at), record + (from - block), static_cast<std::size_t>(to - from));
}

// The block search over the data stream as the parse produces it: the raw
// search in windows of the stream, window k holding stream bytes
// [k * chunk, (k + 1) * chunk + 65), so that every offset where a block fits
// is judged once and the result is that of one search over the whole
// stream. The lines that reach into the current window are kept, so that
// those holding a found block can be handed over.
class StreamSearch {
 public:
  explicit StreamSearch(std::size_t chunk)
      : Chunk(std::clamp<std::size_t>(chunk, 1, SRecordSearchChunk)) {}

  bool Start() {
    // (Only the bytes before the stream, which a record borrows before any
    // data come, are read before they are written.)
    Storage.reset(new (std::nothrow)
                      std::uint8_t[MaxAddress + Chunk + Overlap + MaxRecordData + 1]);
    if (!Storage) return false;
    std::memset(Storage.get(), 0, MaxAddress);
    Data = Storage.get() + MaxAddress;
    return Lines.Reserve(256);
  }

  std::uint64_t StreamOffset() const { return Base + Filled; }
  // Room for MaxRecordData + 1 bytes at least, and MaxAddress bytes before
  // it that may be borrowed.
  std::uint8_t* Room() { return Data + Filled; }
  std::size_t RoomLeft() const { return Chunk + Overlap + MaxRecordData + 1 - Filled; }

  // A line whose data begins at StreamOffset(); false when there is no
  // memory to keep it.
  bool AddLine(std::uint64_t fileOffset, std::size_t dataBytes, char type) {
    if (LineCount == Lines.Room() && !Lines.Reserve(LineCount + 1)) return false;
    SRecordPiece& line = Lines.Data()[LineCount++];
    line.FileOffset = fileOffset;
    line.DataOffset = StreamOffset();
    line.DataBytes = dataBytes;
    line.Type = type;
    return true;
  }

  // n bytes were put at Room().
  void Added(std::size_t n) {
    Filled += n;
    if (Filled >= Chunk + Overlap) NextWindows();
  }

  // Judges what is left; returns the result with *why set.
  int Finish(Reason* why) {
    Judge(0, Filled);
    *why = Raw.Why();
    return Raw.Result();
  }

  const std::uint8_t* Record() const { return BlockRecord; }
  std::uint64_t BlockOffset() const { return Raw.Offset(); }
  const SRecordPiece* Pieces() const { return BlockPieces; }
  std::size_t PieceCount() const { return BlockPieceCount; }

 private:
  // Judges every window the bytes at hand complete, then moves what the
  // next window needs to the start, once.
  void NextWindows() {
    std::size_t from = 0;
    for (; Filled - from >= Chunk + Overlap; from += Chunk) Judge(from, Chunk + Overlap);
    std::memmove(Data, Data + from, Filled - from);
    Filled -= from;
    Base += from;
    // Lines that end before the new window are of no more use.
    std::size_t dropped = LineCount;
    SRecordPiece* lines = Lines.Data();
    while (dropped > 0 && lines[dropped - 1].DataOffset + lines[dropped - 1].DataBytes > Base)
      --dropped;
    std::memmove(lines, lines + dropped, (LineCount - dropped) * sizeof(SRecordPiece));
    LineCount -= dropped;
  }

  // The first valid block is taken while its window is at hand.
  // (The window of length bytes at Data[from]; lines that end before it
  // may still be kept.)
  void Judge(std::size_t from, std::size_t length) {
    Raw.Scan(Data + from, length, Base + from);
    if (Captured || Raw.Result() != BLOCK_FOUND) return;
    Captured = true;
    const std::uint64_t block = Raw.Offset();
    std::memcpy(BlockRecord, Data + (block - Base), HalStructSize);
    const SRecordPiece* lines = Lines.Data();
    // (Each holds one block byte at least: 66 of them at most.)
    for (std::size_t k = 0; k < LineCount && BlockPieceCount < HalStructSize; ++k) {
      const SRecordPiece& line = lines[k];
      if (line.DataOffset + line.DataBytes > block && line.DataOffset < block + HalStructSize)
        BlockPieces[BlockPieceCount++] = line;
    }
  }

  const std::size_t Chunk;
  std::unique_ptr<std::uint8_t[]> Storage;
  std::uint8_t* Data = nullptr;
  std::size_t Filled = 0;
  std::uint64_t Base = 0;  // stream offset of Data[0]
  GrowBuffer<SRecordPiece> Lines;
  std::size_t LineCount = 0;

  RawBlockScan Raw;
  bool Captured = false;
  std::uint8_t BlockRecord[HalStructSize] = {};
  SRecordPiece BlockPieces[HalStructSize];
  std::size_t BlockPieceCount = 0;
};

// A text line of 4 GiB or more is more than this reader takes.
bool TooLongATextLine(std::uint64_t length) { return length > UINT32_MAX; }

bool IsPlainLineEnd(const char* end, std::size_t length) {
  return (length == 1 && (end[0] == '\n' || end[0] == '\r')) ||
         (length == 2 && end[0] == '\r' && end[1] == '\n');
}

// Whether a store changes only the digits of the block records, in place:
// a canonical text whose block lies in records only.
bool ChangesInPlace(const SRecordLocation& found) {
  bool inPlace = found.Canonical;
  for (std::size_t k = 0; k < found.PieceCount; ++k)
    inPlace = inPlace && found.Pieces[k].Type != '?';
  return inPlace;
}

// The offset just past a record's checksum.
std::uint64_t RecordEnd(const SRecordPiece& piece) {
  const std::size_t addressBytes = AddressBytes[static_cast<std::uint8_t>(piece.Type)];
  return piece.FileOffset + 4 + 2 * (addressBytes + piece.DataBytes + 1);
}

// The search of FindSRecordBlock in one pass: each byte is checked as text
// as the parse passes it, the lines starting with 'S' are counted, and the
// data stream goes to the search as it is decoded. The text comes in
// pieces (BlockScanner::Feed); a record or a run of line ends is only begun
// with MaxRest bytes at hand (or the text's end), so that a record is never
// cut, and a text line may go on in the next piece.
//
// The order in which the findings decide is that of separate passes: a
// byte that is no text, or fewer than three lines starting with 'S', make it
// no S-record file at all (0); else the first malformed record refuses the
// file (-1); else the search decides. So after a malformed record the rest
// of the text is still checked and counted.
class SRecordScanner final : public BlockScanner {
 public:
  // chunk as for FindSRecordBlockInWindows; size: the text's length.
  SRecordScanner(std::uint64_t size, std::size_t chunk)
      // (The stream is never longer than the text: one window will do for
      // a text shorter than a window.)
      : Stream(static_cast<std::size_t>(
            std::min<std::uint64_t>(chunk, std::max<std::uint64_t>(size, 1)))) {}

  std::size_t Feed(const std::uint8_t* bytes, std::size_t length, bool last) override {
    Bytes = bytes;
    Size = length;
    Last = last;
    At = 0;
    if (!Started) {
      Started = true;
      // Without the memory of the search, the text is still checked and
      // counted, and only an S-record text refused.
      if (!Stream.Start()) Refusing(Reason::OutOfMemory, true);
    }
    if (State == Reading) {
      if (!Pass()) State = NotText;
      else if (State == Rest) TakeRest();
    } else if (State == Rest) {
      TakeRest();
    }
    if (State == NotText) At = Size;
    Offset += At;
    return At;
  }

  bool RuledOut() const override { return State == NotText; }

  // *why keeps what the caller put there (NoConfigData) unless the result
  // brings its own; record and location are filled only when a block is
  // found.
  int Finish(std::uint8_t* record, Reason* why, std::unique_ptr<BlockLocation>* location) override {
    if (State == NotText || SLines < 3) return BLOCK_NONE;
    if (State == Rest) return *why = FailedWhy, BLOCK_INVALID;
    return HandOver(record, why, location);
  }

 private:
  enum Mode { Reading, Rest, NotText };

  std::uint64_t FileAt() const { return Offset + At; }

  // Reads the piece up to its end, up to where a record or run of line ends
  // might be cut (not the text's last piece), or up to the first malformed
  // record (State Rest then); false when a text line holds a byte that is
  // no text.
  bool Pass() {
    if (InTextLine) {
      const std::size_t end = TextLineEnd(Bytes, At, Size);
      if (end < Size && !IsLineEnd(Bytes[end])) return false;  // no text
      if (!TakeTextLine(end, true)) return true;
    }
    while (At < Size) {
      if (!Last && Size - At < MaxRest) return true;  // the rest comes again
      const std::uint8_t c = Bytes[At];
      if (IsLineEnd(c)) {
        TakeLineEnds();
        continue;
      }
      // A line starts here unless it follows a line on the same line.
      if (LineOpen) Canonical = false;
      else SLines += (SLines < 3 && c == 'S');

      if (c == 'S' && At + 1 < Size && AddressBytes[Bytes[At + 1]] != 0) {
        if (!TakeRecord()) break;
      } else {
        const std::size_t end = TextLineEnd(Bytes, At, Size);
        if (end < Size && !IsLineEnd(Bytes[end])) return false;  // no text
        if (!TakeTextLine(end, false)) break;
      }
      LineOpen = true;
    }
    return true;
  }

  // The run of line ends at At. The first run becomes the terminator; the
  // text stays canonical only while each run follows a line and is the
  // terminator exactly. (A run that reaches the end of a piece is longer
  // than any terminator; its rest, in the next piece, is a run of its own
  // that changes nothing more.)
  void TakeLineEnds() {
    const std::uint8_t c = Bytes[At];
    std::size_t run = 1;
    while (At + run < Size && IsLineEnd(Bytes[At + run])) ++run;
    if (!TerminatorSeen) {
      TerminatorSeen = true;
      // A run too long to keep (several blank lines after the first
      // line) yields just its first line end.
      std::size_t keep = run;
      if (run > SRecordLocation::MaxTerminator) keep = (c == '\r' && Bytes[At + 1] == '\n') ? 2 : 1;
      std::memcpy(Terminator, Bytes + At, keep);
      TerminatorLength = keep;
      Canonical = Canonical && LineOpen && keep == run && IsPlainLineEnd(Terminator, keep);
    } else if (Canonical) {
      Canonical = LineOpen && run == TerminatorLength;
      for (std::size_t k = 0; Canonical && k < run; ++k)
        Canonical = Bytes[At + k] == static_cast<std::uint8_t>(Terminator[k]);
    }
    LineOpen = false;
    At += run;
  }

  // The record at At ('S' and a record type): checked, its data put into
  // the stream, At past its checksum. False with the failure kept when it
  // is malformed or there is no memory to keep its line.
  bool TakeRecord() {
    const unsigned type = Bytes[At + 1];
    const std::size_t addressBytes = AddressBytes[type];
    if (Size - At < 4) return Fail(Reason::SRecordCorrupted);
    unsigned flags = Pair(Bytes + At + 2);
    const std::size_t count = flags & 0xFF;
    // The count covers address, data and checksum; records without data
    // carry exactly address and checksum.
    if ((flags & NotHex) || count < addressBytes + 1 ||
        (!HasData(type) && count != addressBytes + 1) || (Size - At - 4) / 2 < count)
      return Fail(Reason::SRecordCorrupted);
    const std::size_t dataBytes = count - addressBytes - 1;
    if (dataBytes && !Stream.AddLine(FileAt(), dataBytes, static_cast<char>(type)))
      return Fail(Reason::OutOfMemory);
    std::uint32_t address = 0;
    const unsigned sum = DecodeFields(count, addressBytes, flags, address);
    // With the checksum the bytes add up to 0xFF.
    if ((flags & NotHex) || (sum & 0xFF) != 0xFF) return Fail(Reason::SRecordCorrupted);
    if (type == '5' && address != DataRecords) return Fail(Reason::SRecordCount);
    if (type >= '1' && type <= '3') ++DataRecords;
    SeenFlags |= flags;
    if (flags & LowerCase) {
      if (!LowerCaseSeen) FirstLowerCaseEnd = FileAt() + 4 + 2 * count;
      LowerCaseSeen = true;
      LastLowerCase = FileAt();
    }
    if (dataBytes) Stream.Added(dataBytes);
    ++Lines;
    LineText += 4 + 2 * count;
    At += 4 + 2 * count;
    return true;
  }

  // Decodes the address, data and checksum of the record at At (count bytes)
  // in one run to just before the stream's free room, so that the data land
  // in place, and puts back the stream bytes the address covers. Returns the
  // sum of the count and those bytes (its low byte counts) and the address;
  // flags collects as in DecodePairs. The data join the stream only with
  // Stream.Added.
  unsigned DecodeFields(std::size_t count, std::size_t addressBytes, unsigned& flags,
                        std::uint32_t& address) {
    std::uint8_t* const borrowed = Stream.Room() - MaxAddress;
    std::uint8_t covered[MaxAddress];
    std::memcpy(covered, borrowed, MaxAddress);
    std::uint8_t* const fields = Stream.Room() - addressBytes;
    const unsigned sum =
        static_cast<unsigned>(count) + DecodePairs(Bytes + At + 4, count, fields, flags);
    for (std::size_t k = 0; k < addressBytes; ++k) address = (address << 8) | fields[k];
    std::memcpy(borrowed, covered, MaxAddress);
    return sum;
  }

  // The text line (or, continued, the rest of the one begun in the piece
  // before) from At to end (a line end or the end of the piece): its
  // characters go into the stream as they stand, At moves to end. A line
  // that reaches the end of a piece that is not the text's last goes on in
  // the next. False with the failure kept when the line is too long or
  // there is no memory to keep it.
  bool TakeTextLine(std::size_t end, bool continued) {
    const std::size_t length = end - At;
    TextLineLength = continued ? TextLineLength + length : length;
    if (TooLongATextLine(TextLineLength) || (length && !Stream.AddLine(FileAt(), length, '?'))) {
      InTextLine = false;
      return Fail(Reason::OutOfMemory);
    }
    for (std::size_t at = At; at < end;) {
      const std::size_t n = std::min(end - at, Stream.RoomLeft());
      std::memcpy(Stream.Room(), Bytes + at, n);
      Stream.Added(n);
      at += n;
    }
    Canonical = false;
    if (!continued) ++Lines;
    LineText += length;
    At = end;
    InTextLine = !Last && end == Size;
    return true;
  }

  // Keeps the failure of the line at At (where a continued text line
  // fails, the part of it at At) and turns to the rest of the text; always
  // false.
  bool Fail(Reason why) {
    Refusing(why, false);
    return false;
  }

  // From At on, the text is only checked and its lines counted as if the
  // pass had gone on (TakeRest), so that only an S-record text is refused
  // with why. atLineStart: Bytes[At] starts a line not counted yet (no line
  // was read).
  void Refusing(Reason why, bool atLineStart) {
    State = Rest;
    FailedWhy = why;
    // A failed line was counted when it started.
    RestAtLineStart = atLineStart;
  }

  // The text from At to the end of the piece, after a failure: checked as
  // text, its lines starting with 'S' counted.
  void TakeRest() {
    if (!AllTextBytes(Bytes + At, Size - At)) {
      State = NotText;
      return;
    }
    if (SLines < 3) SLines += CountSLines(Bytes, At, Size, RestAtLineStart, 3 - SLines);
    if (Size > At) RestAtLineStart = IsLineEnd(Bytes[Size - 1]);
    At = Size;
  }

  // The search's result for a text read to its end; on BLOCK_FOUND the
  // block goes to record and where it lies to location (either may be null).
  int HandOver(std::uint8_t* record, Reason* why, std::unique_ptr<BlockLocation>* location) {
    const int result = Stream.Finish(why);
    if (result != BLOCK_FOUND) return result;
    if (record) std::memcpy(record, Stream.Record(), HalStructSize);
    if (location) {
      auto found = std::make_unique<SRecordLocation>();
      found->BlockOffset = Stream.BlockOffset();
      found->PieceCount = Stream.PieceCount();
      std::copy(Stream.Pieces(), Stream.Pieces() + Stream.PieceCount(), found->Pieces);
      std::memcpy(found->Terminator, Terminator, TerminatorLength);
      found->TerminatorLength = TerminatorLength;
      found->RewrittenLength = LineText + Lines * TerminatorLength;
      found->Canonical = Canonical && !LineOpen && !(SeenFlags & LowerCase);
      // (A record ends after it starts: the pages differ where the last
      // record in lower case starts past the first one's page.)
      found->LowerCaseOverPages = Canonical && !LineOpen && LowerCaseSeen &&
                                  LastLowerCase / 4096 > (FirstLowerCaseEnd - 1) / 4096;
      found->Why = *why;
      found->TextSize = Offset;
      found->HeldLength = Offset;
      if (ChangesInPlace(*found)) {
        const SRecordPiece& lastPiece = found->Pieces[found->PieceCount - 1];
        found->HeldOffset = found->Pieces[0].FileOffset;
        found->HeldLength = RecordEnd(lastPiece) - found->HeldOffset;
      }
      *location = std::move(found);
    }
    return BLOCK_FOUND;
  }

  const std::uint8_t* Bytes = nullptr;  // the piece at hand
  std::size_t Size = 0;
  bool Last = false;
  std::size_t At = 0;        // where the pass stands in the piece
  std::uint64_t Offset = 0;  // of Bytes[0] in the text
  bool Started = false;
  StreamSearch Stream;
  Mode State = Reading;
  unsigned SLines = 0;            // lines starting with 'S', counted up to 3
  std::uint32_t DataRecords = 0;  // S1 to S3 records so far, for an S5 count
  char Terminator[SRecordLocation::MaxTerminator] = {};
  std::size_t TerminatorLength = 0;
  bool TerminatorSeen = false;
  bool Canonical = true;
  bool LineOpen = false;    // a line has been read and no line end yet
  bool InTextLine = false;  // a text line reaches into the next piece
  std::uint64_t TextLineLength = 0;
  unsigned SeenFlags = 0;  // flags of the records' digits
  // The records with lower-case digits: where the first one ends, where the
  // last one starts.
  bool LowerCaseSeen = false;
  std::uint64_t FirstLowerCaseEnd = 0;
  std::uint64_t LastLowerCase = 0;
  std::uint64_t Lines = 0;
  std::uint64_t LineText = 0;  // characters of the rewritten lines, without line ends
  // The first failure, after which the text is only checked: its reason.
  Reason FailedWhy = Reason::SRecordCorrupted;
  bool RestAtLineStart = false;
};

int Search(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
           std::unique_ptr<BlockLocation>* location, std::size_t chunk) {
  *why = Reason::NoConfigData;
  if (!bytes) return BLOCK_NONE;
  SRecordScanner scanner(size, chunk);
  scanner.Feed(bytes, size, true);
  return scanner.Finish(record, why, location);
}

// One record of the full rewrite: the record at bytes (size bytes at hand,
// its 'S' first) in upper case with a fresh checksum and the block's bytes
// (record, at data-stream offset block; the record's data start at stream
// offset *stream), then the terminator, into out (room for MaxLine; the
// terminator's room is written whole). Returns the length made, 0 when the record is malformed;
// *read is the length of the old record and *stream moves past its data.
std::size_t RewriteRecord(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* record,
                          const SRecordLocation& found, std::uint64_t* stream, char* out,
                          std::size_t* read) {
  const unsigned type = bytes[1];
  const std::size_t addressBytes = AddressBytes[type];
  unsigned flags = size >= 4 ? Pair(bytes + 2) : NotHex;
  const std::size_t count = flags & 0xFF;
  if ((flags & NotHex) || count < addressBytes + 1 ||
      (!HasData(type) && count != addressBytes + 1) || (size - 4) / 2 < count)
    return 0;
  const std::size_t dataBytes = count - addressBytes - 1;
  char* o = out;
  *o++ = 'S';
  *o++ = static_cast<char>(type);
  if (*stream + dataBytes <= found.BlockOffset || *stream >= found.BlockOffset + HalStructSize) {
    // No block byte in it: its count, address and data in upper case.
    const unsigned sum = UpperPairs(bytes + 2, count, o, flags);
    if (flags & NotHex) return 0;
    o = PutByte(o + 2 * count, ~sum);
    std::memcpy(o, found.Terminator, SRecordLocation::MaxTerminator);
    o += found.TerminatorLength;
    *stream += dataBytes;
    *read = 4 + 2 * count;
    return static_cast<std::size_t>(o - out);
  }
  const std::uint8_t* p = bytes + 2;
  unsigned sum = 0;
  for (std::size_t k = 0; k <= addressBytes; ++k, p += 2) {  // count and address
    const unsigned v = Pair(p);
    flags |= v;
    sum += v;
    o = PutByte(o, v);
  }
  std::uint8_t data[MaxRecordData];
  DecodePairs(p, dataBytes, data, flags);
  if (flags & NotHex) return 0;
  PutBlockBytes(data, dataBytes, *stream, record, found.BlockOffset);
  sum += EncodePairs(data, dataBytes, o);
  o += 2 * dataBytes;
  o = PutByte(o, ~sum);
  std::memcpy(o, found.Terminator, SRecordLocation::MaxTerminator);
  o += found.TerminatorLength;
  *stream += dataBytes;
  *read = 4 + 2 * count;
  return static_cast<std::size_t>(o - out);
}

// Collects the rewritten text as the part that differs from the old one:
// the bytes that agree with the old text at the start are only counted,
// from the first difference on they are kept, and at the end the part that
// agrees with the old text's end is let go again.
class DifferenceWriter {
 public:
  DifferenceWriter(const std::uint8_t* old, std::size_t size, std::uint64_t newLength,
                   ImageChange* change)
      : Old(old), OldSize(size), NewLength(newLength), Change(change) {
    Change->Bytes.clear();
  }

  // False with Why() set when the memory is not there, or the text
  // comes out longer than announced.
  bool Put(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (Agreeing) {
      const std::size_t comparable = At < OldSize ? std::min(n, OldSize - At) : 0;
      const std::size_t same =
          static_cast<std::size_t>(std::mismatch(p, p + comparable, Old + At).first - p);
      if (same == n) {
        At += n;
        return true;
      }
      Agreeing = false;
      At += same;
      p += same;
      n -= same;
      Change->Offset = At;
      if (At > NewLength) return Fail(Reason::SRecordCorrupted);
      if (NewLength - At > SIZE_MAX) return Fail(Reason::OutOfMemory);
      try {
        Change->Bytes.reserve(static_cast<std::size_t>(NewLength - At));
      } catch (const std::exception&) {
        return Fail(Reason::OutOfMemory);
      }
    }
    if (n > Change->Bytes.capacity() - Change->Bytes.size()) return Fail(Reason::SRecordCorrupted);
    Change->Bytes.insert(Change->Bytes.end(), p, p + n);
    At += n;
    return true;
  }

  // The change; false when the text written is not as long as announced.
  bool Finish() {
    if (At != NewLength) return Fail(Reason::SRecordCorrupted);
    if (Agreeing) Change->Offset = At;
    const std::size_t start = static_cast<std::size_t>(Change->Offset);  // within the text
    std::vector<std::uint8_t>& bytes = Change->Bytes;
    const std::size_t limit = std::min(OldSize, At) - start;
    std::size_t end = 0;
    while (end < limit && Old[OldSize - 1 - end] == bytes[bytes.size() - 1 - end]) ++end;
    bytes.resize(bytes.size() - end);
    Change->Removed = OldSize - start - end;
    return true;
  }

  Reason Why() const { return FailedWhy; }

 private:
  bool Fail(Reason why) {
    FailedWhy = why;
    return false;
  }

  const std::uint8_t* Old;
  std::size_t OldSize;
  std::uint64_t NewLength;
  ImageChange* Change;
  bool Agreeing = true;
  std::size_t At = 0;  // length of the rewrite so far
  Reason FailedWhy = Reason::SRecordCorrupted;
};

// The full rewrite: each record in upper case with a fresh checksum, each
// text line as it stands, each followed by the terminator, the block's bytes
// in place of the old ones. The text was checked by the search.
int Rewrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
            const SRecordLocation& found, ImageChange* change, Reason* why) {
  DifferenceWriter out(bytes, size, found.RewrittenLength, change);
  const std::uint64_t block = found.BlockOffset;
  std::uint64_t stream = 0;
  char line[MaxLine];
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t c = bytes[i];
    if (IsLineEnd(c)) {
      ++i;
      continue;
    }
    if (c == 'S' && i + 1 < size && AddressBytes[bytes[i + 1]] != 0) {
      std::size_t read = 0;
      const std::size_t n = RewriteRecord(bytes + i, size - i, record, found, &stream, line, &read);
      if (n == 0) return *why = Reason::SRecordCorrupted, BLOCK_INVALID;
      if (!out.Put(line, n)) return *why = out.Why(), BLOCK_INVALID;
      i += read;
    } else {
      std::size_t end = i;
      while (end < size && !IsLineEnd(bytes[end])) ++end;
      const std::size_t length = end - i;
      // The text as it stands around the block bytes it holds.
      const std::uint64_t from = std::clamp(block, stream, stream + length);
      const std::uint64_t to = std::clamp(block + HalStructSize, stream, stream + length);
      const std::size_t before = static_cast<std::size_t>(from - stream);
      const std::size_t inside = static_cast<std::size_t>(to - from);
      if (!out.Put(bytes + i, before) || (inside && !out.Put(record + (from - block), inside)) ||
          !out.Put(bytes + i + before + inside, length - before - inside) ||
          !out.Put(found.Terminator, found.TerminatorLength))
        return *why = out.Why(), BLOCK_INVALID;
      stream += length;
      i = end;
    }
  }
  if (!out.Finish()) return *why = out.Why(), BLOCK_INVALID;
  *why = found.Why;
  return BLOCK_FOUND;
}

// The full rewrite of Rewrite made piece by piece: the old text is read
// through a buffer of RewriteIn bytes, the new one made into a buffer of
// RewriteOut bytes as ReadAt asks for it. A record or run of line ends is
// only begun with BlockScanner::MaxRest bytes at hand (or the text's end);
// a text line may reach over several reads.
constexpr std::size_t RewriteIn = std::size_t{1} << 20;
constexpr std::size_t RewriteOut = std::size_t{1} << 20;

class SRecordRewrite final : public ImageRewrite {
 public:
  SRecordRewrite(const std::uint8_t* record, const SRecordLocation& found, const PieceSource& old,
                 std::uint64_t size)
      : Found(found), Old(old), OldSize(size) {
    std::memcpy(Record, record, HalStructSize);
  }

  bool Start() {
    // (No more room than the texts need.)
    InRoom = static_cast<std::size_t>(
        std::min<std::uint64_t>(RewriteIn, std::max<std::uint64_t>(OldSize, 1)));
    OutRoom = static_cast<std::size_t>(
        std::min<std::uint64_t>(RewriteOut, std::max<std::uint64_t>(Found.RewrittenLength, 1)));
    In.reset(new (std::nothrow) std::uint8_t[BlockScanner::MaxRest + InRoom]);
    Out.reset(new (std::nothrow) std::uint8_t[OutRoom + MaxLine]);
    return In && Out;
  }

  std::uint64_t Length() const override { return Found.RewrittenLength; }
  Reason Why() const override { return FailedWhy; }
  bool SpreadsOverPages() const override { return Found.LowerCaseOverPages; }

  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override {
    return const_cast<SRecordRewrite*>(this)->Read(offset, static_cast<std::uint8_t*>(bytes),
                                                   length, got);
  }

 private:
  bool Read(std::uint64_t offset, std::uint8_t* bytes, std::size_t length, std::size_t* got) {
    *got = 0;
    if (offset < Given) return Fail(Reason::SRecordCorrupted);
    // A read further on: the text before it is made and let go.
    while (Given < offset) {
      if (OutAt == OutSize) {
        OutAt = OutSize = 0;
        if (!Make(Out.get(), OutRoom, &OutSize)) return false;
        if (OutSize == 0) return Fail(Reason::SRecordCorrupted);
      }
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(offset - Given, OutSize - OutAt));
      OutAt += n;
      Given += n;
    }
    while (*got < length) {
      if (OutAt == OutSize) {
        OutAt = OutSize = 0;
        if (length - *got >= 2 * MaxLine) {
          // Room for lines: made straight into bytes.
          std::size_t made = 0;
          if (!Make(bytes + *got, length - *got - MaxLine, &made)) return false;
          *got += made;
          if (made == 0) break;  // the end of the new text
          continue;
        }
        if (!Make(Out.get(), OutRoom, &OutSize)) return false;
        if (OutSize == 0) break;  // the end of the new text
      }
      const std::size_t n = std::min(length - *got, OutSize - OutAt);
      std::memcpy(bytes + *got, Out.get() + OutAt, n);
      OutAt += n;
      *got += n;
    }
    Given += *got;
    // The text made must be as long as the search worked out.
    if (*got < length && Given != Found.RewrittenLength) return Fail(Reason::SRecordCorrupted);
    return true;
  }

  // Makes the next lines of the new text into `to` (room for limit +
  // MaxLine bytes) until *made, the length made, reaches limit (0 at the
  // new text's end).
  bool Make(std::uint8_t* to, std::size_t limit, std::size_t* made) {
    *made = 0;
    while (*made < limit) {
      if (!Fill()) return false;
      if (InAt == InSize && !InText) return true;
      if (InText) {
        TextPart(to, limit + MaxLine, made);
        continue;
      }
      const std::uint8_t c = In[InAt];
      if (IsLineEnd(c)) {
        ++InAt;
        continue;
      }
      if (c == 'S' && InAt + 1 < InSize && AddressBytes[In[InAt + 1]] != 0) {
        if (!RecordLine(to, made)) return false;
      } else {
        InText = true;
      }
    }
    return true;
  }

  // Keeps MaxRest bytes of the old text at hand where it has them.
  bool Fill() {
    if (InSize - InAt >= BlockScanner::MaxRest || ReadTo == OldSize) return true;
    std::memmove(In.get(), In.get() + InAt, InSize - InAt);
    InSize -= InAt;
    InAt = 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(InRoom, OldSize - ReadTo));
    std::size_t read = 0;
    if (!Old.ReadAt(ReadTo, In.get() + InSize, n, &read)) return false;
    if (read != n) return Fail(Reason::ChangedWhileSaved);
    InSize += n;
    ReadTo += n;
    return true;
  }

  // The record at InAt, in upper case with a fresh checksum and the block's
  // bytes, and the terminator, at to[*made] (room for MaxLine).
  bool RecordLine(std::uint8_t* to, std::size_t* made) {
    std::size_t read = 0;
    const std::size_t n = RewriteRecord(In.get() + InAt, InSize - InAt, Record, Found, &Stream,
                                        reinterpret_cast<char*>(to + *made), &read);
    if (n == 0) return Fail(Reason::SRecordCorrupted);
    *made += n;
    InAt += read;
    return true;
  }

  // Of the text line at InAt, what the old text at hand and the room of
  // `to` (capacity bytes) hold, at to[*made]: as it stands but for the
  // block bytes in it; the terminator once it ends.
  void TextPart(std::uint8_t* to, std::size_t capacity, std::size_t* made) {
    std::size_t end = InAt;
    while (end < InSize && !IsLineEnd(In[end])) ++end;
    const std::size_t n = std::min(end - InAt, capacity - *made);
    std::memcpy(to + *made, In.get() + InAt, n);
    PutBlockBytes(to + *made, n, Stream, Record, Found.BlockOffset);
    *made += n;
    Stream += n;
    InAt += n;
    if (InAt < InSize || ReadTo == OldSize) {
      // A line end or the text's end: the line ends.
      if (InAt == end && capacity - *made >= Found.TerminatorLength) {
        std::memcpy(to + *made, Found.Terminator, Found.TerminatorLength);
        *made += Found.TerminatorLength;
        InText = false;
      }
    }
  }

  bool Fail(Reason why) {
    FailedWhy = why;
    return false;
  }

  const SRecordLocation Found;
  const PieceSource& Old;
  const std::uint64_t OldSize;
  std::uint8_t Record[HalStructSize];
  std::unique_ptr<std::uint8_t[]> In, Out;
  std::size_t InRoom = 0, OutRoom = 0;
  std::size_t InAt = 0, InSize = 0;    // the old text at hand: In[InAt, InSize)
  std::uint64_t ReadTo = 0;            // of the old text, read into In
  std::size_t OutAt = 0, OutSize = 0;  // the new text made: Out[OutAt, OutSize)
  std::uint64_t Given = 0;             // of the new text, handed out
  std::uint64_t Stream = 0;            // data-stream offset of the next data byte
  bool InText = false;                 // a text line goes on at InAt
  Reason FailedWhy = Reason::System;
};

// The new data digits and checksum of a block record (a record of a
// canonical text; bytes: the text from file offset base on); returns their
// length, 0 when the record is not there.
std::size_t NewDigits(const SRecordPiece& piece, const std::uint8_t* record,
                      const std::uint8_t* bytes, std::size_t size, std::uint64_t base,
                      std::uint64_t block, char* out) {
  const std::size_t addressBytes = AddressBytes[static_cast<std::uint8_t>(piece.Type)];
  if (!HasData(static_cast<std::uint8_t>(piece.Type)) || addressBytes == 0 ||
      piece.DataBytes > MaxRecordData || piece.FileOffset < base)
    return 0;
  const std::size_t count = addressBytes + piece.DataBytes + 1;
  const std::uint64_t at = piece.FileOffset - base;
  if (at > size || size - at < 4 + 2 * count) return 0;
  const std::uint8_t* line = bytes + at;
  if (line[0] != 'S' || line[1] != static_cast<std::uint8_t>(piece.Type)) return 0;
  const std::uint8_t* p = line + 2;
  unsigned flags = 0;
  unsigned sum = 0;
  for (std::size_t k = 0; k <= addressBytes; ++k, p += 2) {  // count and address
    const unsigned v = Pair(p);
    flags |= v;
    sum += v;
  }
  std::uint8_t data[MaxRecordData];
  DecodePairs(p, piece.DataBytes, data, flags);
  if ((flags & NotHex) || (Pair(line + 2) & 0xFF) != count) return 0;
  PutBlockBytes(data, piece.DataBytes, piece.DataOffset, record, block);
  sum += EncodePairs(data, piece.DataBytes, out);
  PutByte(out + 2 * piece.DataBytes, ~sum);
  return 2 * piece.DataBytes + 2;
}

// A canonical text: only the data digits and checksums of the block
// records change, in place. bytes: the text from file offset base on; the
// change's offset is within bytes.
int RewriteInPlace(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                   std::uint64_t base, const SRecordLocation& found, ImageChange* change,
                   Reason* why) {
  char digits[2 * MaxRecordData + 2];
  std::size_t first = size, last = 0;  // the bytes that differ: [first, last)
  // Where the data digits of a piece (checked by NewDigits) start in bytes.
  auto digitsAt = [&](const SRecordPiece& piece) {
    return static_cast<std::size_t>(piece.FileOffset - base) + 4 +
           2 * AddressBytes[static_cast<std::uint8_t>(piece.Type)];
  };
  for (std::size_t k = 0; k < found.PieceCount; ++k) {
    const SRecordPiece& piece = found.Pieces[k];
    const std::size_t n = NewDigits(piece, record, bytes, size, base, found.BlockOffset, digits);
    if (n == 0) return *why = Reason::SRecordCorrupted, BLOCK_INVALID;
    const std::size_t at = digitsAt(piece);
    for (std::size_t j = 0; j < n; ++j) {
      if (static_cast<std::uint8_t>(digits[j]) != bytes[at + j]) {
        first = std::min(first, at + j);
        last = std::max(last, at + j + 1);
      }
    }
  }
  change->Offset = first;
  change->Removed = first < last ? last - first : 0;
  change->Bytes.assign(bytes + first, bytes + first + change->Removed);
  for (std::size_t k = 0; k < found.PieceCount && first < last; ++k) {
    const SRecordPiece& piece = found.Pieces[k];
    const std::size_t n = NewDigits(piece, record, bytes, size, base, found.BlockOffset, digits);
    const std::size_t at = digitsAt(piece);
    for (std::size_t j = 0; j < n; ++j) {
      if (at + j >= first && at + j < last)
        change->Bytes[at + j - first] = static_cast<std::uint8_t>(digits[j]);
    }
  }
  *why = found.Why;
  return BLOCK_FOUND;
}

// bytes: the whole text (base 0), or for a store in place the block
// records from base on.
int PlanChange(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
               std::uint64_t base, const SRecordLocation& found, ImageChange* change, Reason* why) {
  if (ChangesInPlace(found)) return RewriteInPlace(record, bytes, size, base, found, change, why);
  if (base != 0) return *why = Reason::SRecordCorrupted, BLOCK_INVALID;
  return Rewrite(record, bytes, size, found, change, why);
}

}  // namespace

int FindSRecordBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                     std::unique_ptr<BlockLocation>* location) {
  return Search(bytes, size, record, why, location, SRecordSearchChunk);
}

int FindSRecordBlockInWindows(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                              Reason* why, std::unique_ptr<BlockLocation>* location,
                              std::size_t chunk) {
  return Search(bytes, size, record, why, location, chunk);
}

int WriteSRecordBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                      std::size_t capacity, Reason* why) {
  std::unique_ptr<BlockLocation> location;
  int result = FindSRecordBlock(bytes, *size, nullptr, why, &location);
  if (result != BLOCK_FOUND) return result;
  const auto& found = static_cast<const SRecordLocation&>(*location);
  if (found.RewrittenLength > capacity) {
    *why = Reason::RewriteTooLarge;
    return BLOCK_INVALID;
  }
  ImageChange change;
  result = PlanChange(record, bytes, *size, 0, found, &change, why);
  if (result != BLOCK_FOUND) return result;
  // Each block byte lands in the record it came from.
  const std::size_t at = static_cast<std::size_t>(change.Offset);  // within the text
  const std::size_t after = at + change.Removed;
  std::memmove(bytes + at + change.Bytes.size(), bytes + after, *size - after);
  if (!change.Bytes.empty()) std::memcpy(bytes + at, change.Bytes.data(), change.Bytes.size());
  *size = change.NewSize(*size);
  return BLOCK_FOUND;
}

int PlanSRecordWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                     const BlockLocation& location, ImageChange* change, Reason* why) {
  const auto& found = static_cast<const SRecordLocation&>(location);
  // The whole text, or the part of it the location holds.
  std::uint64_t base = 0;
  if (size != found.TextSize) {
    if (size != found.HeldLength) return *why = Reason::SRecordCorrupted, BLOCK_INVALID;
    base = found.HeldOffset;
  }
  // The room a save has for the rewrite.
  if (size > SIZE_MAX - SaveHeadroom) return *why = Reason::OutOfMemory, BLOCK_INVALID;
  if (found.RewrittenLength > found.TextSize + SaveHeadroom)
    return *why = Reason::RewriteTooLarge, BLOCK_INVALID;
  return PlanChange(record, bytes, size, base, found, change, why);
}

std::unique_ptr<BlockScanner> NewSRecordScanner(std::uint64_t size) {
  return std::make_unique<SRecordScanner>(size, SRecordSearchChunk);
}

std::unique_ptr<ImageRewrite> NewSRecordRewrite(const std::uint8_t* record,
                                                const BlockLocation& location,
                                                const PieceSource& old, std::uint64_t size,
                                                Reason* why) {
  const auto& found = static_cast<const SRecordLocation&>(location);
  if (found.RewrittenLength > size + SaveHeadroom) return *why = Reason::RewriteTooLarge, nullptr;
  auto rewrite = std::make_unique<SRecordRewrite>(record, found, old, size);
  if (!rewrite->Start()) return *why = Reason::OutOfMemory, nullptr;
  *why = found.Why;
  return rewrite;
}

bool IsSRecordText(const std::uint8_t* bytes, std::size_t size) {
  return AllTextBytes(bytes, size);
}

}  // namespace qvd
