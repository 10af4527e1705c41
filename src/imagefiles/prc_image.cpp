#include "imagefiles/prc_image.h"

#include <algorithm>
#include <cstring>

#include "imagefiles/raw_image.h"
#include "model/hal_struct.h"

namespace qvd {

namespace {

constexpr std::size_t TypeOffset = 60;
constexpr std::size_t CountOffset = 76;
constexpr std::size_t TableOffset = 78;
constexpr std::size_t EntrySize = 10;
// A part search's head holds the longest table there can be.
static_assert(TableOffset + EntrySize * 0xFFFF <= PartSearch::HeadMost);

inline std::uint32_t ReadBe32(const std::uint8_t* p) {
  // Widened before the shift, because a byte of 0x80 or more shifted by 24 as a plain int would
  // run into the sign bit.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
inline void WriteBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t EntryOffset(const std::uint8_t* bytes, std::size_t index) {
  return ReadBe32(bytes + TableOffset + EntrySize * index + 6);
}

// Appends to a buffer of fixed room; remembers when something did not fit.
struct Output {
  std::uint8_t* Bytes;
  std::size_t Capacity;
  std::size_t Length = 0;
  // Once set, the contents are unusable: a later, shorter Put may still fit and be stored behind
  // the gap.
  bool Overflow = false;

  void Put(std::uint8_t b) {
    if (Length < Capacity) Bytes[Length++] = b;
    else Overflow = true;
  }
  void Put(const std::uint8_t* p, std::size_t n) {
    // Length never passes Capacity here, so this subtraction cannot wrap, whereas Length + n
    // could.
    if (Capacity - Length < n) {
      Overflow = true;
      return;
    }
    std::memcpy(Bytes + Length, p, n);
    Length += n;
  }
};

// Runs of equal bytes and literal pieces over b[s..e).
void EncodeRuns(const std::uint8_t* b, std::size_t s, std::size_t e, Output& out) {
  while (true) {
    // t stops at the next run worth a code. A pair of 00 or FF shrinks to one byte, but other
    // values need a code and the value, so they pay only from three on; shorter repeats stay in
    // the literal.
    std::size_t t = s;
    while (t < e) {
      if (t + 1 < e && b[t] == b[t + 1] && (b[t] == 0x00 || b[t] == 0xFF)) break;
      if (t + 2 < e && b[t] == b[t + 1] && b[t] == b[t + 2]) break;
      ++t;
    }
    while (s < t) {
      // A literal code carries its length less one in seven bits, so 200 bytes go out as FF with
      // 128 bytes, then C7 with 72.
      const std::size_t piece = t - s < 128 ? t - s : 128;
      out.Put(static_cast<std::uint8_t>(0x80 + (piece - 1)));
      out.Put(b + s, piece);
      s += piece;
    }
    if (t == e) return;
    const std::uint8_t value = b[t];
    // The limits are what each code range can hold: 40 to 7F for zeros, 10 to 1F for FF, 20 to 3F
    // for other values. A longer run is continued by the next round.
    const std::size_t limit = value == 0x00 ? 64 : value == 0xFF ? 16 : 33;
    std::size_t count = 1;
    while (count < limit && t + count < e && b[t + count] == value) ++count;
    if (value == 0x00) {
      out.Put(static_cast<std::uint8_t>(0x40 + (count - 1)));
    } else if (value == 0xFF) {
      out.Put(static_cast<std::uint8_t>(0x10 + (count - 1)));
    } else {
      // The search above guarantees at least three equal bytes here, so count - 2 is positive;
      // five bytes of 41 become 23 41.
      out.Put(static_cast<std::uint8_t>(0x20 + (count - 2)));
      out.Put(value);
    }
    s = t + count;
  }
}

// 8-byte groups 00 00 00 00 FF .. .. .. wholly inside b[s..e), then runs.
void EncodeFillGroups(const std::uint8_t* b, std::size_t s, std::size_t e, Output& out) {
  for (std::size_t q = s; q + 8 <= e; ++q) {
    if (b[q] == 0 && b[q + 1] == 0 && b[q + 2] == 0 && b[q + 3] == 0 && b[q + 4] == 0xFF) {
      // The decoder rebuilds bytes in code order, so the stretch before the group must go out
      // before the group's own code.
      EncodeRuns(b, s, q, out);
      // A second FF is implied by code 01: 00 00 00 00 FF FF 12 34 becomes 01 12 34. With another
      // value there, code 02 carries that byte as well.
      if (b[q + 5] == 0xFF) {
        const std::uint8_t code[] = {0x01, b[q + 6], b[q + 7]};
        out.Put(code, sizeof code);
      } else {
        const std::uint8_t code[] = {0x02, b[q + 5], b[q + 6], b[q + 7]};
        out.Put(code, sizeof code);
      }
      s = q + 8;
      q = s - 1;  // the loop's ++q starts the next search at s
    }
  }
  EncodeRuns(b, s, e, out);
}

// The rule order of the encoder: first A9 F0 00 .. .. .. 00 .. groups (with
// the stretch before each one encoded by the later rules), then fill groups,
// then runs and literals.
void Encode(const std::uint8_t* b, std::size_t s, std::size_t e, Output& out) {
  for (std::size_t q = s; q + 8 <= e; ++q) {
    if (b[q] == 0xA9 && b[q + 1] == 0xF0 && b[q + 2] == 0x00 && b[q + 6] == 0x00) {
      EncodeFillGroups(b, s, q, out);
      // Code 03 implies a zero fourth byte, so A9 F0 00 00 4E 71 00 05 becomes 03 4E 71 05;
      // otherwise code 04 carries the fourth byte too. The zero at q + 6 is implied by both, which
      // is why the test above demands it.
      if (b[q + 3] == 0x00) {
        const std::uint8_t code[] = {0x03, b[q + 4], b[q + 5], b[q + 7]};
        out.Put(code, sizeof code);
      } else {
        const std::uint8_t code[] = {0x04, b[q + 3], b[q + 4], b[q + 5], b[q + 7]};
        out.Put(code, sizeof code);
      }
      s = q + 8;
      q = s - 1;
    }
  }
  // Encodes the rest behind the last group, or the whole range when there was none.
  EncodeFillGroups(b, s, e, out);
}

}  // namespace

// Decodes one section up to and including its 00 terminator; input that ends before the terminator
// is a failure. out must have room for PrcBufferSize bytes. length and consumed are set on success
// alone, though out may already hold partial data on failure.
bool DecodeDataSection(const std::uint8_t* code, std::size_t available, std::uint8_t* out,
                       std::size_t* length, std::size_t* consumed) {
  std::size_t in = 0;
  std::size_t n = 0;
  // Appends count bytes (from src, or count copies of fill); false when the
  // section would outgrow its buffer.
  auto emit = [&](const std::uint8_t* src, int fill, std::size_t count) {
    if (PrcBufferSize - n < count) return false;
    if (src) std::memcpy(out + n, src, count);
    else std::memset(out + n, fill, count);
    n += count;
    return true;
  };
  while (true) {
    if (in >= available) return false;
    const std::uint8_t c = code[in++];
    const std::size_t left = available - in;
    const std::uint8_t* arg = code + in;
    bool ok = true;
    // The ranges are tested from the top down, so each branch relies on the ones above for its
    // upper bound.
    if (c >= 0x80) {
      const std::size_t count = (c & 0x7Fu) + 1;
      if (left < count) return false;
      ok = emit(arg, 0, count);
      in += count;
    } else if (c >= 0x40) {
      ok = emit(nullptr, 0x00, (c & 0x3Fu) + 1);
    } else if (c >= 0x20) {
      if (left < 1) return false;
      ok = emit(nullptr, arg[0], (c & 0x1Fu) + 2);
      in += 1;
    } else if (c >= 0x10) {
      ok = emit(nullptr, 0xFF, (c & 0x0Fu) + 1);
    } else if (c >= 0x01 && c <= 0x04) {
      // Codes 01 to 04 take 2, 3, 3 and 4 argument bytes; the remaining bytes of the group of
      // eight are implied.
      const std::size_t args =
          c <= 0x02 ? static_cast<std::size_t>(c) + 1 : static_cast<std::size_t>(c);
      if (left < args) return false;
      std::uint8_t group[8];
      switch (c) {
        case 0x01: {
          const std::uint8_t g[8] = {0, 0, 0, 0, 0xFF, 0xFF, arg[0], arg[1]};
          std::memcpy(group, g, 8);
          break;
        }
        case 0x02: {
          const std::uint8_t g[8] = {0, 0, 0, 0, 0xFF, arg[0], arg[1], arg[2]};
          std::memcpy(group, g, 8);
          break;
        }
        case 0x03: {
          const std::uint8_t g[8] = {0xA9, 0xF0, 0, 0, arg[0], arg[1], 0, arg[2]};
          std::memcpy(group, g, 8);
          break;
        }
        default: {
          const std::uint8_t g[8] = {0xA9, 0xF0, 0, arg[0], arg[1], arg[2], 0, arg[3]};
          std::memcpy(group, g, 8);
          break;
        }
      }
      ok = emit(group, 0, 8);
      in += args;
    } else if (c == 0x00) {
      *length = n;
      *consumed = in;
      return true;
    } else {
      return false;  // 0x05 to 0x0F
    }
    if (!ok) return false;
  }
}

// Leaves out the 00 terminator, which the caller must add. written is set on success alone.
bool EncodeDataSection(const std::uint8_t* bytes, std::size_t length, std::uint8_t* out,
                       std::size_t capacity, std::size_t* written) {
  Output output{out, capacity};
  Encode(bytes, 0, length, output);
  if (output.Overflow) return false;
  *written = output.Length;
  return true;
}

bool HasPrcType(const std::uint8_t* bytes, std::size_t size) {
  // The size test covers the type and the resource count, so a caller that got true may read both.
  return bytes && size >= TableOffset &&
         (std::memcmp(bytes + TypeOffset, "appl", 4) == 0 ||
          std::memcmp(bytes + TypeOffset, "HACK", 4) == 0);
}

namespace {

// Where the DATA resource lies in a file of `size` bytes, from its head
// (bytes[0, length): all of the file, or at least its header and table),
// into image: BLOCK_FOUND when it and every resource behind it lie in the
// file, else the search's result and reason.
int LocateData(const std::uint8_t* head, std::size_t length, std::uint64_t size, PrcImage& image,
               Reason* why) {
  *why = Reason::NoConfigData;
  if (!HasPrcType(head, length)) return BLOCK_NONE;
  const std::size_t n = static_cast<std::size_t>(head[CountOffset] << 8 | head[CountOffset + 1]);
  image.ResourceCount = static_cast<std::uint16_t>(n);
  if (n == 0) return *why = Reason::PrcNoData, BLOCK_INVALID;
  const std::size_t tableEnd = TableOffset + EntrySize * n;
  // (A head shorter than the table is a file shorter than it.)
  if (tableEnd > size || tableEnd > length) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
  std::size_t index = 0;
  while (index < n && std::memcmp(head + TableOffset + EntrySize * index, "data", 4) != 0) ++index;
  if (index == n) return *why = Reason::PrcNoData, BLOCK_INVALID;

  // The DATA resource and every resource behind it (which a rewrite moves)
  // must lie in the file, behind the table, in the order of their entries.
  const std::uint64_t offset = EntryOffset(head, index);
  if (offset < tableEnd || offset > size) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
  std::uint64_t previous = offset;
  for (std::size_t k = index + 1; k < n; ++k) {
    const std::uint64_t next = EntryOffset(head, k);
    if (next < previous || next > size) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
    previous = next;
  }
  const std::uint64_t end = index + 1 < n ? EntryOffset(head, index + 1) : size;
  image.FileSize = size;
  image.DataIndex = index;
  image.ResourceOffset = offset;
  image.ResourceLength = end - offset;
  if (image.ResourceLength < 4) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
  return BLOCK_FOUND;
}

// The search of the DATA resource that image locates (resource: its
// ResourceLength bytes): its three sections decoded into image, the block
// in the first section that has one.
int SearchData(const std::uint8_t* resource, PrcImage& image, std::uint8_t* record, Reason* why) {
  const std::size_t length = static_cast<std::size_t>(image.ResourceLength);
  image.LeadingOffset = ReadBe32(resource);
  int result = BLOCK_NONE;
  std::size_t at = 4;
  std::vector<std::uint8_t> buffer(PrcBufferSize);
  for (int s = 0; s < 3; ++s) {
    if (length - at < 4) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
    image.SectionOffsets[s] = ReadBe32(resource + at);
    at += 4;
    std::size_t decoded = 0, consumed = 0;
    if (!DecodeDataSection(resource + at, length - at, buffer.data(), &decoded, &consumed))
      return *why = Reason::PrcUndecodable, BLOCK_INVALID;
    at += consumed;
    if (consumed == 1) continue;  // a lone 0x00: empty section
    image.SectionEmpty[s] = false;
    image.Decoded[s].assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(decoded));
    if (result == BLOCK_NONE) {
      std::size_t blockAt = 0;
      result = FindRawBlockOffset(image.Decoded[s].data(), decoded, why, &blockAt);
      if (result != BLOCK_NONE) image.BlockSection = s;
      if (result == BLOCK_FOUND && record)
        std::memcpy(record, image.Decoded[s].data() + blockAt, HalStructSize);
    }
  }
  image.SectionsEnd = at;
  image.TailLength = length - at;
  return result;
}

// FindPrcBlock from the file's head and then its DATA resource.
class PrcPartSearch final : public PartSearch {
 public:
  explicit PrcPartSearch(std::uint64_t size) : Size(size), Image(std::make_unique<PrcImage>()) {}

