// The id of every setting, by name. The rows of SettingTable carry these
// ids; GetSetting, SetSetting and the rest take them.
#pragma once

#include "model/setting_table.h"

namespace qvd::setting {

constexpr SettingId Controller = 1;
constexpr SettingId ClkiFrequency = 2;
constexpr SettingId RegisterAddress = 3;       // physical address of the registers
constexpr SettingId DisplayBufferAddress = 4;  // physical address of the display buffer
constexpr SettingId FrameRate = 5;
constexpr SettingId LcdPowerOffDelay = 6;
constexpr SettingId LcdPowerOnDelay = 7;
constexpr SettingId RequiredMemory = 8;  // display memory the mode needs
constexpr SettingId PixelClock = 9;
constexpr SettingId MemoryClock = 10;
constexpr SettingId AvailableMemory = 11;  // display memory of the selected part
constexpr SettingId PanelDataFormat = 12;  // colour passive format 1 or 2
constexpr SettingId ProductCode = 13;
constexpr SettingId RevisionCode = 14;
constexpr SettingId TftStn = 15;
constexpr SettingId DualSingle = 16;
constexpr SettingId ColorMono = 17;
constexpr SettingId FplinePolarity = 18;
constexpr SettingId FpframePolarity = 19;
constexpr SettingId MaskFpshift = 20;
constexpr SettingId DataWidthBits = 21;    // the panel data width as a number of bits
constexpr SettingId DataWidthSelect = 22;  // the same width as its named choice
constexpr SettingId BitsPerPixel = 23;
constexpr SettingId HighPerformance = 24;
constexpr SettingId InputClockDivide = 25;
constexpr SettingId DisplayBlank = 26;
constexpr SettingId FrameRepeat = 27;
constexpr SettingId HardwareInvert = 28;
constexpr SettingId SoftwareInvert = 29;
constexpr SettingId LutBypass = 30;
constexpr SettingId LcdPowerOverride = 31;
constexpr SettingId HardwarePowerSave = 32;
constexpr SettingId SoftwarePowerSave = 33;
constexpr SettingId PanelWidth = 34;
constexpr SettingId PanelHeight = 35;
constexpr SettingId PanelHeightLsb = 36;
constexpr SettingId PanelHeightMsb = 37;
constexpr SettingId FplineStart = 38;
constexpr SettingId HorzNonDisplayPeriod = 39;
constexpr SettingId FpframeStart = 40;
constexpr SettingId VertNonDisplayStatus = 41;
constexpr SettingId VertNonDisplayPeriod = 42;
constexpr SettingId ModRate = 43;
constexpr SettingId Screen1Start = 44;
constexpr SettingId Screen1StartLsb = 45;
constexpr SettingId Screen1StartMsb = 46;
constexpr SettingId Screen2Start = 47;
constexpr SettingId Screen2StartLsb = 48;
constexpr SettingId Screen2StartMsb = 49;
constexpr SettingId MemoryAddressOffset = 50;
constexpr SettingId Screen1VirtualSize = 51;
constexpr SettingId Screen1VirtualSizeLsb = 52;
constexpr SettingId Screen1VirtualSizeMsb = 53;
constexpr SettingId RgbIndex = 54;
constexpr SettingId LutAddress = 55;
constexpr SettingId RedBank = 56;
constexpr SettingId GreenBank = 57;
constexpr SettingId BlueBank = 58;
constexpr SettingId LutData = 59;
constexpr SettingId GpioConfig = 60;
constexpr SettingId GpioStatus = 61;
constexpr SettingId ScratchPad = 62;
constexpr SettingId PivotScanEnable = 63;
constexpr SettingId PivotScanSelect = 64;
constexpr SettingId PortraitMemoryClock = 65;
constexpr SettingId PivotScanPixelClock = 66;
constexpr SettingId LineByteCount = 67;

static_assert(LineByteCount == SettingCount, "the last setting closes the table");

}  // namespace qvd::setting
