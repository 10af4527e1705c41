#include "imagefiles/ihex_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "imagefiles/grow_buffer.h"
#include "imagefiles/raw_image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvd {

namespace {

// Flags beside the value of a decoded digit pair (bits 0..7).
constexpr unsigned NotHex = 0x100;  // a character is no hexadecimal digit
constexpr unsigned Lower = 0x200;   // a digit is a lower-case letter
constexpr unsigned Upper = 0x400;   // a digit is an upper-case letter

constexpr std::array<std::uint16_t, 256> MakeDigitTable(int shift) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9') table[c] = static_cast<std::uint16_t>((c - '0') << shift);
    else if (c >= 'A' && c <= 'F')
      table[c] = static_cast<std::uint16_t>(((c - 'A' + 10) << shift) | Upper);
    else if (c >= 'a' && c <= 'f')
      table[c] = static_cast<std::uint16_t>(((c - 'a' + 10) << shift) | Lower);
    else table[c] = NotHex;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> HighDigit = MakeDigitTable(4);
constexpr std::array<std::uint16_t, 256> LowDigit = MakeDigitTable(0);

inline unsigned Pair(const std::uint8_t* text) { return HighDigit[text[0]] | LowDigit[text[1]]; }

// Decodes n digit pairs at text into out; returns the sum of the bytes (its
// low byte counts), flags collecting NotHex, Lower and Upper. With SSE2,
// sixteen pairs at a time, the rest pair by pair.
unsigned DecodePairs(const std::uint8_t* text, std::size_t n, std::uint8_t* out, unsigned& flags) {
  unsigned sum = 0;
  std::size_t k = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i ok = _mm_set1_epi8(-1), upper = zero, lower = zero, sums = zero;
    // Signed compares: bytes 0x80 and above are negative and fail them all.
    auto in = [](__m128i c, char first, char last) {
      return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(first - 1))),
                           _mm_cmplt_epi8(c, _mm_set1_epi8(static_cast<char>(last + 1))));
    };
    // The 16-bit lanes of the digits' values hold one pair each, its first
    // digit in the low byte.
    auto values = [&](const std::uint8_t* at) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i big = in(c, 'A', 'F'), small = in(c, 'a', 'f');
      const __m128i letter = _mm_or_si128(big, small);
      ok = _mm_and_si128(ok, _mm_or_si128(in(c, '0', '9'), letter));
      upper = _mm_or_si128(upper, big);
      lower = _mm_or_si128(lower, small);
      const __m128i v = _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                                     _mm_and_si128(letter, _mm_set1_epi8(9)));
      return _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8)),
                           _mm_set1_epi16(0xFF));
    };
    for (; n - k >= 16; k += 16) {
      const __m128i bytes = _mm_packus_epi16(values(text + 2 * k), values(text + 2 * k + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
    }
    if (_mm_movemask_epi8(ok) != 0xFFFF) flags |= NotHex;
    if (_mm_movemask_epi8(upper)) flags |= Upper;
    if (_mm_movemask_epi8(lower)) flags |= Lower;
    sum = static_cast<unsigned>(_mm_cvtsi128_si32(sums)) +
          static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; k < n; ++k) {
    const unsigned v = Pair(text + 2 * k);
    flags |= v;
    out[k] = static_cast<std::uint8_t>(v);
    sum += v;
  }
  return sum;
}

constexpr std::size_t MaxRecordData = 255;
// Characters of a record before its data: ':', count, address, type.
constexpr std::size_t RecordHead = 9;
// A record with no data: the head and the checksum.
constexpr std::size_t ShortestRecord = RecordHead + 2;
constexpr std::size_t Overlap = HalStructSize - 1;

// Printable characters and CR: what a line of Intel HEX text may hold.
bool IsLineText(const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = bytes[i];
    if ((c < 0x20 || c > 0x7E) && c != '\r') return false;
  }
  return true;
}

// The data bytes each record type carries, -1 for a type there is not.
int DataBytesOfType(unsigned type) {
  switch (type) {
    case 1:
      return 0;
    case 2:
    case 4:
      return 2;
    case 3:
    case 5:
      return 4;
    default:
      return -1;
  }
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

// A record kept while it reaches into the search's window: letters says
// which case its digits have (Lower, Upper, both or none).
struct KeptRecord {
  IHexPiece Piece;
  unsigned Letters = 0;
};

}  // namespace

