#include "fuzz_common.h"
#include "plan_check.h"
#include "imagefiles/raw_image.h"

namespace {

// The search over windows of the image, as a reader that sees it piece by
// piece makes it, agrees with the search over the whole image.
void SearchInPieces(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  // The first byte picks the piece length (at least a block).
  const std::size_t piece = qvd::HalStructSize + data[0] % 97;
  qvd::RawBlockScan scan;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t back = at < qvd::HalStructSize - 1 ? at : qvd::HalStructSize - 1;
    const std::size_t length = size - at < piece ? size - at : piece;
    scan.Scan(data + at - back, back + length, at - back);
  }
  qvd::Reason why = qvd::Reason::System;
  std::size_t offset = 0;
  const int whole = qvd::FindRawBlockOffset(data, size, &why, &offset);
  if (scan.Result() != whole || scan.Why() != why) std::abort();
  if (whole == qvd::BLOCK_FOUND && scan.Offset() != offset) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SearchInPieces(data, size);
  qvd::fuzz::PlanAgreesWithWrite(data, size, qvd::FindRawBlock, qvd::WriteRawBlock,
                                 qvd::PlanRawWrite);
  return qvd::fuzz::FindAndRewrite(data, size, qvd::FindRawBlock, qvd::WriteRawBlock);
}
