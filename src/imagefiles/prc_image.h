// PRC resource databases: the block lies in the compressed DATA resource.
// The three data sections are decoded and searched; a rewrite encodes them
// again, rebuilds the resource, moves the rest of the file when the resource
// changed length and corrects the offsets of the resources behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagefiles/image_format.h"

namespace qvd {

// A decoded section and the rebuilt resource never exceed this many bytes.
constexpr std::size_t PrcBufferSize = 65536;

struct PrcImage : BlockLocation {
  std::uint16_t ResourceCount = 0;
  std::size_t DataIndex = 0;
  int BlockSection = -1;
  std::uint64_t FileSize = 0;
  std::uint64_t ResourceOffset = 0;
  std::uint64_t ResourceLength = 0;
  std::size_t SectionsEnd = 0;  // within the resource, past the third 0x00
  std::uint32_t LeadingOffset = 0;
  std::uint64_t TailLength = 0;
  std::uint32_t SectionOffsets[3] = {};
  bool SectionEmpty[3] = {true, true, true};
  std::vector<std::uint8_t> Decoded[3];
  // The header and the resource table, kept where the file was searched in
  // parts (NewPrcPartSearch): PlanPrcWrite is then given the DATA resource
  // alone, which Held names. Empty where the search had the whole file.
  std::vector<std::uint8_t> Head;

  void Held(std::uint64_t size, std::uint64_t* offset, std::uint64_t* length) const override {
    if (Head.empty()) return BlockLocation::Held(size, offset, length);
    *offset = ResourceOffset;
    *length = ResourceLength;
  }
};

// Decodes the section whose code bytes start at code (available bytes up to
// the end of the resource) into out (room for PrcBufferSize bytes) until the
// code 0x00. On success *length is the decoded length and *consumed the
// number of code bytes read, the 0x00 included. False for an invalid code, a
// section that runs past the available bytes or decodes to more than
// PrcBufferSize bytes.
bool DecodeDataSection(const std::uint8_t* code, std::size_t available, std::uint8_t* out,
                       std::size_t* length, std::size_t* consumed);

// Encodes bytes[0..length) into out (room for capacity bytes), without the
// closing 0x00. False when the encoded form does not fit; *written is the
// encoded length on success.
bool EncodeDataSection(const std::uint8_t* bytes, std::size_t length, std::uint8_t* out,
                       std::size_t capacity, std::size_t* written);

// Whether the image is long enough for a PRC header and has the type of
// one ("appl" or "HACK"); any other image is not PRC.
bool HasPrcType(const std::uint8_t* bytes, std::size_t size);

int FindPrcBlock(const std::uint8_t* bytes, std::size_t size, std::uint8_t* record, Reason* why,
                 std::unique_ptr<BlockLocation>* location);

// The search of FindPrcBlock from two parts of a file of `size` bytes
// (PartSearch): the header and the resource table, then the DATA resource
// they name. The same results, reasons and records for every file.
std::unique_ptr<PartSearch> NewPrcPartSearch(std::uint64_t size);

int WritePrcBlock(const std::uint8_t* record, std::uint8_t* bytes, std::size_t* size,
                  std::size_t capacity, Reason* why);

// The rewrite of WritePrcBlock made from the old file (size bytes) as it is
// read, for a file too large to copy; location: FindPrcBlock's for it.
// nullptr with why set where the rewrite would be refused.
std::unique_ptr<ImageRewrite> NewPrcRewrite(const std::uint8_t* record,
                                            const BlockLocation& location, const PieceSource& old,
                                            std::uint64_t size, Reason* why);

// The change WritePrcBlock makes: worked out from the rebuilt DATA resource
// where that keeps its length, else from the rewrite on a copy. bytes is the
// whole file, or the DATA resource alone where location is from
// NewPrcPartSearch (the change's offset is then within the resource); a
// change of the resource's length is refused then (Reason::OutOfMemory: the
// rest of the file is not there to move), as NewPrcRewrite makes it.
int PlanPrcWrite(const std::uint8_t* record, const std::uint8_t* bytes, std::size_t size,
                 const BlockLocation& location, ImageChange* change, Reason* why);

}  // namespace qvd
