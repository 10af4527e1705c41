// The control table: which setting each page control shows, or the fixed
// tip of a control without one. The application owns the rows (they list
// its pages' controls) and hands them to the framework when the main window
// is created; the tips and the setting bindings read them from here.
#pragma once

#include <cstdint>

#include "model/setting_table.h"

namespace qvd {

struct ControlDesc {
  SettingId Setting;  // 0: the row carries a fixed tip text
  std::uint32_t First;
  std::uint32_t Last;   // 0 when the row covers one control
  const char* TipText;  // rows without a setting; may contain "%s"
};

// The rows every lookup reads from now on; they must outlive their use.
void SetControlTable(const ControlDesc* rows, int count);
// The first row covering the control, or nullptr.
const ControlDesc* FindControlRow(std::uint32_t control);
// Rows with a setting to ConfigContext::SetSettingControls.
void BindSettingControls();

}  // namespace qvd
