// Every setting once: its name in the code, its id (the rows of
// SettingTable carry it; GetSetting, SetSetting and the rest take it) and
// its key, the lower-case name by which 62811cli and the text
// configurations know it. Keys are published: never change one.
#pragma once

#include <cstring>

#include "model/setting_table.h"

// X(Name, id, "key") for each setting, in id order.
// clang-format off
#define QVD_SETTINGS(X) \
  X(Controller, 1, "controller")                                                                    \
  X(ClkiFrequency, 2, "clki_frequency")                                                             \
  X(RegisterAddress, 3, "register_address") /* physical address of the registers */                 \
  X(DisplayBufferAddress, 4, "display_buffer_address") /* physical address of the display buffer */ \
  X(FrameRate, 5, "frame_rate")                                                                     \
  X(LcdPowerOffDelay, 6, "lcd_power_off_delay")                                                     \
  X(LcdPowerOnDelay, 7, "lcd_power_on_delay")                                                       \
  X(RequiredMemory, 8, "required_memory") /* display memory the mode needs */                       \
  X(PixelClock, 9, "pixel_clock")                                                                   \
  X(MemoryClock, 10, "memory_clock")                                                                \
  X(AvailableMemory, 11, "available_memory") /* display memory of the selected part */              \
  X(PanelDataFormat, 12, "panel_data_format") /* colour passive format 1 or 2 */                    \
  X(ProductCode, 13, "product_code")                                                                \
  X(RevisionCode, 14, "revision_code")                                                              \
  X(TftStn, 15, "tft_stn")                                                                          \
  X(DualSingle, 16, "dual_single")                                                                  \
  X(ColorMono, 17, "color_mono")                                                                    \
  X(FplinePolarity, 18, "fpline_polarity")                                                          \
  X(FpframePolarity, 19, "fpframe_polarity")                                                        \
  X(MaskFpshift, 20, "mask_fpshift")                                                                \
  X(DataWidthBits, 21, "data_width_bits") /* the panel data width as a number of bits */            \
  X(DataWidthSelect, 22, "data_width_select") /* the same width as its named choice */              \
  X(BitsPerPixel, 23, "bits_per_pixel")                                                             \
  X(HighPerformance, 24, "high_performance")                                                        \
  X(InputClockDivide, 25, "input_clock_divide")                                                     \
  X(DisplayBlank, 26, "display_blank")                                                              \
  X(FrameRepeat, 27, "frame_repeat")                                                                \
  X(HardwareInvert, 28, "hardware_invert")                                                          \
  X(SoftwareInvert, 29, "software_invert")                                                          \
  X(LutBypass, 30, "lut_bypass")                                                                    \
  X(LcdPowerOverride, 31, "lcd_power_override")                                                     \
  X(HardwarePowerSave, 32, "hardware_power_save")                                                   \
  X(SoftwarePowerSave, 33, "software_power_save")                                                   \
  X(PanelWidth, 34, "panel_width")                                                                  \
  X(PanelHeight, 35, "panel_height")                                                                \
  X(PanelHeightLsb, 36, "panel_height_lsb")                                                         \
  X(PanelHeightMsb, 37, "panel_height_msb")                                                         \
  X(FplineStart, 38, "fpline_start")                                                                \
  X(HorzNonDisplayPeriod, 39, "horz_non_display_period")                                            \
  X(FpframeStart, 40, "fpframe_start")                                                              \
  X(VertNonDisplayStatus, 41, "vert_non_display_status")                                            \
  X(VertNonDisplayPeriod, 42, "vert_non_display_period")                                            \
  X(ModRate, 43, "mod_rate")                                                                        \
  X(Screen1Start, 44, "screen1_start")                                                              \
  X(Screen1StartLsb, 45, "screen1_start_lsb")                                                       \
  X(Screen1StartMsb, 46, "screen1_start_msb")                                                       \
  X(Screen2Start, 47, "screen2_start")                                                              \
  X(Screen2StartLsb, 48, "screen2_start_lsb")                                                       \
  X(Screen2StartMsb, 49, "screen2_start_msb")                                                       \
  X(MemoryAddressOffset, 50, "memory_address_offset")                                               \
  X(Screen1VirtualSize, 51, "screen1_virtual_size")                                                 \
  X(Screen1VirtualSizeLsb, 52, "screen1_virtual_size_lsb")                                          \
  X(Screen1VirtualSizeMsb, 53, "screen1_virtual_size_msb")                                          \
  X(RgbIndex, 54, "rgb_index")                                                                      \
  X(LutAddress, 55, "lut_address")                                                                  \
  X(RedBank, 56, "red_bank")                                                                        \
  X(GreenBank, 57, "green_bank")                                                                    \
  X(BlueBank, 58, "blue_bank")                                                                      \
  X(LutData, 59, "lut_data")                                                                        \
  X(GpioConfig, 60, "gpio_config")                                                                  \
  X(GpioStatus, 61, "gpio_status")                                                                  \
  X(ScratchPad, 62, "scratch_pad")                                                                  \
  X(PivotScanEnable, 63, "pivot_scan_enable")                                                       \
  X(PivotScanSelect, 64, "pivot_scan_select")                                                       \
  X(PortraitMemoryClock, 65, "portrait_memory_clock")                                               \
  X(PivotScanPixelClock, 66, "pivot_scan_pixel_clock")                                              \
  X(LineByteCount, 67, "line_byte_count")
