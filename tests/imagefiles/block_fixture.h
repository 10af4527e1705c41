// Small builders for the image tests: a configuration block and PRC files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvd::test {

using Bytes = std::vector<std::uint8_t>;

// A valid little-endian block (or big-endian when asked) whose other bytes
// are derived from fill, so that two blocks with different fills differ in
// every register byte.
inline Bytes Block(std::uint8_t fill, bool bigEndian = false) {
  Bytes b(66, 0);
  std::memcpy(b.data(), "6281 HAL EXE", 12);
  b[16] = bigEndian ? 0x12 : 0x34;
  b[17] = bigEndian ? 0x34 : 0x12;
  b[18] = bigEndian ? 0x00 : 0x42;
  b[19] = bigEndian ? 0x42 : 0x00;
  for (int i = 20; i < 66; ++i) b[i] = static_cast<std::uint8_t>(fill + i);
  return b;
}

// An S-record text of the data: S3 records of 32 bytes and an S7 end
// record, each line followed by end, the digits in upper or lower case.
inline std::string S3Text(const Bytes& data, bool lower = false, const char* end = "\r\n") {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string text;
  text.reserve(data.size() * 5 / 2 + 64);
  for (std::size_t at = 0; at < data.size(); at += 32) {
    const std::size_t n = data.size() - at < 32 ? data.size() - at : 32;
    Bytes fields = {static_cast<std::uint8_t>(n + 5)};
    for (int k = 3; k >= 0; --k) fields.push_back(static_cast<std::uint8_t>(at >> (8 * k)));
    fields.insert(fields.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + n));
    unsigned sum = 0;
    for (std::uint8_t b : fields) sum += b;
    fields.push_back(static_cast<std::uint8_t>(~sum));
    text += "S3";
    for (std::uint8_t b : fields) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    text += end;
  }
  // S7: count 5, address 0, checksum 0xFA.
  return text + (lower ? "S70500000000fa" : "S70500000000FA") + end;
}

inline void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t GetBe32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A section in its plainest encoded form: literal pieces of up to `piece`
// bytes (at most 128), then the closing 0x00. Pieces shorter than the
// encoder's make a section longer than a save writes it.
inline Bytes LiteralSection(const Bytes& plain, std::size_t piece = 128) {
  Bytes code;
  for (std::size_t at = 0; at < plain.size(); at += piece) {
    const std::size_t n = plain.size() - at < piece ? plain.size() - at : piece;
    code.push_back(static_cast<std::uint8_t>(0x80 + n - 1));
    code.insert(code.end(), plain.begin() + static_cast<std::ptrdiff_t>(at),
                plain.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  code.push_back(0x00);
  return code;
}

// A DATA resource: leading offset, three sections (target offsets 0x10,
// 0x20, 0x30; an empty plain section is the lone 0x00) and a tail.
inline Bytes DataResource(std::uint32_t leading, const Bytes (&plain)[3], const Bytes& tail) {
  Bytes r(4);
  PutBe32(r, 0, leading);
  for (int s = 0; s < 3; ++s) {
    const std::size_t at = r.size();
    r.resize(at + 4);
    PutBe32(r, at, 0x10u * static_cast<std::uint32_t>(s + 1));
    const Bytes code = LiteralSection(plain[s]);
    r.insert(r.end(), code.begin(), code.end());
  }
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

struct Resource {
  std::string Type;  // four characters
  std::uint16_t Id;
  Bytes Contents;
};

// Header of 78 bytes (name, database type, creator, resource count), the
// resource table, two bytes of padding, then the resources in table order.
inline Bytes MakePrc(const std::vector<Resource>& resources, const char* type = "appl") {
  Bytes f(78, 0);
  std::memcpy(f.data(), "TestApp", 7);
  std::memcpy(f.data() + 60, type, 4);
  std::memcpy(f.data() + 64, "QvdT", 4);
  f[76] = static_cast<std::uint8_t>(resources.size() >> 8);
  f[77] = static_cast<std::uint8_t>(resources.size());
  std::size_t offset = 78 + 10 * resources.size() + 2;
  for (const Resource& r : resources) {
    const std::size_t at = f.size();
    f.resize(at + 10);
    std::memcpy(f.data() + at, r.Type.data(), 4);
    f[at + 4] = static_cast<std::uint8_t>(r.Id >> 8);
    f[at + 5] = static_cast<std::uint8_t>(r.Id);
    PutBe32(f, at + 6, static_cast<std::uint32_t>(offset));
    offset += r.Contents.size();
  }
  f.resize(f.size() + 2, 0);
  for (const Resource& r : resources) f.insert(f.end(), r.Contents.begin(), r.Contents.end());
  return f;
}

}  // namespace qvd::test
