// One Intel HEX record as text (no line end) with its checksum, written the
// plain way, for the Intel HEX tests and fuzz target.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qvd::test {

inline std::string IHexRecord(unsigned type, unsigned address,
                              const std::vector<std::uint8_t>& data, bool lower = false) {
  std::vector<std::uint8_t> fields = {
      static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
  fields.insert(fields.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : fields) sum += b;
  fields.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  std::string line = ":";
  char digits[3];
  for (std::uint8_t b : fields) {
    std::snprintf(digits, sizeof digits, lower ? "%02x" : "%02X", b);
    line += digits;
  }
  return line;
}

}  // namespace qvd::test
