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

struct ImageChange;  // imagefiles/image_format.h
struct FoundBlock;   // imagefiles/image_format.h
struct ImageFormat;  // imagefiles/image_format.h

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

class ConfigContext {
 public:
  ConfigContext();
  ~ConfigContext();
  ConfigContext(const ConfigContext&) = delete;
  ConfigContext& operator=(const ConfigContext&) = delete;

  // --- State (fields in this order) ---------------------------------------
  HAL_STRUCT Record;               // little-endian in memory
  std::uint32_t LcdPowerOffDelay;  // ms, LcdPowerOffDelay; never loaded or saved
  std::uint32_t LcdPowerOnDelay;   // ms, LcdPowerOnDelay; never loaded or saved
  bool Format2Requested;           // panel data format 2 waiting for a width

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
  std::uint32_t RecomputeFrameRate();
  void RecomputePivotLayout();
  void UpdateLineByteCount();
  const char* GetPanelSummary();
  const char* ToMixedCase(const char* text);
  const char* FormatPadded(int width, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // --- Checks: append lines ending in "\n"; return the characters written --
  std::size_t CheckErrors(char* buffer, std::size_t capacity);
  std::size_t CheckWarnings(char* buffer, std::size_t capacity);

  // --- Moving the record in and out of an image (file layer) --------------
  // message: a fixed text explaining a result (may be nullptr to ignore).
  bool LoadHalBlock(const std::uint8_t* image, std::size_t size, const char** message);
  // The same, keeping what was found in *found (may be nullptr) for a store
  // into these bytes. format: the one format to read the image as (its
  // NotInFormat where it finds nothing), or nullptr for every format in order.
  bool LoadHalBlock(const std::uint8_t* image, std::size_t size, const char** message,
                    FoundBlock* found, const ImageFormat* format = nullptr);
  // The image buffer has room for capacity bytes (the file layer gives
  // size + 65,536); *size is updated when a format rebuilds the image.
  bool StoreHalBlock(std::uint8_t* image, std::size_t* size, std::size_t capacity, bool preserve,
                     const char** message);
  // What StoreHalBlock would change in the image, without changing it: the
  // file layer writes only that. False with the message when it would fail.
  // found: what LoadHalBlock found in these very bytes, or nullptr to search
  // (as format alone where that is given, as LoadHalBlock does).
  bool PlanHalStore(const std::uint8_t* image, std::size_t size, bool preserve, ImageChange* change,
                    const char** message, const FoundBlock* found = nullptr,
                    const ImageFormat* format = nullptr);

  // --- Export builders (defined in src/export) ----------------------------
  // Each composes one export file with "\n" line ends into buffer (capacity
  // bytes, zero-terminated, never past its end) and returns its length; 0
  // without writing when buffer is nullptr. build fills "(Build %u)".
  std::size_t BuildAppConfigHeader(char* buffer, std::size_t capacity, unsigned build);
  std::size_t BuildChipHeader(char* buffer, std::size_t capacity, unsigned build);
  // mode: the WinCE mode number of the file name, guard and mode line.
  std::size_t BuildWinCeHeader(char* buffer, std::size_t capacity, unsigned mode, unsigned build);
  std::size_t BuildGenericHeader(char* buffer, std::size_t capacity, unsigned build);
  std::size_t BuildCsv(char* buffer, std::size_t capacity, unsigned build);
  std::size_t BuildHtmlReference(char* buffer, std::size_t capacity, unsigned build);

  // --- end of export builders ---------------------------------------------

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
