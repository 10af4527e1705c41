// The control table handed in by the application, and the lookups on it.
#include "ui/framework/control_table.h"

#include "ui/framework/program.h"

namespace qvd {

namespace {
const ControlDesc* Rows = nullptr;
int RowCount = 0;
}  // namespace

void SetControlTable(const ControlDesc* rows, int count) {
  Rows = rows;
  RowCount = rows != nullptr && count > 0 ? count : 0;
}

const ControlDesc* FindControlRow(std::uint32_t control) {
  for (int i = 0; i < RowCount; ++i) {
    const ControlDesc& row = Rows[i];
    const bool covers =
        row.Last == 0 ? control == row.First : row.First <= control && control <= row.Last;
    if (covers) return &row;
  }
  return nullptr;
}

void BindSettingControls() {
  for (int i = 0; i < RowCount; ++i) {
    const ControlDesc& row = Rows[i];
    if (row.Setting != 0) Config().SetSettingControls(row.Setting, row.First, row.Last);
  }
}

}  // namespace qvd