// clang-format on

namespace qvd {

namespace setting {
// Every row becomes a typed constant, so setting::PanelWidth is a SettingId of 34 that can be used
// in constant expressions; this expansion ignores the key. The helper macro is undefined straight
// afterwards so that it does not spread to the files that include this header.
#define QVD_SETTING_ID(name, id, key) constexpr SettingId name = id;
QVD_SETTINGS(QVD_SETTING_ID)
#undef QVD_SETTING_ID
}  // namespace setting

// Pairs an id with its key. Both come from the same X row as the constant in namespace setting, so
// an edit to that row reaches all of them at once. Nothing here owns memory: Key points at a
// string literal, which lives as long as the program, so a caller may keep the pointer.
struct SettingKey {
  // Must equal the row's position plus one, because SettingKeyOf indexes the array by id and does
  // not look at this field.
  SettingId Id;
  const char* Key;
};

// One row per setting, in id order.
constexpr SettingKey SettingKeys[] = {
#define QVD_SETTING_KEY(name, id, key) {id, key},
    QVD_SETTINGS(QVD_SETTING_KEY)
#undef QVD_SETTING_KEY
};

// SettingCount is written by hand in setting_table.h. A row added to QVD_SETTINGS without raising
// it, or the reverse, stops the build here. The loops and the range test below take SettingCount
// as the length of SettingKeys, so they depend on the two being equal.
static_assert(sizeof SettingKeys / sizeof SettingKeys[0] == SettingCount);

namespace detail {
// Compares two terminated strings during compilation, where std::strcmp cannot be used because it
// is not constexpr. For "mod" and "mod_rate" the loop stops with '\0' against '_', and the result
// is false. Neither string is read past its terminator, since a terminator in only one of them
// already counts as a difference.
constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  // The loop ends either at a difference or at the end of a, so equality here means that both
  // strings ended together.
  return *a == *b;
}
// Rows in id order from 1, keys lower case, digits and '_' only, no two alike.
constexpr bool SettingKeysWellFormed() {
  // The whole check is evaluated by the compiler through the static_assert below. For 67 rows the
  // inner loop compares 67 * 66 / 2 = 2211 pairs of keys, none of them at run time.
  for (int i = 0; i < SettingCount; ++i) {
    // Index 0 must hold id 1 and index 66 must hold id 67. A gap, a swap or a repeated id breaks
    // this pattern, and SettingKeyOf would then return the key of another setting.
    if (SettingKeys[i].Id != i + 1) return false;
    // A capital, a blank or a hyphen in a key fails the build. A caller that wants to ignore case
    // therefore only has to lower its own text before the exact comparison in FindSettingKey.
    for (const char* c = SettingKeys[i].Key; *c != '\0'; ++c)
      if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
    // Comparing with the earlier rows alone covers each pair once. A duplicate would leave the
    // later setting out of reach by key, since FindSettingKey returns the first match.
    for (int j = 0; j < i; ++j)
      if (SameText(SettingKeys[i].Key, SettingKeys[j].Key)) return false;
  }
  return true;
}
}  // namespace detail
// Makes a malformed row a compile error instead of a wrong lookup at run time.
static_assert(detail::SettingKeysWellFormed());
// Ties the last name to the last id. A setting appended after LineByteCount needs SettingCount
// raised to 68 and its own name put here.
static_assert(setting::LineByteCount == SettingCount, "the last setting closes the table");

// The key of setting id, or nullptr for an id that is not a setting.
constexpr const char* SettingKeyOf(SettingId id) {
  // Ids count from 1 and the array from 0: id 34 reads SettingKeys[33], which is "panel_width".
  // SettingId is signed, so the lower test turns away negative ids as well as 0 before the
  // subtraction is used as an index.
  return id >= 1 && id <= SettingCount ? SettingKeys[id - 1].Key : nullptr;
}

// The id of key (exactly as written: keys are lower case), or 0.
inline SettingId FindSettingKey(const char* key) {
  // A linear search through the rows. The key must not be null, because strcmp reads it at once,
  // and blanks around it count as part of the text.
  for (const SettingKey& row : SettingKeys)
    if (std::strcmp(row.Key, key) == 0) return row.Id;
  // Ids start at 1, which leaves 0 free to mean "not found". Passing it on to SettingKeyOf gives
  // nullptr, so a failed search stays recognisable.
  return 0;
}

}  // namespace qvd