// The raw search over the data stream as the records produce it, in
// windows: window k holds stream bytes [k * chunk, (k + 1) * chunk + 65), so
// that every offset where a block fits is judged once and the result is
// that of one search over the whole stream. The records that reach into the
// current window are kept, so that those holding a found block can be
// handed over.
struct IHexScanner::Window {
  explicit Window(std::size_t chunk) : Chunk(std::clamp<std::size_t>(chunk, 1, IHexSearchChunk)) {}

  bool Start() {
    Storage.reset(new (std::nothrow) std::uint8_t[Chunk + Overlap + MaxRecordData]());
    return Storage && Records.Reserve(256);
  }

  std::uint64_t StreamOffset() const { return Base + Filled; }
  // Room for MaxRecordData bytes at least.
  std::uint8_t* Room() { return Storage.get() + Filled; }

  // A record whose data (dataBytes of them, already at Room()) begin at
  // StreamOffset(); false when there is no memory to keep it.
  bool Add(std::uint64_t fileOffset, std::size_t dataBytes, unsigned letters) {
    if (Count == Records.Room() && !Records.Reserve(Count + 1)) return false;
    KeptRecord& kept = Records.Data()[Count++];
    kept.Piece.FileOffset = fileOffset;
    kept.Piece.DataOffset = StreamOffset();
    kept.Piece.DataBytes = dataBytes;
    kept.Letters = letters;
    Filled += dataBytes;
    while (Filled >= Chunk + Overlap) NextWindow();
    return true;
  }

  int Finish(Reason* why) {
    Judge(Filled);
    *why = Raw.Why();
    return Raw.Result();
  }

  void NextWindow() {
    Judge(Chunk + Overlap);
    std::memmove(Storage.get(), Storage.get() + Chunk, Filled - Chunk);
    Filled -= Chunk;
    Base += Chunk;
    // Records that end before the new window are of no more use.
    KeptRecord* records = Records.Data();
    std::size_t dropped = Count;
    while (dropped > 0 &&
           records[dropped - 1].Piece.DataOffset + records[dropped - 1].Piece.DataBytes > Base)
      --dropped;
    std::memmove(records, records + dropped, (Count - dropped) * sizeof(KeptRecord));
    Count -= dropped;
  }

  // The first valid block is taken while its window is at hand.
  void Judge(std::size_t length) {
    Raw.Scan(Storage.get(), length, Base);
    if (Captured || Raw.Result() != BLOCK_FOUND) return;
    Captured = true;
    const std::uint64_t block = Raw.Offset();
    std::memcpy(BlockRecord, Storage.get() + (block - Base), HalStructSize);
    const KeptRecord* records = Records.Data();
    for (std::size_t k = 0; k < Count && PieceCount < HalStructSize; ++k) {
      const IHexPiece& piece = records[k].Piece;
      if (piece.DataOffset + piece.DataBytes > block && piece.DataOffset < block + HalStructSize)
        Pieces[PieceCount++] = records[k];
    }
  }

  const std::size_t Chunk;
  std::unique_ptr<std::uint8_t[]> Storage;
  std::size_t Filled = 0;
  std::uint64_t Base = 0;  // stream offset of Storage[0]
  GrowBuffer<KeptRecord> Records;
  std::size_t Count = 0;

  RawBlockScan Raw;
  bool Captured = false;
  std::uint8_t BlockRecord[HalStructSize] = {};
  KeptRecord Pieces[HalStructSize];
  std::size_t PieceCount = 0;
};

IHexScanner::IHexScanner(std::size_t chunk) : Stream(new (std::nothrow) Window(chunk)) {
  if (Stream && !Stream->Start()) Stream.reset();
}

IHexScanner::~IHexScanner() = default;

void IHexScanner::Fail(Reason why) {
  if (Failed) return;
  Failed = true;
  FailedWhy = why;
}

