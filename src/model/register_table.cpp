/*
 * Holds the fixed names of the 32 registers and looks up a description by register index. The
 * lookup compares the Index stored in each row and does not use the argument as a subscript, so a
 * bad index can't read outside the table.
 */
#include "model/register_table.h"

namespace qvd {

// Each row's Index equals its position, 0x00 to 0x1F without gaps. A change should keep both in
// step, so that code using either the position or the Index reaches the same register.
const RegisterDesc RegisterTable[32] = {
    {0x00, "REG_REVISION_CODE", "Revision Code Register"},
    {0x01, "REG_MODE_REGISTER_0", "Mode Register 0 Register"},
    {0x02, "REG_MODE_REGISTER_1", "Mode Register 1 Register"},
    {0x03, "REG_MODE_REGISTER_2", "Mode Register 2 Register"},
    {0x04, "REG_HORZ_PANEL_SIZE", "Horizontal Panel Size Register"},
    {0x05, "REG_VERT_PANEL_SIZE_LSB", "Vertical Panel Size Register (LSB)"},
    {0x06, "REG_VERT_PANEL_SIZE_MSB", "Vertical Panel Size Register (MSB)"},
    {0x07, "REG_FPLINE_START_POS", "FPLINE Start Position Register"},
    {0x08, "REG_HORZ_NONDISP_PERIOD", "Horizontal Non-Display Period Register"},
    {0x09, "REG_FPFRAME_START_POS", "FPFRAME Start Position Register"},
    {0x0A, "REG_VERT_NONDISP_PERIOD", "Vertical Non-Display Period Register"},
    {0x0B, "REG_MOD_RATE", "MOD Rate Register"},
    {0x0C, "REG_SCRN1_START_ADDR_LSB", "Screen 1 Start Address Register (LSB)"},
    {0x0D, "REG_SCRN1_START_ADDR_MSB", "Screen 1 Start Address Register (MSB)"},
    {0x0E, "REG_RESERVED_1", "Not Used"},
    {0x0F, "REG_SCRN2_START_ADDR_LSB", "Screen 2 Start Address Register (LSB)"},
    {0x10, "REG_SCRN2_START_ADDR_MSB", "Screen 2 Start Address Register (MSB)"},
    {0x11, "REG_RESERVED_2", "Not Used"},
    {0x12, "REG_PITCH_ADJUST", "Memory Address Offset Register"},
    {0x13, "REG_SCRN1_VERT_SIZE_LSB", "Screen 1 Vertical Size Register (LSB)"},
    {0x14, "REG_SCRN1_VERT_SIZE_MSB", "Screen 1 Vertical Size Register (MSB)"},
    {0x15, "REG_LUT_ADDR", "Look-Up Table Address Register"},
    {0x16, "REG_LUT_BANK_SELECT", "Look-Up Table Bank Select Register"},
    {0x17, "REG_LUT_DATA", "Look-Up Table Data Register"},
    {0x18, "REG_GPIO_CONFIG", "GPIO Configuration Control Register"},
    {0x19, "REG_GPIO_STATUS", "GPIO Status/Control Register"},
    {0x1A, "REG_SCRATCHPAD", "Scratch Pad Register"},
    {0x1B, "REG_PORTRAIT_MODE", "PivotScan Mode Register"},
    {0x1C, "REG_LINE_BYTE_COUNT", "Line Byte Count Register"},
    {0x1D, "REG_NOT_PRESENT_1", "Not Used"},
    {0x1E, "REG_FRAMING", "Not Used"},
    {0x1F, "REG_TEST_MODE", "Not Used"},
};

// Returns a pointer to constant text that stays valid for the whole run, so callers neither copy
// nor free it.
const char* GetRegisterName(int index) {
  for (const RegisterDesc& row : RegisterTable)
    if (row.Index == index) return row.Description;
  // Reached for negative indexes and those above 0x1F. An unused register still has a row: 0x0E
  // gives "Not Used", while 0x20 gives this text.
  return "<ERROR>";
}

}  // namespace qvd
