// What the General page remembers for the whole run: the user-defined row
// of its platforms (the five fixed rows are pagedesc/general_desc.h's),
// which keeps the last display-buffer address typed.
#pragma once

#include "pagedesc/general_desc.h"

namespace qvd {

struct GeneralPageState {
  // 00000000 and 0000FFE0 as a run starts.
  PlatformRow UserDefined = UserDefinedAtStart;
};

}  // namespace qvd