std::size_t IHexScanner::Feed(const std::uint8_t* bytes, std::size_t length, bool /*last*/) {
  std::size_t i = 0;
  while (i < length && Text) {
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(bytes + i, '\n', length - i));
    if (!lf) {
      AddCarry(bytes + i, length - i, FileAt + i);
      break;
    }
    const std::size_t end = static_cast<std::size_t>(lf - bytes);
    if (Carried || CarryTooLong) {
      AddCarry(bytes + i, end - i, FileAt + i);
      TakeCarry();
    } else {
      TakeLine(bytes + i, end - i, FileAt + i);
    }
    i = end + 1;
  }
  FileAt += length;
  return length;
}

// Keeps the part of a line that a piece cuts; of a line longer than any
// record, only its first character and whether it is text.
void IHexScanner::AddCarry(const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
  if (!Carried && !CarryTooLong) LineStart = offset;
  if (CarryTooLong) {
    Text = Text && IsLineText(bytes, length);
    return;
  }
  if (length <= sizeof Carry - Carried) {
    std::memcpy(Carry + Carried, bytes, length);
    Carried += length;
    return;
  }
  LongFirst = Carried ? Carry[0] : bytes[0];
  Text = Text && IsLineText(Carry, Carried) && IsLineText(bytes, length);
  CarryTooLong = true;
  Carried = 0;
}

// The line carried, now that its end has come (or the text's).
void IHexScanner::TakeCarry() {
  if (CarryTooLong) {
    // Longer than any record: no Intel HEX, or a record that does not parse.
    if (LongFirst != ':') Text = false;
    SeenLine = true;
    Fail(Reason::IHexCorrupted);
  } else {
    TakeLine(Carry, Carried, LineStart);
  }
  Carried = 0;
  CarryTooLong = false;
}

// One line without its LF (offset: where it starts in the file).
void IHexScanner::TakeLine(const std::uint8_t* line, std::size_t length, std::uint64_t offset) {
  if (length && line[length - 1] == '\r') --length;  // a CR LF line end
  if (length == 0) return;                           // a blank line
  SeenLine = true;
  if (line[0] != ':') {
    Text = false;
    return;
  }
  if (!Failed && !Ended && TakeRecord(line, length, offset)) return;
  if (!IsLineText(line, length)) {
    Text = false;
    return;
  }
  Fail(Reason::IHexCorrupted);  // a malformed record, or any record after the end
}

// The record line[0, length) (':' first, no line end): checked and its data
// put into the stream. False when it does not parse or its checksum is
// wrong, with nothing changed (but for a failure to keep it, taken here).
bool IHexScanner::TakeRecord(const std::uint8_t* line, std::size_t length, std::uint64_t offset) {
  if (length < ShortestRecord || (length - ShortestRecord) % 2 != 0) return false;
  unsigned flags = Pair(line + 1);
  const std::size_t count = flags & 0xFF;
  if (length != ShortestRecord + 2 * count) return false;
  const unsigned type = Pair(line + 7);
  flags |= type;
  unsigned sum = count + Pair(line + 3) + Pair(line + 5) + (type & 0xFF);
  flags |= Pair(line + 3) | Pair(line + 5);
  if (flags & NotHex) return false;
  if (type != 0 && DataBytesOfType(type) != static_cast<int>(count)) return false;
  if (!Stream) {
    Fail(Reason::OutOfMemory);
    return true;
  }
  // The data land at the stream's free room; they join it only below.
  std::uint8_t* data = Stream->Room();
  std::uint8_t other[MaxRecordData];
  if (type != 0) data = other;
  sum += DecodePairs(line + RecordHead, count, data, flags);
  const unsigned check = Pair(line + RecordHead + 2 * count);
  flags |= check;
  if ((flags & NotHex) || ((sum + check) & 0xFF) != 0) return false;
  const unsigned letters = flags & (Lower | Upper);
  if (!FirstCase && letters) FirstCase = letters == Lower ? 2 : 1;
  if (type == 1) Ended = true;
  if (type == 0 && count && !Stream->Add(offset, count, letters)) Fail(Reason::OutOfMemory);
  return true;
}