  bool Head(const std::uint8_t* bytes, std::size_t length, std::uint64_t* offset,
            std::uint64_t* partLength) override {
    Result = LocateData(bytes, length, Size, *Image, &Why);
    if (Result != BLOCK_FOUND) return false;
    Image->Head.assign(bytes, bytes + TableOffset + EntrySize * Image->ResourceCount);
    *offset = Image->ResourceOffset;
    *partLength = Image->ResourceLength;
    return true;
  }

  int Finish(const std::uint8_t* bytes, std::size_t length, std::uint8_t* record, Reason* why,
             std::unique_ptr<BlockLocation>* location) override {
    if (Result != BLOCK_FOUND) return *why = Why, Result;
    // (Only the resource Head asked for will do.)
    if (!bytes || length != Image->ResourceLength)
      return *why = Reason::PrcUndecodable, BLOCK_INVALID;
    *why = Reason::NoConfigData;
    const int result = SearchData(bytes, *Image, record, why);
    if (result == BLOCK_FOUND && location) *location = std::move(Image);
    return result;
  }

 private:
  const std::uint64_t Size;
  std::unique_ptr<PrcImage> Image;
  int Result = BLOCK_NONE;  // of LocateData, until Head is given
  Reason Why = Reason::NoConfigData;
};

}  // namespace

int FindPrcBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                 std::unique_ptr<BlockLocation>* location) {
  auto image = std::make_unique<PrcImage>();
  int result = LocateData(bytes, size, size, *image, why);
  if (result != BLOCK_FOUND) return result;
  result = SearchData(bytes + image->ResourceOffset, *image, record, why);
  if (result == BLOCK_FOUND && location) *location = std::move(image);
  return result;
}

