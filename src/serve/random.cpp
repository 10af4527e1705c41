#include "serve/random.h"

#include <vector>

namespace qvd::serve {

bool RandomHex(std::size_t count, std::string* text) {
  std::vector<std::uint8_t> bytes(count);
  text->clear();
  if (!SystemRandom(bytes.data(), count)) return false;
  static const char digits[] = "0123456789abcdef";
  for (const std::uint8_t byte : bytes) {
    text->push_back(digits[byte >> 4]);
    text->push_back(digits[byte & 15]);
  }
  return true;
}

}  // namespace qvd::serve
