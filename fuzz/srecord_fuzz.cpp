// The S-record search against the plain reference (srecord_reference.h): it
// must agree with it in result, reason, record and location, and so must the
// search of the text fed in pieces as a file is read. The targets beside it
// check the rest, so that each runs some thousands of inputs a second:
// srecord_windows_fuzz.cpp the windows, srecord_store_fuzz.cpp the plans
// and the rewrites made as they are read, srecord_write_fuzz.cpp the
// rewrites in a buffer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "srecord_reference.h"

namespace qvd::fuzz {
namespace {

void CheckSearch(const Bytes& text, std::uint8_t salt) {
  const RefImage& ref = RefParse(text);
  std::uint8_t record[HalStructSize];
  std::memset(record, 0xEE, sizeof record);
  Reason why = Reason::System;
  std::unique_ptr<BlockLocation> location;
  const int found = FindSRecordBlock(text.data(), text.size(), record, &why, &location);
  Check(found == ref.Result, "result differs from the reference");
  Check(why == ref.Why, "reason differs from the reference");

  // The text read in pieces gives the same.
  {
    std::uint8_t again[HalStructSize];
    Reason againWhy = Reason::NoConfigData;
    std::unique_ptr<BlockLocation> againLocation;
    const int result =
        ScanInPieces(text, std::size_t{1} + salt * 13u % 2048, again, &againWhy, &againLocation);
    Check(result == found && againWhy == why, "the result depends on the pieces read");
    if (found == BLOCK_FOUND) {
      Check(std::memcmp(again, record, HalStructSize) == 0, "the record depends on the pieces");
      const SRecordLocation& a = AsFound(location);
      const SRecordLocation& b = AsFound(againLocation);
      Check(a.BlockOffset == b.BlockOffset && a.Canonical == b.Canonical &&
                a.RewrittenLength == b.RewrittenLength && a.HeldOffset == b.HeldOffset &&
                a.HeldLength == b.HeldLength && b.TextSize == text.size(),
            "the location depends on the pieces read");
    }
  }
  if (found != BLOCK_FOUND) {
    Check(location == nullptr, "a location without a block");
    for (std::uint8_t b : record) Check(b == 0xEE, "record written without a block");
    return;
  }
  Check(std::memcmp(record, ref.Data.data() + ref.BlockOffset, HalStructSize) == 0,
        "record differs");

  // The location against the reference's table.
  const SRecordLocation& at = AsFound(location);
  Check(at.BlockOffset == ref.BlockOffset, "block offset differs");
  std::size_t piece = 0;
  bool textLines = false;
  for (const RefLine& line : ref.Lines) {
    textLines = textLines || line.Type == '?';
    if (line.DataBytes == 0 || line.DataOffset + line.DataBytes <= ref.BlockOffset ||
        line.DataOffset >= ref.BlockOffset + HalStructSize)
      continue;
    Check(piece < at.PieceCount, "a block line is missing");
    const SRecordPiece& p = at.Pieces[piece++];
    Check(p.FileOffset == line.FileOffset && p.DataOffset == line.DataOffset &&
              p.DataBytes == line.DataBytes && p.Type == line.Type,
          "a block line differs");
  }
  Check(piece == at.PieceCount, "a block line too many");
  Check(std::string(at.Terminator, at.TerminatorLength) == ref.Terminator, "terminator differs");
  static Bytes same;
  RefRewrite(ref, record, &same);
  Check(at.RewrittenLength == same.size(), "rewritten length differs");
  const bool plainEnd =
      ref.Terminator == "\r\n" || ref.Terminator == "\n" || ref.Terminator == "\r";
  Check(at.Canonical == (!textLines && plainEnd && same == text), "canonical differs");
}

}  // namespace
}  // namespace qvd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t salt = 0;
  const qvd::fuzz::Bytes text = qvd::fuzz::TextOf(data, size, qvd::fuzz::LineRecipes, &salt);
  qvd::fuzz::CheckSearch(text, salt);
  return 0;
}