int IHexScanner::Finish(std::uint8_t* record, Reason* why,
                        std::unique_ptr<BlockLocation>* location) {
  if (Text && (Carried || CarryTooLong)) TakeCarry();  // the last line, without a line end
  if (!Text || !SeenLine) return BLOCK_NONE;
  if (!Failed && !Ended) Fail(Reason::IHexCorrupted);
  if (Failed) {
    *why = FailedWhy;
    return BLOCK_INVALID;
  }
  const int result = Stream->Finish(why);
  if (result != BLOCK_FOUND) return result;
  if (record) std::memcpy(record, Stream->BlockRecord, HalStructSize);
  if (location) {
    auto found = std::make_unique<IHexLocation>();
    found->BlockOffset = Stream->Raw.Offset();
    found->PieceCount = Stream->PieceCount;
    for (std::size_t k = 0; k < Stream->PieceCount; ++k) {
      const KeptRecord& kept = Stream->Pieces[k];
      found->Pieces[k] = kept.Piece;
      // A record without letters writes them as the file's first record
      // with letters does.
      found->Pieces[k].Lower = kept.Letters == Lower || (kept.Letters == 0 && FirstCase == 2);
    }
    found->Why = *why;
    found->TextSize = FileAt;
    // The block records, from the first one's ':' to the last one's checksum.
    found->HeldOffset = UINT64_MAX;
    std::uint64_t to = 0;
    for (std::size_t k = 0; k < found->PieceCount; ++k) {
      const IHexPiece& piece = found->Pieces[k];
      found->HeldOffset = std::min(found->HeldOffset, piece.FileOffset);
      to = std::max<std::uint64_t>(to, piece.FileOffset + ShortestRecord + 2 * piece.DataBytes);
    }
    if (found->HeldOffset > to) found->HeldOffset = to = 0;
    found->HeldLength = to - found->HeldOffset;
    *location = std::move(found);
  }
  return BLOCK_FOUND;
}

std::unique_ptr<BlockScanner> NewIHexScanner(std::uint64_t /*size*/) {
  return std::unique_ptr<BlockScanner>(new (std::nothrow) IHexScanner());
}

namespace {

// The new data and checksum digits of the data record piece describes, in
// its case, with the block (record, at data-stream offset block) put where
// the record holds it. Returns their length (2 * data + 2), 0 when bytes
// do not hold that record there.
std::size_t NewDigits(const IHexPiece& piece, const std::uint8_t* bytes, std::size_t size,
                      const std::uint8_t* record, std::uint64_t block, char* out) {
  const std::size_t length = ShortestRecord + 2 * piece.DataBytes;
  if (piece.DataBytes == 0 || piece.DataBytes > MaxRecordData || piece.FileOffset > size ||
      size - piece.FileOffset < length)
    return 0;
  const std::uint8_t* line = bytes + piece.FileOffset;
  if (line[0] != ':') return 0;
  unsigned flags = Pair(line + 1) | Pair(line + 3) | Pair(line + 5) | Pair(line + 7);
  if ((flags & NotHex) || (Pair(line + 1) & 0xFF) != piece.DataBytes || (Pair(line + 7) & 0xFF))
    return 0;
  unsigned sum = piece.DataBytes + Pair(line + 3) + Pair(line + 5);
  std::uint8_t data[MaxRecordData];
  for (std::size_t k = 0; k < piece.DataBytes; ++k) {
    const unsigned v = Pair(line + RecordHead + 2 * k);
    flags |= v;
    data[k] = static_cast<std::uint8_t>(v);
  }
  if (flags & NotHex) return 0;
  PutBlockBytes(data, piece.DataBytes, piece.DataOffset, record, block);
  const char* digits = piece.Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (std::size_t k = 0; k < piece.DataBytes; ++k) {
    sum += data[k];
    out[2 * k] = digits[data[k] >> 4];
    out[2 * k + 1] = digits[data[k] & 15];
  }
  const unsigned check = (0x100 - (sum & 0xFF)) & 0xFF;
  out[2 * piece.DataBytes] = digits[check >> 4];
  out[2 * piece.DataBytes + 1] = digits[check & 15];
  return 2 * piece.DataBytes + 2;
}

int Search(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
           std::unique_ptr<BlockLocation>* location, std::size_t piece, std::size_t chunk) {
  *why = Reason::NoConfigData;
  if (!bytes) return BLOCK_NONE;
  IHexScanner scanner(chunk);
  piece = std::max<std::size_t>(piece, 1);
  for (std::size_t at = 0; at < size && !scanner.RuledOut(); at += piece) {
    const std::size_t length = std::min(piece, size - at);
    scanner.Feed(bytes + at, length, at + length == size);
  }
  return scanner.Finish(record, why, location);
}

}  // namespace

