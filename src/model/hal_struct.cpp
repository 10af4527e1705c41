/*
 * Supplies the starting contents of the configuration record and converts a record between byte
 * orders. The order test has to come before the swap, because swapping also reverses the marker it
 * reads.
 */
#include "model/hal_struct.h"

namespace qvd {

// clang-format off
const HAL_STRUCT DefaultRecord = {
    {'6', '2', '8', '1', ' ', 'H', 'A', 'L', ' ', 'E', 'X', 'E', 0, 0, 0, 0},
    EndianLittle,
    static_cast<std::uint16_t>(HalStructSize),
    {0x00, 0x04, 0x20, 0x07, 0x27, 0xEF, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    6000,        // ClkiKhz
    0x000D0000,  // DisplayBufferAddress
    0x00000046,  // RegisterAddress
    0,           // FrameRate
    // clang-format on
};

// A second call restores the record. EndianDetect 0x3412 becomes 0x1234, so a swapped big-endian
// record no longer tests as big-endian.
void SwapRecordOrder(HAL_STRUCT& record) {
  record.EndianDetect = __builtin_bswap16(record.EndianDetect);
  record.StructSize = __builtin_bswap16(record.StructSize);
  record.ClkiKhz = __builtin_bswap32(record.ClkiKhz);
  record.DisplayBufferAddress = __builtin_bswap32(record.DisplayBufferAddress);
  record.FrameRate = __builtin_bswap16(record.FrameRate);
}

bool IsBigEndianRecord(const HAL_STRUCT& record) { return record.EndianDetect == EndianBig; }

}  // namespace qvd
