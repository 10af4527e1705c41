// Motorola S-record images: the text is parsed into one data stream (the data
// fields of the records in file order, text lines as they stand) plus a table
// of its lines; the block is searched in the data stream and the whole file
// is written anew from the table, upper-case digits and fresh checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "imagefiles/image_format.h"

namespace qvd {

extern const char MsgSRecordCorrupted[];     // "This S-Record file contains corrupted information."
extern const char MsgSRecordCount[];         // "The file contains an invalid record count."
extern const char MsgRewriteTooLarge[];      // the rewrite would not fit the room of the save
extern const char MsgOutOfMemory[];          // the parsed file does not fit in memory

// One line of the file: a record or a text line.
struct SRecordLine {
  std::uint32_t Address;   // records: the address field; 0 for text lines
  std::uint32_t Count;     // records: the byte count field; text lines: characters
  char Type;               // '0'..'3', '5', '7'..'9', or '?' for a text line
};

// Room for elements of a plain type that grows without initialising the new
// part (large blocks are moved by the allocator, not copied byte by byte).
template <typename T>
class GrowBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowBuffer() = default;
  ~GrowBuffer() { std::free(items_); }
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // Makes the room exactly `room` elements; false (nothing changed) when
  // the memory is not there.
  bool Resize(std::size_t room) {
    if (room > SIZE_MAX / sizeof(T)) return false;
    void* grown = std::realloc(items_, room * sizeof(T));
    if (!grown) return false;
    items_ = static_cast<T*>(grown);
    room_ = room;
    return true;
  }
  T* Data() { return items_; }
  const T* Data() const { return items_; }
  std::size_t Room() const { return room_; }

 private:
  T* items_ = nullptr;
  std::size_t room_ = 0;
};

struct SRecordImage : BlockLocation {
  static constexpr std::size_t InitialData = 65536;
  static constexpr std::size_t MinimumRoom = 256;
  static constexpr std::size_t InitialLines = 2048;
  static constexpr std::size_t MaxTerminator = 8;

  GrowBuffer<std::uint8_t> Data;
  std::size_t DataLength = 0;
  std::size_t BlockOffset = 0;
  GrowBuffer<SRecordLine> Lines;
  std::size_t LineCount = 0;
  char Terminator[MaxTerminator] = {};
  std::size_t TerminatorLength = 0;
};

int FindSRecordBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                     const char** message, std::unique_ptr<BlockLocation>* location);

// Rewrites the whole text into bytes (room for capacity bytes); *size is the
// old length in and the new length out. Nothing is written when the new text
// would not fit.
int WriteSRecordBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                      std::size_t capacity, const char** message);

int PlanSRecordWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                     const BlockLocation& location, ImageChange* change, const char** message);

}  // namespace qvd
