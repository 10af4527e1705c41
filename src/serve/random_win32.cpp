// rand_s of the C runtime draws from the system's generator (RtlGenRandom),
// so the random numbers cost no DLL beyond msvcrt. It is declared only when
// _CRT_RAND_S stands before the first include of <stdlib.h>.
#define _CRT_RAND_S
#include <stdlib.h>

#include <cstdint>

#include "serve/random.h"

namespace qvd::serve {

bool SystemRandom(std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    unsigned int value = 0;
    if (::rand_s(&value) != 0) return false;
    for (int i = 0; i < 4 && done < count; ++i, value >>= 8)
      bytes[done++] = static_cast<std::uint8_t>(value & 0xFF);
  }
  return true;
}

}  // namespace qvd::serve
