// What the Registers page remembers for the whole run (RegistersPageState,
// in pagedesc/register_rules.h with the rules it is kept by), and the
// Modify Register dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "pagedesc/register_rules.h"

namespace qvd {

// The Modify Register dialog (302) for the list row; IDOK when it wrote the
// register and changed the row's bookkeeping in state, IDCANCEL otherwise.
INT_PTR RunRegisterEditor(HWND owner, RegistersPageState& state, int row);

}  // namespace qvd
