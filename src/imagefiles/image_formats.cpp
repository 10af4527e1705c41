/*
 * Fills the table that ties each image format to its search, write and plan functions and its
 * refusal text.
 */
#include "imagefiles/image_format.h"
#include "imagefiles/prc_image.h"
#include "imagefiles/raw_image.h"
#include "imagefiles/srecord_image.h"

namespace qvd {

// Tried in this order; the first result other than 0 decides.
const ImageFormat ImageFormats[] = {
    {"raw", FindRawBlock, WriteRawBlock, PlanRawWrite,
     "The file does not contain any configuration data in the raw format."},
    {"PRC", FindPrcBlock, WritePrcBlock, PlanPrcWrite,
     "The file does not contain any configuration data in the PRC format."},
    {"S-record", FindSRecordBlock, WriteSRecordBlock, PlanSRecordWrite,
     "The file does not contain any configuration data in the S-record format."},
};
// Derived from the initialisers, so a row added above is counted without an edit here.
const std::size_t ImageFormatCount = sizeof(ImageFormats) / sizeof(ImageFormats[0]);

}  // namespace qvd
