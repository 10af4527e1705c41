#include "imagefiles/raw_image.h"

#include <cstring>

#include "model/hal_struct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvd {

namespace {

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

using Scan = RawBlockScan::State;

// Judges the occurrence of the 13 ID bytes at p. Returns false when the
// scan must stop (a second valid block).
inline bool Judge(const std::uint8_t* p, std::uint64_t at, Scan& scan) {
  const std::uint16_t endian = ReadLe16(p + 16);
  if (endian != EndianLittle && endian != EndianBig) return true;  // no candidate
  std::uint16_t structSize = ReadLe16(p + 18);
  if (endian == EndianBig)
    structSize = static_cast<std::uint16_t>((structSize >> 8) | (structSize << 8));
  if (structSize == HalStructSize) {
    if (scan.Recorded) {
      scan.Why = Reason::MultipleStructs;
      scan.Result = BLOCK_INVALID;
      scan.Stopped = true;
      return false;
    }
    scan.Recorded = true;
    scan.Offset = at;
    scan.Result = BLOCK_FOUND;
  } else if (!scan.Recorded) {
    scan.Result = BLOCK_INVALID;
    scan.Why = Reason::WrongStructSize;
  }
  return true;
}

inline bool IdAt(const std::uint8_t* p) { return std::memcmp(p, HalIdString, HalIdLength) == 0; }

// Bytes 0 and 10 of the ID ('6' and 'X') filter the candidates; they are a
// rare pair in code and data, so almost no offset needs a full compare.
constexpr std::uint8_t FilterByte0 = '6';
constexpr std::size_t FilterOffset1 = 10;
constexpr std::uint8_t FilterByte1 = 'X';

// Examines every offset of bytes[0, size) at which a whole block fits;
// offset 0 is byte `base` of the image.
void ScanImage(const std::uint8_t* bytes, std::size_t size, std::uint64_t base, Scan& scan) {
  if (scan.Stopped || size < HalStructSize) return;
  const std::size_t last = size - HalStructSize;  // last offset where a block fits
  std::size_t p = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(FilterByte0));
  const __m128i other = _mm_set1_epi8(static_cast<char>(FilterByte1));
  // Blocks of 64 offsets, all of them <= last; the loads reach at most
  // p + 63 + FilterOffset1 < size.
  while (last - p >= 63 && last >= 63) {
    std::uint64_t hits = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint8_t* q = bytes + p + 16 * k;
      const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), first);
      const __m128i b = _mm_cmpeq_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + FilterOffset1)), other);
      hits |= static_cast<std::uint64_t>(
                  static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(a, b))))
              << (16 * k);
    }
    while (hits) {
      const int bit = __builtin_ctzll(hits);
      hits &= hits - 1;
      const std::size_t at = p + static_cast<std::size_t>(bit);
      if (IdAt(bytes + at) && !Judge(bytes + at, base + at, scan)) return;
    }
    p += 64;
    if (p > last) return;
  }
#endif
  // Remaining offsets (or all of them without SSE2): memchr for the first byte.
  while (p <= last) {
    const void* hit = std::memchr(bytes + p, FilterByte0, last - p + 1);
    if (!hit) return;
    const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    if (IdAt(bytes + at) && !Judge(bytes + at, base + at, scan)) return;
    p = at + 1;
  }
}

}  // namespace

void RawBlockScan::Scan(const std::uint8_t* window, std::size_t length, std::uint64_t base) {
  if (window) ScanImage(window, length, base, Progress);
}

int FindRawBlockOffset(const std::uint8_t* bytes, std::size_t size, Reason* why,
                       std::size_t* offset) {
  RawBlockScan scan;
  scan.Scan(bytes, size, 0);
  if (why) *why = scan.Why();
  if (scan.Result() == BLOCK_FOUND && offset) *offset = static_cast<std::size_t>(scan.Offset());
  return scan.Result();
}

int FindRawBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                 std::unique_ptr<BlockLocation>* location) {
  std::size_t offset = 0;
  const int result = FindRawBlockOffset(bytes, size, why, &offset);
  if (result == BLOCK_FOUND) {
    if (record) std::memcpy(record, bytes + offset, HalStructSize);
    if (location) {
      auto raw = std::make_unique<RawLocation>();
      raw->Offset = offset;
      *location = std::move(raw);
    }
  }
  return result;
}

int PlanRawWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t /*size*/,
                 const BlockLocation& location, ImageChange* change, Reason* /*why*/) {
  const std::size_t offset = static_cast<const RawLocation&>(location).Offset;
  DescribeDifference(bytes + offset, HalStructSize, record, HalStructSize, change);
  change->Offset += offset;
  return BLOCK_FOUND;
}

int WriteRawBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                  std::size_t /*capacity*/, Reason* why) {
  std::unique_ptr<BlockLocation> location;
  const int result = FindRawBlock(bytes, *size, nullptr, why, &location);
  if (result != BLOCK_FOUND) return result;
  const auto* raw = static_cast<const RawLocation*>(location.get());
  std::memcpy(bytes + raw->Offset, record, HalStructSize);
  return BLOCK_FOUND;
}

}  // namespace qvd
