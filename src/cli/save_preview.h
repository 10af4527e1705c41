// The words of a dry run (--dry-run of write and configure) for what a save
// would write.
#pragma once

#include <string>

#include "imagefiles/config_file.h"

namespace qvd::cli {

// "unchanged", "1 byte differs", "12 bytes differ", or, where the length
// would change, "4096 bytes instead of 4090 (120 rewritten)".
std::string DescribePreview(const SavePreview& preview);

}  // namespace qvd::cli