bool MayBeIHex(const std::uint8_t* bytes, std::size_t length, bool first) {
  // Printable characters, CR and LF.
  bool text = true;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = bytes[i];
    text &= (c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n';
  }
  if (!text || !first) return text;
  std::size_t i = 0;
  while (i < length && (bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i == length || bytes[i] == ':';
}

int FindIHexBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                  std::unique_ptr<BlockLocation>* location) {
  return Search(bytes, size, record, why, location, size, IHexSearchChunk);
}

int FindIHexBlockInPieces(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                          Reason* why, std::unique_ptr<BlockLocation>* location, std::size_t piece,
                          std::size_t chunk) {
  return Search(bytes, size, record, why, location, piece, chunk);
}

int PlanIHexWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                  const BlockLocation& location, ImageChange* change, Reason* why) {
  const auto& found = static_cast<const IHexLocation&>(location);
  // The whole text, or the part of it the location holds.
  std::uint64_t base = 0;
  if (size != found.TextSize) {
    if (size != found.HeldLength) return *why = Reason::IHexCorrupted, BLOCK_INVALID;
    base = found.HeldOffset;
  }
  // The records at their offsets within bytes.
  IHexPiece pieces[HalStructSize];
  const std::size_t count = std::min(found.PieceCount, HalStructSize);
  for (std::size_t k = 0; k < count; ++k) {
    pieces[k] = found.Pieces[k];
    if (pieces[k].FileOffset < base) return *why = Reason::IHexCorrupted, BLOCK_INVALID;
    pieces[k].FileOffset -= base;
  }
  char digits[2 * MaxRecordData + 2];
  std::size_t first = size, last = 0;  // the bytes that differ: [first, last)
  for (std::size_t k = 0; k < count; ++k) {
    const IHexPiece& piece = pieces[k];
    const std::size_t n = NewDigits(piece, bytes, size, record, found.BlockOffset, digits);
    if (n == 0) return *why = Reason::IHexCorrupted, BLOCK_INVALID;
    const std::size_t at = static_cast<std::size_t>(piece.FileOffset) + RecordHead;
    for (std::size_t j = 0; j < n; ++j) {
      if (static_cast<std::uint8_t>(digits[j]) != bytes[at + j]) {
        first = std::min(first, at + j);
        last = std::max(last, at + j + 1);
      }
    }
  }
  if (first >= last) first = last = 0;
  change->Offset = first;
  change->Removed = last - first;
  change->Bytes.assign(bytes + first, bytes + last);
  for (std::size_t k = 0; k < count && first < last; ++k) {
    const IHexPiece& piece = pieces[k];
    const std::size_t n = NewDigits(piece, bytes, size, record, found.BlockOffset, digits);
    const std::size_t at = static_cast<std::size_t>(piece.FileOffset) + RecordHead;
    for (std::size_t j = 0; j < n; ++j) {
      if (at + j >= first && at + j < last)
        change->Bytes[at + j - first] = static_cast<std::uint8_t>(digits[j]);
    }
  }
  *why = found.Why;
  return BLOCK_FOUND;
}

int WriteIHexBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                   std::size_t /*capacity*/, Reason* why) {
  std::unique_ptr<BlockLocation> location;
  int result = FindIHexBlock(bytes, *size, nullptr, why, &location);
  if (result != BLOCK_FOUND) return result;
  ImageChange change;
  result = PlanIHexWrite(record, bytes, *size, *location, &change, why);
  if (result != BLOCK_FOUND) return result;
  if (!change.Bytes.empty())
    std::memcpy(bytes + change.Offset, change.Bytes.data(), change.Bytes.size());
  return BLOCK_FOUND;
}

}  // namespace qvd
