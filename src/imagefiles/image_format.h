// The contract between the record operations and the kinds of program image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/reason.h"

namespace qvd {

// Where a format's FindBlock found the block, for its own WriteBlock.
// Each format derives its own; the receiver owns it.
struct BlockLocation {
  virtual ~BlockLocation() = default;
};

// Results of FindBlock and WriteBlock.
constexpr int BLOCK_FOUND = 1;     // exactly one valid block (found or written)
constexpr int BLOCK_NONE = 0;      // not this format, or no block: try the next
constexpr int BLOCK_INVALID = -1;  // present but unusable: stop, the reason says why

// bytes/size: the image. record: 66 bytes out, exactly as stored (may be
// nullptr). why: set to the reason of the result (one of the search's own,
// never Reason::System). location: optional output, filled on result 1.
using FindBlockFn = int (*)(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                            Reason* why, std::unique_ptr<BlockLocation>* location);
// record: 66 bytes in the image's byte order. bytes has room for capacity
// bytes; *size is the image length in and out.
using WriteBlockFn = int (*)(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                             std::size_t capacity, Reason* why);

struct ImageChange;

// The search of a format whose images no other format takes, over an image
// handed over in pieces, in order, as it is read; it keeps only what it
// needs of them.
class PieceSearch {
 public:
  virtual ~PieceSearch() = default;
  // The next piece (borrowed for the call only). False once the image is
  // certain not to be of this format.
  virtual bool Feed(const std::uint8_t* bytes, std::size_t length) = 0;
  // The result over all that was fed, as the format's FindBlock gives it;
  // record (66 bytes, may be nullptr) and location filled on 1.
  virtual int Finish(std::uint8_t* record, Reason* why,
                     std::unique_ptr<BlockLocation>* location) = 0;
  // The part [*from, *to) of the image that a store of the found block
  // reads and changes; the plan of the store is then made from those bytes
  // alone once Rebase has made location refer to them.
  virtual void Span(const BlockLocation& location, std::uint64_t* from,
                    std::uint64_t* to) const = 0;
  virtual void Rebase(BlockLocation& location, std::uint64_t from) const = 0;
};

// What writing record (66 bytes in the image's byte order) into the block
// would change in the image, worked out without changing it. location is
// what this format's FindBlock handed over for these very bytes, so that
// nothing is searched again.
using PlanWriteFn = int (*)(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                            const BlockLocation& location, ImageChange* change, Reason* why);

struct ImageFormat {
  const char* Name;
  FindBlockFn FindBlock;
  WriteBlockFn WriteBlock;
  PlanWriteFn PlanWrite;
  // Why an image read as this format alone (the format forced) is refused
  // where its search finds nothing.
  Reason NotInFormat;

  // What the search and the file layer ask of a format, so that neither
  // needs to know which one it is:
  // Its search needs all of the image in memory. A format that does not
  // (raw) is searched piece by piece as the image is read, so that an image
  // that can only be of that format never has to fit in memory.
  bool WholeImage;
  // Whether a piece of an image may belong to this format (first: the
  // image's first piece); nullptr where any piece may.
  bool (*MayBe)(const std::uint8_t* bytes, std::size_t length, bool first);
  // It reads printable text, in which no raw block can stand (the block's
  // byte-order mark is a control character): an image that no other format
  // needing the whole image may be is offered to it before the rest.
  bool Text;
  // Its blocks may show their first bytes plain, so that the raw search
  // takes one for a raw block: where it decodes a block of its own that
  // differs, its block is the image's.
  bool DecodesOverRaw;
  // Its search over an image read in pieces, or nullptr. An image that this
  // search still takes after the first piece is of this format or of none
  // (the first pieces of its images are no other format's), so the rest is
  // read in pieces and this search decides as the formats in their order
  // would over the whole image.
  std::unique_ptr<PieceSearch> (*SearchInPieces)() = nullptr;
};

// The formats in the order they are tried: raw, PRC, S-record, Intel HEX.
extern const ImageFormat ImageFormats[];
extern const std::size_t ImageFormatCount;

// Room a rewrite may add to an image.
constexpr std::size_t SaveHeadroom = 65536;

// What a store changes in an image, worked out in memory before the file is
// touched: the Removed bytes at Offset give way to Bytes, and nothing else
// differs. A change that keeps the length is only the bytes that differ.
struct ImageChange {
  std::uint64_t Offset = 0;  // (of a file that may be larger than memory)
  std::size_t Removed = 0;
  std::vector<std::uint8_t> Bytes;

  std::size_t NewSize(std::size_t oldSize) const { return oldSize - Removed + Bytes.size(); }
  bool KeepsLength() const { return Removed == Bytes.size(); }
};

// The part of `after` that differs from `before` as a change: the longest
// common start and then the longest common end are left out.
void DescribeDifference(const std::uint8_t* before, std::size_t beforeSize,
                        const std::uint8_t* after, std::size_t afterSize, ImageChange* change);

// The plan of a format that rebuilds its image: the WriteBlock of format on
// a copy of the image, and the difference. For small images, or where a
// format has no plan of its own.
int PlanByRewriting(WriteBlockFn write, const std::uint8_t* record, const std::uint8_t* bytes,
                    std::size_t size, ImageChange* change, Reason* why);

// Whether every byte may stand in S-record text (printable characters, TAB,
// CR, LF and NUL); an image with any other byte is not S-record text. The
// S-record format's own test, for a reader that sees an image piece by piece.
bool IsSRecordText(const std::uint8_t* bytes, std::size_t size);

// A block found in an image by LoadHalBlock, kept so that a store into the
// same bytes (an edit of an image read once) need not search again.
struct FoundBlock {
  const ImageFormat* Format = nullptr;
  std::unique_ptr<BlockLocation> Location;
  std::uint8_t Stored[66] = {};  // the record as the image stores it
};

}  // namespace qvd