std::unique_ptr<PartSearch> NewPrcPartSearch(std::uint64_t size) {
  return std::make_unique<PrcPartSearch>(size);
}

namespace {

// The DATA resource of the image found (image: FindPrcBlock's location for
// these bytes; bytes: the image's header and table at least, resource: its
// DATA resource) rebuilt with record stored into rebuilt (room for
// PrcBufferSize bytes; its first 4 bytes, the leading offset, left for the
// caller): the block's section (a copy) with the record, the three sections
// encoded again, the resource's tail as it stands. *length: the rebuilt
// resource's. False with *why set when a resource listed before DATA lies
// behind it (a rewrite would move it) or the rebuilt resource does not fit.
bool RebuildResource(const std::uint8_t* record, const std::uint8_t* bytes,
                     const std::uint8_t* resource, const PrcImage& image, std::uint8_t* rebuilt,
                     std::size_t* length, Reason* why) {
  // The rewrite moves the bytes behind the DATA resource and the offsets of
  // the entries listed after it. A resource listed before it must therefore
  // also lie before it, or its offset would be left pointing at moved bytes.
  for (std::size_t k = 0; k < image.DataIndex; ++k) {
    if (EntryOffset(bytes, k) > image.ResourceOffset) return *why = Reason::PrcUndecodable, false;
  }
  Output out{rebuilt, PrcBufferSize};
  out.Length = 4;  // leading offset, filled in by the caller
  for (int s = 0; s < 3; ++s) {
    std::uint8_t target[4];
    WriteBe32(target, image.SectionOffsets[s]);
    out.Put(target, 4);
    if (!image.SectionEmpty[s]) {
      const std::vector<std::uint8_t>* section = &image.Decoded[s];
      std::vector<std::uint8_t> stored;
      if (s == image.BlockSection) {
        stored = *section;
        std::size_t sectionLength = stored.size();
        WriteRawBlock(record, stored.data(), &sectionLength, sectionLength, why);
        section = &stored;
      }
      std::size_t written = 0;
      if (out.Overflow ||
          !EncodeDataSection(section->data(), section->size(), out.Bytes + out.Length,
                             out.Capacity - out.Length, &written)) {
        out.Overflow = true;
      } else {
        out.Length += written;
      }
    }
    out.Put(0x00);
  }
  if (image.TailLength > out.Capacity - out.Length) out.Overflow = true;
  else out.Put(resource + image.SectionsEnd, static_cast<std::size_t>(image.TailLength));
  if (out.Overflow) return *why = Reason::PrcUndecodable, false;
  *length = out.Length;
  return true;
}

}  // namespace

