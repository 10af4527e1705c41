// The platform rows of the General page as the run has them: the five
// fixed rows of pagedesc/general_desc.h and the user-defined row, which
// keeps the last display-buffer address typed for the rest of the run.
#pragma once

#include "pagedesc/general_desc.h"

namespace qvd {

// The row of a platform button (the user-defined row for 1203), or nullptr.
const PlatformRow* FindPlatform(int button);
// Puts the user-defined row back to its start-of-run pair, 00000000 and
// 0000FFE0 (a test starts a run of its own).
void ResetUserDefinedPlatform();

}  // namespace qvd
