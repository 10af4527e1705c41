// What the Registers page remembers for the whole run: for each register
// row, whether the user set the register by hand, the value entered and the
// value the configuration gave it; and the number base of the Modify
// Register dialog. The page is rebuilt at every visit; this bookkeeping is
// not, and opening a file leaves it as it is.
#pragma once

#include <windows.h>

#include <cstdint>

namespace qvd {

enum class RegisterRowState : std::uint8_t {
  None = 0,
  Modified = 1,     // set by hand and, as far as the page knows, still holding it
  Overwritten = 2,  // set by hand, but a later visit found another value
};

struct RegisterRow {
  RegisterRowState State = RegisterRowState::None;
  std::uint32_t ManualValue = 0;    // the whole entry, which may exceed a byte
  std::uint32_t BaselineValue = 0;  // what the configuration gave the register
};

constexpr int RegisterRowCount = 32;

struct RegistersPageState {
  // Every row None with zero values as a run starts.
  RegisterRow Rows[RegisterRowCount] = {};
  // The number base of the Modify Register dialog; hexadecimal at start,
  // kept from one use of the dialog to the next.
  bool EditorHex = true;
};

// The Modify Register dialog (302) for the list row; IDOK when it wrote the
// register and changed the row's bookkeeping in state, IDCANCEL otherwise.
INT_PTR RunRegisterEditor(HWND owner, RegistersPageState& state, int row);

}  // namespace qvd
