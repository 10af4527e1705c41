// The contract between the record operations and the kinds of program image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/reason.h"

namespace qvd {

// Where bytes of an image that are not held in memory are read from (the
// file as it is read, or a new image as it is made).
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // Up to length bytes at offset; *got is less only at the end.
  virtual bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
                      std::size_t* got) const = 0;
  // Whether the bytes from offset on are another source's bytes unchanged
  // (the old image a rewrite is made from), so that a copy of them may take
  // them from there, even within the file system: true with that source
  // (*from), their offset there (*at) and how many follow in a row
  // (*length); false where they are made here, with *length how many are
  // (at least one) before the next bytes that are another's. ReadAt gives
  // them all the same. Here: none are another's.
  virtual bool CopiedFrom(std::uint64_t /*offset*/, const PieceSource** /*from*/,
                          std::uint64_t* /*at*/, std::uint64_t* length) const {
    *length = UINT64_MAX;
    return false;
  }
};

// The new contents of an image whose store rewrites it whole, made from the
// old image, read in pieces, as they are asked for: neither is held. Read
// once, in order (a read may skip bytes; one before the last fails).
class ImageRewrite : public PieceSource {
 public:
  // The length of the new image.
  virtual std::uint64_t Length() const = 0;
  // Why a read failed when the old image did not (its text no longer what
  // the search found), else Reason::System.
  virtual Reason Why() const = 0;
  // True where the format knows, without making the new image, that it
  // differs from the old one in more than one page of 4 KiB (false: it may
  // or may not).
  virtual bool SpreadsOverPages() const { return false; }
};

// Where a format's FindBlock found the block, for its own WriteBlock.
// Each format derives its own; the receiver owns it.
struct BlockLocation {
  virtual ~BlockLocation() = default;
  // The part of an image of `size` bytes that the format's PlanWrite needs
  // to be given: *length bytes from *offset on (the whole image, unless the
  // format needs less). A file layer that reads the image in pieces holds
  // only that part for a store.
  virtual void Held(std::uint64_t size, std::uint64_t* offset, std::uint64_t* length) const {
    *offset = 0;
    *length = size;
  }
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

// What writing record (66 bytes in the image's byte order) into the block
// would change in the image, worked out without changing it. location is
// what this format's FindBlock handed over for these very bytes, so that
// nothing is searched again.
using PlanWriteFn = int (*)(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                            const BlockLocation& location, ImageChange* change, Reason* why);

// The search of a format that reads an image piece by piece, in file order,
// without holding it (a text of records): what it keeps is bounded, whatever
// the image's size. Line-based text formats share this shape.
class BlockScanner {
 public:
  // The most that Feed leaves unread of bytes that are not the image's last.
  static constexpr std::size_t MaxRest = 1024;

  virtual ~BlockScanner() = default;
  // Reads the next bytes of the image: bytes[0, length) continue what was
  // read before. Returns how many were read; the rest (at most MaxRest
  // unless last) must come again, first, in the next call. last: the image
  // ends with these bytes (all of them are read then).
  virtual std::size_t Feed(const std::uint8_t* bytes, std::size_t length, bool last) = 0;
  // True once the image cannot be of this format, whatever follows: the
  // rest need not be fed.
  virtual bool RuledOut() const = 0;
  // After the last bytes: the result, reason, record and location as the
  // format's FindBlock gives them for the whole image.
  virtual int Finish(std::uint8_t* record, Reason* why,
                     std::unique_ptr<BlockLocation>* location) = 0;
};

// The search of a format that needs only two parts of an image, not all of
// it: the image's start (its head, which names the other part) and the part
// the head names. What it keeps is bounded but for that part, whatever the
// image's size.
class PartSearch {
 public:
  // The most of the image's start that Head needs.
  static constexpr std::size_t HeadMost = std::size_t{1} << 20;

  virtual ~PartSearch() = default;
  // Reads the image's first `length` bytes: all of the image, or at least
  // HeadMost bytes. True with the part of the image the search needs
  // besides (*partLength bytes from *offset on, within the image); false
  // where it needs none, its result decided (Finish tells it).
  virtual bool Head(const std::uint8_t* bytes, std::size_t length, std::uint64_t* offset,
                    std::uint64_t* partLength) = 0;
  // The result, reason, record and location as the format's FindBlock
  // gives them for the whole image, from the part Head asked for (bytes:
  // nullptr where it asked for none). The location then holds what of the
  // head a store needs, and its Held names the part.
  virtual int Finish(const std::uint8_t* bytes, std::size_t length, std::uint8_t* record,
                     Reason* why, std::unique_ptr<BlockLocation>* location) = 0;
};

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
  // (raw, or one with a NewScanner or a NewPartSearch) is searched piece by
  // piece as the image is read, so that an image that can only be of such
  // formats never has to fit in memory.
  bool WholeImage;
  // Whether a piece of an image may belong to this format (first: the
  // image's first piece); nullptr where any piece may.
  bool (*MayBe)(const std::uint8_t* bytes, std::size_t length, bool first);
  // It reads printable text, in which no raw block can stand (the block's
  // byte-order mark is a control character): an image that no other format
  // needing the whole image or searched in parts may be is offered to it
  // before the rest.
  bool Text;
  // Its blocks may show their first bytes plain, so that the raw search
  // takes one for a raw block: where it decodes a block of its own that
  // differs, its block is the image's.
  bool DecodesOverRaw;
  // A search of an image of `size` bytes in pieces (BlockScanner), for a
  // format whose search need not hold the image; nullptr for the others.
  // The file layer finds the block with it and then holds only the part
  // the location names (BlockLocation::Held) for a store.
  std::unique_ptr<BlockScanner> (*NewScanner)(std::uint64_t size);
  // A search of an image of `size` bytes from two parts of it (PartSearch),
  // for a format whose search needs only those; nullptr for the others. An
  // image whose first piece may be of it (MayBe) and that is too large to
  // hold whole without need is read in pieces for the other searches, and
  // only the head and the part are held. Its PlanWrite given the part alone
  // (the location's Held) plans a store that keeps the image's length; one
  // that changes it is made by its NewRewrite from the file.
  std::unique_ptr<PartSearch> (*NewPartSearch)(std::uint64_t size);
  // For a format whose store may rewrite the image whole: the new image
  // with record (66 bytes in the image's byte order) stored, made from old
  // (size bytes; location from its search) as it is read (ImageRewrite),
  // for an image too large to hold or to copy; nullptr with why set when
  // the rewrite would be refused, nullptr for a format without one.
  std::unique_ptr<ImageRewrite> (*NewRewrite)(const std::uint8_t* record,
                                              const BlockLocation& location, const PieceSource& old,
                                              std::uint64_t size, Reason* why);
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