namespace {

// The rewrite of WritePrcBlock made from the old file as it is read: the
// header and table with the offsets behind the DATA resource moved, the
// bytes up to the resource, the rebuilt resource, the bytes behind it.
// Only the header, the table and the resource are held.
class PrcRewrite final : public ImageRewrite {
 public:
  PrcRewrite(const PieceSource& old, std::uint64_t size) : Old(old), OldSize(size) {}

  bool Start(const std::uint8_t* record, const PrcImage& image, Reason* why) {
    const std::size_t tableEnd = TableOffset + EntrySize * image.ResourceCount;
    // A tail longer than the rebuilt resource's room cannot be rebuilt
    // (RebuildResource's reason), whatever else the resource holds.
    if (image.TailLength > PrcBufferSize) return *why = Reason::PrcUndecodable, false;
    Head.resize(tableEnd);
    std::vector<std::uint8_t> resource(static_cast<std::size_t>(image.ResourceLength));
    Rebuilt.resize(PrcBufferSize);
    std::size_t length = 0;
    if (!ReadOld(0, Head.data(), Head.size()) ||
        !ReadOld(image.ResourceOffset, resource.data(), resource.size()))
      return *why = Reason::ChangedWhileSaved, false;
    if (!RebuildResource(record, Head.data(), resource.data(), image, Rebuilt.data(), &length, why))
      return false;
    Rebuilt.resize(length);
    const std::uint32_t delta = static_cast<std::uint32_t>(length - image.ResourceLength);
    WriteBe32(Rebuilt.data(), image.LeadingOffset + delta);
    for (std::size_t k = image.DataIndex + 1; k < image.ResourceCount; ++k) {
      std::uint8_t* entry = Head.data() + TableOffset + EntrySize * k + 6;
      WriteBe32(entry, ReadBe32(entry) + delta);
    }
    // Header and table, the bytes up to the resource, the resource, the rest.
    const std::uint64_t oldEnd = image.ResourceOffset + image.ResourceLength;
    Parts[0] = {Head.data(), 0, Head.size()};
    Parts[1] = {nullptr, tableEnd, image.ResourceOffset - tableEnd};
    Parts[2] = {Rebuilt.data(), 0, Rebuilt.size()};
    Parts[3] = {nullptr, oldEnd, OldSize - oldEnd};
    return true;
  }

