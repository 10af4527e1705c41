// The 66-byte configuration record compiled into every target program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qvd {

static_assert(std::endian::native == std::endian::little,
              "the record is kept little-endian in memory");

constexpr std::size_t RegisterCount = 32;
constexpr std::size_t HalStructSize = 66;
constexpr std::uint16_t EndianLittle = 0x1234;  // EndianDetect read little-endian
constexpr std::uint16_t EndianBig = 0x3412;     // ... of a big-endian image

#pragma pack(push, 1)
struct HAL_STRUCT {
  char IdString[16];           // "6281 HAL EXE", zero-filled
  std::uint16_t EndianDetect;  // 0x1234 in the image's byte order
  std::uint16_t StructSize;    // 66
  std::uint8_t Regs[RegisterCount];
  std::uint32_t ClkiKhz;
  std::uint32_t DisplayBufferAddress;
  std::uint32_t RegisterAddress;  // never byte-swapped (kept as stored)
  std::uint16_t FrameRate;
};
#pragma pack(pop)

static_assert(sizeof(HAL_STRUCT) == HalStructSize);
static_assert(offsetof(HAL_STRUCT, EndianDetect) == 16);
static_assert(offsetof(HAL_STRUCT, StructSize) == 18);
static_assert(offsetof(HAL_STRUCT, Regs) == 20);
static_assert(offsetof(HAL_STRUCT, ClkiKhz) == 52);
static_assert(offsetof(HAL_STRUCT, DisplayBufferAddress) == 56);
static_assert(offsetof(HAL_STRUCT, RegisterAddress) == 60);
static_assert(offsetof(HAL_STRUCT, FrameRate) == 64);

// The ID text and its terminating zero: the 13 bytes the block search compares.
inline constexpr char HalIdString[] = "6281 HAL EXE";
constexpr std::size_t HalIdLength = sizeof(HalIdString);  // 13, zero included

// The record the utility starts from.
extern const HAL_STRUCT DefaultRecord;

// Reverses EndianDetect, StructSize, ClkiKhz, DisplayBufferAddress and
// FrameRate in place; IdString, Regs and RegisterAddress stay as they are.
void SwapRecordOrder(HAL_STRUCT& record);

// True when a record as stored in an image is big-endian (EndianDetect
// bytes 12 34, that is 0x3412 read little-endian).
bool IsBigEndianRecord(const HAL_STRUCT& record);

}  // namespace qvd
