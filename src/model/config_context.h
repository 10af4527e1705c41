// The one configuration object of a run: the record being edited, the two
// power delays, the panel-format request and the model's text buffers.
//
// Texts returned by this class are BORROWED: they live in the ScratchText
// ring (16 buffers of 1024 bytes, the 17th text reuses the 1st buffer) or in
// the single TextBuffer (4096 bytes, shared by GetRegisterBreakdown and
// GetSettingHelp). A caller that keeps a text beyond a few further calls
// copies it; nobody frees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/hal_struct.h"
#include "model/setting_table.h"

namespace qvd {

constexpr std::size_t ScratchTextSize = 1024;
constexpr std::size_t ScratchTextCount = 16;
constexpr std::size_t TextBufferSize = 4096;

// Parts of GetSettingLabel.
constexpr unsigned LABEL_NAME = 1;
constexpr unsigned LABEL_REGISTER = 2;
constexpr unsigned LABEL_ATTRIBUTES = 4;
constexpr unsigned LABEL_SHORT = 8;

// The controller number shown as the Controller setting's text and in "%s" of tip texts.
inline constexpr char ControllerNumber[] = "62811";

// The configuration itself, as it can be copied and put back: the record
// and the values that go with it (fields in this order).
struct ConfigState {
  HAL_STRUCT Record;               // little-endian in memory
  std::uint32_t LcdPowerOffDelay;  // ms, LcdPowerOffDelay; never loaded or saved
  std::uint32_t LcdPowerOnDelay;   // ms, LcdPowerOnDelay; never loaded or saved
  bool Format2Requested;           // panel data format 2 waiting for a width
};

// The configuration with the model's operations on it. Copying one is
// copying its State (the text buffers and the control bindings are the
// object's own).
class ConfigContext : public ConfigState {
 public:
  ConfigContext();
  ~ConfigContext();
  ConfigContext(const ConfigContext&) = delete;
  ConfigContext& operator=(const ConfigContext&) = delete;

  ConfigState& State() { return *this; }
  const ConfigState& State() const { return *this; }

  // Next buffer of the ring (advanced before use, so the first call hands
  // out buffer 1), emptied; ScratchTextSize bytes, borrowed.
  char* ScratchText();
  // The shared 4096-byte buffer, emptied.
  char* TextBuffer();

  // --- Settings -----------------------------------------------------------
  std::uint32_t GetSetting(SettingId id);
  // Whether the requested value differs from the value read before the write
  // (not the value stored in the end); false for an unknown id.
  bool SetSetting(SettingId id, std::uint32_t value);
  std::uint32_t GetSettingMin(SettingId id);
  std::uint32_t GetSettingMax(SettingId id);
  // False (name left as it was) for an unknown id or a row without names;
  // else *name := the name or nullptr, and the result says whether it is one.
  bool GetValueName(SettingId id, std::uint32_t value, const char** name);
  const char* GetSettingText(SettingId id);
  const char* GetSettingLabel(SettingId id, unsigned parts);
  const char* GetRegisterBreakdown(int index);        // TextBuffer
  const char* GetSettingHelp(std::uint32_t control);  // TextBuffer

  // --- Raw register access (register editor) ------------------------------
  // The index is position when position >= 0, else number.
  std::uint32_t GetRegister(int number, int position);
  std::uint32_t SetRegister(int number, std::uint32_t value, int position);
  bool GetRegisterNumber(int position, int* number);

  // --- Control binding ----------------------------------------------------
  bool SetSettingControls(SettingId id, std::uint32_t first, std::uint32_t last);
  SettingId GetControlSetting(std::uint32_t control);
  void GetSettingControls(SettingId id, std::uint32_t* first, std::uint32_t* last) const;

  // --- Derived values and text helpers ------------------------------------
  // The frame rate of the current values, stored as setting 5; returned.
  std::uint32_t RecomputeFrameRate();
  // The same rate without storing it: the pixel clock the panel gets over
  // the vertical total times the horizontal total, truncated.
  std::uint32_t PanelFrameRate();
  // The pixel clock the panel gets, in Hz: PCLK over the Input Clock Divide.
  std::uint32_t PanelPixelClock();
  // The bytes of one rotated line in PivotScan: the panel width (a power of
  // two not below it unless the PivotScan select bit is set) at the depth.
  std::uint32_t PivotLineBytes();
  void RecomputePivotLayout();
  void UpdateLineByteCount();
  const char* GetPanelSummary();
  const char* ToMixedCase(const char* text);
  const char* FormatPadded(int width, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // --- Checks: append lines ending in "\n"; return the characters written --
  std::size_t CheckErrors(char* buffer, std::size_t capacity);
  std::size_t CheckWarnings(char* buffer, std::size_t capacity);

 private:
  struct ControlRange {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
  };
  std::unique_ptr<char[]> Text;                       // TextBuffer
  std::unique_ptr<char[]> Scratch[ScratchTextCount];  // the ring
  unsigned ScratchPosition = 0;
  // Bound controls of each setting (index id - 1), filled at start-up.
  ControlRange Controls[SettingCount];
};

}  // namespace qvd