  std::uint64_t Length() const override {
    return Parts[0].Length + Parts[1].Length + Parts[2].Length + Parts[3].Length;
  }
  Reason Why() const override { return Reason::System; }

  bool CopiedFrom(std::uint64_t offset, const PieceSource** from, std::uint64_t* at,
                  std::uint64_t* length) const override {
    std::uint64_t start = 0;
    for (const Part& part : Parts) {
      if (offset < start + part.Length) {
        const std::uint64_t within = offset - start;
        *length = part.Length - within;
        if (part.Bytes) return false;
        *from = &Old;
        *at = part.From + within;
        return true;
      }
      start += part.Length;
    }
    *length = UINT64_MAX;  // (past the end: nothing to copy)
    return false;
  }

  bool ReadAt(std::uint64_t offset, void* bytes, std::size_t length,
              std::size_t* got) const override {
    *got = 0;
    auto* out = static_cast<std::uint8_t*>(bytes);
    std::uint64_t start = 0;
    for (const Part& part : Parts) {
      if (*got == length) break;
      const std::uint64_t at = offset + *got;
      if (at < start + part.Length) {
        const std::uint64_t within = at - start;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - *got, part.Length - within));
        if (part.Bytes) std::memcpy(out + *got, part.Bytes + within, n);
        else if (!ReadOld(part.From + within, out + *got, n)) return false;
        *got += n;
      }
      start += part.Length;
    }
    return true;
  }

 private:
  struct Part {
    const std::uint8_t* Bytes;  // nullptr: the old file's bytes from From
    std::uint64_t From;
    std::uint64_t Length;
  };
  bool ReadOld(std::uint64_t at, std::uint8_t* into, std::size_t length) const {
    std::size_t got = 0;
    return Old.ReadAt(at, into, length, &got) && got == length;
  }

  const PieceSource& Old;
  const std::uint64_t OldSize;
  std::vector<std::uint8_t> Head;
  std::vector<std::uint8_t> Rebuilt;
  Part Parts[4] = {};
};

}  // namespace

