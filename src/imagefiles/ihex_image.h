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
  // Length of the text searched.
  std::uint64_t TextSize = 0;
  // What a store needs of the text: the block records, from the first
  // one's ':' to the last one's checksum.
  std::uint64_t HeldOffset = 0;
  std::uint64_t HeldLength = 0;

  void Held(std::uint64_t /*size*/, std::uint64_t* offset, std::uint64_t* length) const override {
    *offset = HeldOffset;
    *length = HeldLength;
  }
};

// The search over a text handed over in pieces, in order, as it is read
// (BlockScanner: every byte fed is read, a line a piece cuts is kept here).
// Memory: one window of the stream, one line and the records of a window,
// whatever the length of the text.
class IHexScanner final : public BlockScanner {
 public:
  // chunk: data-stream bytes per window (1 to IHexSearchChunk), so that
  // tests can put block edges on window edges.
  explicit IHexScanner(std::size_t chunk = IHexSearchChunk);
  ~IHexScanner() override;
  IHexScanner(const IHexScanner&) = delete;
  IHexScanner& operator=(const IHexScanner&) = delete;

  // The next piece of the text (bytes stays borrowed for the call only);
  // all of it is read: returns length.
  std::size_t Feed(const std::uint8_t* bytes, std::size_t length, bool last) override;
  // True once the text is certain not to be Intel HEX, when the rest need
  // not be read.
  bool RuledOut() const override { return !Text; }
  // The result for the text fed (FindBlock's): 0 when it is no Intel HEX
  // text, -1 when a record is malformed, the end record is missing or
  // anything but line ends follows it, else the search's. record (may be
  // nullptr) and location (may be nullptr) are filled on 1.
  int Finish(std::uint8_t* record, Reason* why, std::unique_ptr<BlockLocation>* location) override;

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

// The search over a text read piece by piece (the format's NewScanner) of
// `size` bytes, with windows of IHexSearchChunk data bytes.
std::unique_ptr<BlockScanner> NewIHexScanner(std::uint64_t size);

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
// differs, all within the block records' data and checksum digits. bytes is
// the whole text, or only the part the location holds (HeldLength bytes
// from HeldOffset on; the change's offset is then within that part).
int PlanIHexWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                  const BlockLocation& location, ImageChange* change, Reason* why);

}  // namespace qvd
