// Motorola S-record images. The data fields of the records in file order,
// with the characters of text lines as they stand, make one data stream in
// which the block is searched. The search runs in the same pass that checks
// and parses the text, over a window of the stream at a time, and keeps only
// where the lines that hold the block lie. A store rewrites the whole text
// the way a full rewrite does (upper-case digits, fresh checksums, the first
// line end after every line); where that would give back the text as it
// stands, only the records that hold the block change, in place. The same
// search reads a file piece by piece (NewSRecordScanner), so that only the
// records holding the block need be held for such a store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"

namespace qvd {

// Data-stream bytes judged per window of the search; each window reaches 65
// bytes into the next, so that a block starting in it is seen whole there.
constexpr std::size_t SRecordSearchChunk = 65536;

// A line that holds block bytes: a record with data or a text line.
struct SRecordPiece {
  std::uint64_t FileOffset = 0;  // its first character ('S' of a record)
  std::uint64_t DataOffset = 0;  // data-stream offset of its first data byte
  std::size_t DataBytes = 0;     // data bytes of a record, characters of a text line
  char Type = 0;                 // '0'..'3', or '?' for a text line
};

struct SRecordLocation : BlockLocation {
  static constexpr std::size_t MaxTerminator = 8;

  std::uint64_t BlockOffset = 0;  // data-stream offset of the block
  // The lines holding the block's 66 bytes, in file order (each holds one
  // at least). A text line read across two pieces of a file may show as
  // two pieces.
  SRecordPiece Pieces[66];
  std::size_t PieceCount = 0;
  // The first run of line ends, or its first line end when the run is
  // longer than MaxTerminator; the rewrite ends every line with it.
  char Terminator[MaxTerminator] = {};
  std::size_t TerminatorLength = 0;
  // Length of the full rewrite (independent of the block's contents).
  std::uint64_t RewrittenLength = 0;
  // Only records, all in upper case, each followed by exactly the
  // terminator (CR LF, LF or CR), the last one too: the full rewrite gives
  // back the text as it stands except for the block records' data digits and
  // checksums, so a store changes those in place.
  bool Canonical = false;
  // The text is canonical but for lower-case digits, in records that lie
  // in more than one page of 4 KiB: the rewrite, of the same length, puts
  // an upper-case digit in place of each, so it differs in those pages.
  bool LowerCaseOverPages = false;
  // The search's reason, which a store that succeeds leaves as well.
  Reason Why = Reason::NoConfigData;
  // Length of the text searched.
  std::uint64_t TextSize = 0;
  // What a store needs of the text: the block records (from the first one's
  // 'S' to the last one's checksum) where it changes only those, else all.
  std::uint64_t HeldOffset = 0;
  std::uint64_t HeldLength = 0;

  void Held(std::uint64_t /*size*/, std::uint64_t* offset, std::uint64_t* length) const override {
    *offset = HeldOffset;
    *length = HeldLength;
  }
};

int FindSRecordBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                     std::unique_ptr<BlockLocation>* location);

// The same search with windows of `chunk` data bytes (1 to
// SRecordSearchChunk) instead of SRecordSearchChunk, so that tests can put
// block edges on window edges.
int FindSRecordBlockInWindows(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                              Reason* why, std::unique_ptr<BlockLocation>* location,
                              std::size_t chunk);

// The same search over a text read piece by piece (BlockScanner) of `size`
// bytes, with windows of SRecordSearchChunk data bytes at most.
std::unique_ptr<BlockScanner> NewSRecordScanner(std::uint64_t size);

// The full rewrite of WriteSRecordBlock made from the text read in pieces
// from old (size bytes; location from its search) as it is asked for; nullptr
// with why set where the rewrite would not fit the save's room.
std::unique_ptr<ImageRewrite> NewSRecordRewrite(const std::uint8_t* record,
                                                const BlockLocation& location,
                                                const PieceSource& old, std::uint64_t size,
                                                Reason* why);

// Rewrites the whole text into bytes (room for capacity bytes); *size is the
// old length in and the new length out. Nothing is written when the new text
// would not fit.
int WriteSRecordBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                      std::size_t capacity, Reason* why);

// The change WriteSRecordBlock makes (with capacity size + SaveHeadroom),
// worked out from the text and the SRecordLocation its search handed over:
// the part of the rewrite that differs from the text. A canonical text
// changes only within the block records. bytes is the whole text, or only
// the part the location holds (HeldLength bytes from HeldOffset on; the
// change's offset is then within that part).
int PlanSRecordWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                     const BlockLocation& location, ImageChange* change, Reason* why);

}  // namespace qvd
