// Intel HEX images. The data fields of the data records (type 00) in file
// order make one data stream in which the block is searched; the addresses
// the records carry are checked as part of the record and never used to
// place data. The scanner reads the text in pieces of any size, keeps at
// most one line of it (the one a piece cuts) and, of the records, only
// where those that reach the current window of the search lie. A store
// rewrites the records that hold the block, in place and at the same
// length: new data digits and a fresh checksum in the record's own digit
// case; its line end and everything else stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefiles/image_format.h"
#include "model/hal_struct.h"

namespace qvd {

// Data-stream bytes judged per window of the search; each window reaches 65
// bytes into the next, so that a block starting in it is seen whole there.
constexpr std::size_t IHexSearchChunk = 65536;

// A data record that holds block bytes.
struct IHexPiece {
  std::uint64_t FileOffset = 0;  // its ':'
  std::uint64_t DataOffset = 0;  // data-stream offset of its first data byte
  std::size_t DataBytes = 0;
  bool Lower = false;  // its letters are written in lower case
};

struct IHexLocation : BlockLocation {
  std::uint64_t BlockOffset = 0;  // data-stream offset of the block
  // The records holding the block's 66 bytes, in file order (each holds one
  // at least).
  IHexPiece Pieces[HalStructSize];
  std::size_t PieceCount = 0;
  // The search's reason, which a store that succeeds leaves as well.
  Reason Why = Reason::NoConfigData;
};

// The search over a text handed over in pieces, in order, as it is read.
// Memory: one window of the stream, one line and the records of a window,
// whatever the length of the text.
class IHexScanner final : public PieceSearch {
 public:
  // chunk: data-stream bytes per window (1 to IHexSearchChunk), so that
  // tests can put block edges on window edges.
  explicit IHexScanner(std::size_t chunk = IHexSearchChunk);
  ~IHexScanner() override;
  IHexScanner(const IHexScanner&) = delete;
  IHexScanner& operator=(const IHexScanner&) = delete;

  // The next piece of the text (bytes stays borrowed for the call only).
  // False once the text is certain not to be Intel HEX, when the rest need
  // not be read.
  bool Feed(const std::uint8_t* bytes, std::size_t length) override;
  // The result for the text fed (FindBlock's): 0 when it is no Intel HEX
  // text, -1 when a record is malformed, the end record is missing or
  // anything but line ends follows it, else the search's. record (may be
  // nullptr) and location (may be nullptr) are filled on 1.
  int Finish(std::uint8_t* record, Reason* why, std::unique_ptr<BlockLocation>* location) override;
  // The records that hold the block, from the first one's ':' to the last
  // one's checksum.
  void Span(const BlockLocation& location, std::uint64_t* from, std::uint64_t* to) const override;
  void Rebase(BlockLocation& location, std::uint64_t from) const override;

 private:
  struct Window;
  void AddCarry(const std::uint8_t* bytes, std::size_t length, std::uint64_t offset);
  void TakeCarry();
  void TakeLine(const std::uint8_t* line, std::size_t length, std::uint64_t offset);
  bool TakeRecord(const std::uint8_t* line, std::size_t length, std::uint64_t offset);
  void Fail(Reason why);

  std::unique_ptr<Window> Stream;
  std::uint64_t FileAt = 0;     // file offset of the next byte fed
  std::uint64_t LineStart = 0;  // file offset of the line being carried
  std::uint8_t Carry[528] = {};
  std::size_t Carried = 0;
  bool CarryTooLong = false;   // the line being carried is longer than any record
  std::uint8_t LongFirst = 0;  // the first character of such a line
  bool Text = true;            // the text may still be Intel HEX
  bool Failed = false;         // a record was malformed (or followed the end)
  Reason FailedWhy = Reason::IHexCorrupted;
  bool Ended = false;     // the end record was read
  bool SeenLine = false;  // a line that is not blank
  int FirstCase = 0;      // of the first record with letters: 1 upper, 2 lower
};

bool MayBeIHex(const std::uint8_t* bytes, std::size_t length, bool first);

std::unique_ptr<PieceSearch> SearchIHexInPieces();

int FindIHexBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                  std::unique_ptr<BlockLocation>* location);

// The same search over a text fed in pieces of `piece` bytes, with windows
// of `chunk` data bytes.
int FindIHexBlockInPieces(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record,
                          Reason* why, std::unique_ptr<BlockLocation>* location, std::size_t piece,
                          std::size_t chunk);

// Rewrites the block records in place; the length never changes.
int WriteIHexBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                   std::size_t capacity, Reason* why);

// The change WriteIHexBlock makes, from the text and the IHexLocation its
// search handed over: the bytes from the first to the last digit that
// differs, all within the block records' data and checksum digits.
int PlanIHexWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                  const BlockLocation& location, ImageChange* change, Reason* why);

}  // namespace qvd
