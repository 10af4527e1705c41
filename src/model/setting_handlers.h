// The callbacks of the setting rows that are not plain register fields.
// Internal to the model: the table refers to them, nothing else calls them.
#pragma once

#include "model/setting_table.h"

namespace qvd::handlers {

// The plain register-field behaviour, also used by the callbacks.
std::uint32_t DefaultRead(const ConfigContext& ctx, const SettingDesc& row);
// value is the raw content of the field, not the setting's own unit, so a callback converts first:
// 320 pixels are passed as 39. A value too large for the field is clamped to its maximum.
void DefaultWrite(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);

// The read callbacks return a value in the unit the setting is shown in. They all share one
// signature, whether or not they use the row, so that any of them can stand in any row.
std::uint32_t ReadAvailableMemory(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadBitsPerPixel(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadClki(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadController(ConfigContext& ctx, const SettingDesc& row);
// The reason why the context is not const even for reads: this one updates Format2Requested on the
// way.
std::uint32_t ReadDataFormat(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadDataWidthBits(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadDataWidthSelect(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadDisplayBufferAddress(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadFplineStart(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadFrameRate(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadHorzSize(ConfigContext& ctx, const SettingDesc& row);
// The clocks are computed anew at each read from other settings, so they have no stored copy that
// could become stale, and no write callback either.
std::uint32_t ReadMemoryClock(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadPixelClock(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadPowerOffDelay(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadPowerOnDelay(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadRegisterAddress(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadRequiredMemory(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadScreen1Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadScreen1Virtual(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadScreen2Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t ReadVertSize(ConfigContext& ctx, const SettingDesc& row);

// Lower bounds use the same unit as the matching read. Most are what an empty field reads as, for
// example 16 for MinFplineStart, but MinHorzSize gives 32 where an empty field reads as 8.
std::uint32_t MinBitsPerPixel(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinFpframeStart(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinFplineStart(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinHorzSize(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinScreen1Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinScreen1Virtual(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinScreen2Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MinVertSize(ConfigContext& ctx, const SettingDesc& row);

// Upper bounds may depend on the configuration or on the row's mask, so callers should ask again
// after a change instead of keeping the number.
std::uint32_t MaxBitsPerPixel(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxController(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxFplineStart(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxHorzSize(ConfigContext& ctx, const SettingDesc& row);
// For values split over two registers the bound comes from the rows of both halves, not from the
// row passed in.
std::uint32_t MaxScreen1Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxScreen1Virtual(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxScreen2Start(ConfigContext& ctx, const SettingDesc& row);
std::uint32_t MaxVertSize(ConfigContext& ctx, const SettingDesc& row);

// The write callbacks do not check a value against the bounds above. Keeping within them is up to
// the caller; some writes subtract an offset and would wrap below the minimum.
void WriteBitsPerPixel(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteClki(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteDataFormat(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// Both data-width writes look at the panel type, dual and colour settings to choose the register
// code, so those must be set before the width.
void WriteDataWidthBits(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteDataWidthSelect(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteDisplayBufferAddress(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteFplineStart(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteFrameRate(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteHorzNonDisplay(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// Writing the width, the height or a PivotScan setting also recomputes the layout, which
// overwrites Screen1Start and, with PivotScan on, LineByteCount.
void WriteHorzSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// Gives a row whose value cannot be changed a valid callback that leaves the configuration as it
// is.
void WriteIgnored(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WritePivotScan(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WritePowerOffDelay(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WritePowerOnDelay(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteRegisterAddress(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// A start written here lasts only until the next layout recomputation, so a start of one's own has
// to be written after the sizes.
void WriteScreen1Start(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteScreen1Virtual(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteScreen2Start(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
void WriteVertSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);

// The name callbacks return string literals, which must not be freed or changed, or nullptr when
// they have no text for the value.
const char* NameBitsPerPixel(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// For this one, NameHorzSize and NameVertSize the value is a position in a list of usual choices,
// so a value from the matching read must not be passed in.
const char* NameClki(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameColorMono(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameDataFormat(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameDataWidth(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameDualSingle(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameEnabled(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameHardwareInvert(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameHardwarePowerSave(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameHighPerformance(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameHorzSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NamePolarity(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
// Its names are not contiguous: reserved codes lie between the two useful ones, so a search must
// not stop at the first reserved name.
const char* NameSoftwarePowerSave(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameTftStn(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);
const char* NameVertSize(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value);

}  // namespace qvd::handlers