std::unique_ptr<ImageRewrite> NewPrcRewrite(const std::uint8_t* record,
                                            const BlockLocation& location, const PieceSource& old,
                                            std::uint64_t size, Reason* why) {
  const auto& image = static_cast<const PrcImage&>(location);
  auto rewrite = std::make_unique<PrcRewrite>(old, size);
  if (!rewrite->Start(record, image, why)) return nullptr;
  if (rewrite->Length() > size + SaveHeadroom) return *why = Reason::RewriteTooLarge, nullptr;
  return rewrite;
}

int WritePrcBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                  std::size_t capacity, Reason* why) {
  std::unique_ptr<BlockLocation> location;
  const int result = FindPrcBlock(bytes, *size, nullptr, why, &location);
  if (result != BLOCK_FOUND) return result;
  const auto& image = static_cast<const PrcImage&>(*location);
  std::vector<std::uint8_t> rebuilt(PrcBufferSize);
  std::size_t length = 0;
  if (!RebuildResource(record, bytes, bytes + image.ResourceOffset, image, rebuilt.data(), &length,
                       why))
    return BLOCK_INVALID;

  const std::size_t oldEnd = image.ResourceOffset + image.ResourceLength;
  const std::size_t newSize = *size - image.ResourceLength + length;
  if (newSize > capacity) return *why = Reason::RewriteTooLarge, BLOCK_INVALID;
  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(image.ResourceLength);
  WriteBe32(rebuilt.data(), image.LeadingOffset + static_cast<std::uint32_t>(delta));

  if (delta != 0 && oldEnd < *size)
    std::memmove(bytes + oldEnd + delta, bytes + oldEnd, *size - oldEnd);
  std::memcpy(bytes + image.ResourceOffset, rebuilt.data(), length);
  for (std::size_t k = image.DataIndex + 1; k < image.ResourceCount; ++k) {
    std::uint8_t* entry = bytes + TableOffset + EntrySize * k + 6;
    WriteBe32(entry, ReadBe32(entry) + static_cast<std::uint32_t>(delta));
  }
  *size = newSize;
  return BLOCK_FOUND;
}

int PlanPrcWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                 const BlockLocation& location, ImageChange* change, Reason* why) {
  // A resource rebuilt to its old length changes only within itself: the
  // difference of the two resources, without a copy of the image. Another
  // length moves the rest of the file: the rewrite on a copy.
  const auto& image = static_cast<const PrcImage&>(location);
  // The whole file, or the DATA resource alone (with the head the search kept).
  const bool part = !image.Head.empty() && size != image.FileSize;
  if (part && size != image.ResourceLength) return *why = Reason::PrcUndecodable, BLOCK_INVALID;
  const std::uint8_t* head = part ? image.Head.data() : bytes;
  const std::uint8_t* resource = part ? bytes : bytes + image.ResourceOffset;
  std::vector<std::uint8_t> rebuilt(PrcBufferSize);
  std::size_t length = 0;
  if (!RebuildResource(record, head, resource, image, rebuilt.data(), &length, why))
    return BLOCK_INVALID;
  if (length != image.ResourceLength) {
    if (part) return *why = Reason::OutOfMemory, BLOCK_INVALID;
    return PlanByRewriting(WritePrcBlock, record, bytes, size, change, why);
  }
  WriteBe32(rebuilt.data(), image.LeadingOffset);
  DescribeDifference(resource, length, rebuilt.data(), length, change);
  if (!part) change->Offset += image.ResourceOffset;
  return BLOCK_FOUND;
}

}  // namespace qvd
