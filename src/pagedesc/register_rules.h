// The Registers page's bookkeeping, apart from its windows: which rows the
// user set by hand, what became of them when the page was next built, the
// rows' tips and the note that counts the lost ones, and what the Modify
// Register dialog's OK does. The Win32 page and the served page keep it
// the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/config_context.h"

namespace qvd {

enum class RegisterRowState : std::uint8_t {
  None = 0,
  Modified = 1,     // set by hand and, as far as the page knows, still holding it
  Overwritten = 2,  // set by hand, but a later visit found another value
};

// The marker after a row's register number, by RegisterRowState.
inline constexpr const char* RowMarkers[] = {"   ", " *", " !"};

struct RegisterRow {
  RegisterRowState State = RegisterRowState::None;
  std::uint32_t ManualValue = 0;    // the whole entry, which may exceed a byte
  std::uint32_t BaselineValue = 0;  // what the configuration gave the register
};

constexpr int RegisterRowCount = 32;

// What the page remembers for the whole run (opening a file leaves it).
struct RegistersPageState {
  // Every row None with zero values as a run starts.
  RegisterRow Rows[RegisterRowCount] = {};
  // The number base of the Modify Register dialog; hexadecimal at start,
  // kept from one use of the dialog to the next.
  bool EditorHex = true;
};

// The page being built: a row set by hand whose register holds another
// value now was overwritten.
inline void ReconcileRegisterRows(ConfigContext& config, RegistersPageState& state) {
  int number = 0;
  for (int row = 0; row < RegisterRowCount; ++row) {
    RegisterRow& kept = state.Rows[row];
    if (kept.State == RegisterRowState::Modified && config.GetRegisterNumber(row, &number) &&
        config.GetRegister(number, row) != kept.ManualValue)
      kept.State = RegisterRowState::Overwritten;
  }
}

// The list being filled: every row not set by hand takes the register's
// value as its baseline.
inline void RefreshRegisterBaseline(ConfigContext& config, RegistersPageState& state, int row,
                                    int number) {
  if (state.Rows[row].State != RegisterRowState::Modified)
    state.Rows[row].BaselineValue = config.GetRegister(number, row);
}

// The note that counts the rows set by hand and lost, or "".
inline std::string OverwrittenRegistersNote(const RegistersPageState& state) {
  int overwritten = 0;
  int modified = 0;
  for (const RegisterRow& row : state.Rows) {
    overwritten += row.State == RegisterRowState::Overwritten;
    modified += row.State == RegisterRowState::Modified;
  }
  char text[128] = "";
  if (overwritten == 0) return text;
  if (modified == 0)
    std::snprintf(text, sizeof text,
                  "%d manually modified registers have been overwritten by other tabs.\n",
                  overwritten);
  else
    std::snprintf(text, sizeof text,
                  "%d (out of %d) manually modified registers have been overwritten by "
                  "other tabs.\n",
                  overwritten, overwritten + modified);
  return text;
}

// The tip of a list row: the register's fields, then what became of the
// value the user entered. Empty for no row.
inline std::string RegisterRowTip(ConfigContext& config, const RegistersPageState& state, int row) {
  int number = 0;
  if (row < 0 || row >= RegisterRowCount || !config.GetRegisterNumber(row, &number)) return "";
  std::string text = config.GetRegisterBreakdown(number);
  const RegisterRow& kept = state.Rows[row];
  char line[256];
  if (kept.State != RegisterRowState::None)
    text += "\n__________________________________________________";
  if (kept.State == RegisterRowState::Modified) {
    std::snprintf(line, sizeof line,
                  "\n[ * ]  You modified this register manually.  This register's \n"
                  "  value would be %08Xh if it was not modified.",
                  static_cast<unsigned>(kept.BaselineValue));
    text += line;
  } else if (kept.State == RegisterRowState::Overwritten) {
    std::snprintf(line, sizeof line,
                  "\n[ ! ]  You had previously modified this register manually to\n"
                  "  %08Xh, however, when you switched tabs, your\n"
                  "  modification was overwritten.",
                  static_cast<unsigned>(kept.ManualValue));
    text += line;
  }
  return text;
}

// The Modify Register dialog's OK with value, the register having held
// opening when the dialog opened: false when the row already stands as the
// user left it (the dialog closes as Cancel), else the register written
// (its low 8 bits) and the row's bookkeeping changed.
inline bool EnterRegisterValue(ConfigContext& config, RegistersPageState& state, int row,
                               int number, std::uint32_t value, std::uint32_t opening) {
  RegisterRow& kept = state.Rows[row];
  if (value == opening && value != kept.BaselineValue) return false;
  config.SetRegister(number, value, row);
  kept.ManualValue = value;
  kept.State = value != kept.BaselineValue ? RegisterRowState::Modified : RegisterRowState::None;
  return true;
}

}  // namespace qvd
