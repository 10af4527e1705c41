#include "fuzz_common.h"
#include "imagefiles/prc_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return qvd::fuzz::FindAndRewrite(data, size, qvd::FindPrcBlock, qvd::WritePrcBlock);
}
