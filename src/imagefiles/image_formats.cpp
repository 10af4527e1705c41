#include "imagefiles/image_format.h"
#include "imagefiles/ihex_image.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/srecord_image.h"

namespace qvd {

namespace {

// A PRC file is told by its type in the header of its first piece.
bool MayBePrc(const std::uint8_t* bytes, std::size_t length, bool first) {
  return !first || HasPrcType(bytes, length);
}

bool MayBeSRecord(const std::uint8_t* bytes, std::size_t length, bool /*first*/) {
  return IsSRecordText(bytes, length);
}

}  // namespace

// Tried in this order; the first result other than 0 decides.
const ImageFormat ImageFormats[] = {
    {.Name = "raw",
     .FindBlock = FindRawBlock,
     .WriteBlock = WriteRawBlock,
     .PlanWrite = PlanRawWrite,
     .NotInFormat = Reason::NotInRawFormat,
     .WholeImage = false,
     .MayBe = nullptr,
     .Text = false,
     .DecodesOverRaw = false,
     .NewScanner = nullptr,
     .NewPartSearch = nullptr,
     .NewRewrite = nullptr},
    {.Name = "PRC",
     .FindBlock = FindPrcBlock,
     .WriteBlock = WritePrcBlock,
     .PlanWrite = PlanPrcWrite,
     .NotInFormat = Reason::NotInPrcFormat,
     .WholeImage = false,
     .MayBe = MayBePrc,
     .Text = false,
     .DecodesOverRaw = true,
     .NewScanner = nullptr,
     .NewPartSearch = NewPrcPartSearch,
     .NewRewrite = NewPrcRewrite},
    {.Name = "S-record",
     .FindBlock = FindSRecordBlock,
     .WriteBlock = WriteSRecordBlock,
     .PlanWrite = PlanSRecordWrite,
     .NotInFormat = Reason::NotInSRecordFormat,
     .WholeImage = false,
     .MayBe = MayBeSRecord,
     .Text = true,
     .DecodesOverRaw = false,
     .NewScanner = NewSRecordScanner,
     .NewPartSearch = nullptr,
     .NewRewrite = NewSRecordRewrite},
    // (Its stores keep the length: no rewrite of its own.)
    {.Name = "Intel HEX",
     .FindBlock = FindIHexBlock,
     .WriteBlock = WriteIHexBlock,
     .PlanWrite = PlanIHexWrite,
     .NotInFormat = Reason::NotInIHexFormat,
     .WholeImage = false,
     .MayBe = MayBeIHex,
     .Text = true,
     .DecodesOverRaw = false,
     .NewScanner = NewIHexScanner,
     .NewPartSearch = nullptr,
     .NewRewrite = nullptr},
};
// Derived from the initialisers, so a row added above is counted without an edit here.
const std::size_t ImageFormatCount = sizeof(ImageFormats) / sizeof(ImageFormats[0]);

}  // namespace qvd
