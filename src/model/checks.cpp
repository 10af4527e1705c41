// The error and warning lines of the whole configuration.
#include <cstdarg>
#include <cstdio>

#include "model/config_context.h"
#include "model/setting_ids.h"

namespace qvd {

namespace {

// Formats one message into the room that is left; keeps the count of the
// characters actually written.
class LineWriter {
 public:
  // The buffer is borrowed and must outlive the writer. Nothing is written to it until the first
  // Add, so a caller that gets a count of 0 must not read it as a string.
  LineWriter(char* buffer, std::size_t capacity) : Buffer(buffer), Capacity(capacity) {}

  // The format is argument 2 because the implicit this pointer counts as argument 1.
  __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
    // One character stays reserved for the terminator. This test also keeps the subtraction below
    // from wrapping when the capacity is 0.
    if (!Buffer || Used + 1 >= Capacity) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(Buffer + Used, Capacity - Used, format, args);
    va_end(args);
    if (written <= 0) return;
    // vsnprintf returns the length the whole message would have had, so a cut message counts only
    // for what fitted. With capacity 10 and 4 used, a 12-character message adds 5; Used becomes 9
    // and later messages are dropped.
    const std::size_t room = Capacity - Used - 1;
    Used += static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room;
  }

  std::size_t Written() const { return Used; }

 private:
  char* Buffer;
  std::size_t Capacity;
  std::size_t Used = 0;
};

}  // namespace

std::size_t ConfigContext::CheckErrors(char* buffer, std::size_t capacity) {
  if (!buffer) return 0;
  LineWriter out(buffer, capacity);
  auto name = [this](SettingId id) { return GetSettingLabel(id, LABEL_NAME | LABEL_SHORT); };

  if (GetSetting(setting::TftStn) == 0) {
    // Packs the three settings into one number so that the allowed combinations can be listed: 13
    // is width 1 + 4 + 8, and 5 is the same with ColorMono 0.
    const std::uint32_t k = GetSetting(setting::DataWidthSelect) +
                            4 * GetSetting(setting::DualSingle) +
                            8 * GetSetting(setting::ColorMono);
    if (k != 0 && k != 1 && k != 5 && k != 8 && k != 9 && k != 11 && k != 13)
      out.Add(
          "ERROR: Data Width setting is invalid (please refer to the Hardware Specification).\n");
  }
  if (GetSetting(setting::BitsPerPixel) == 8 && GetSetting(setting::ColorMono) == 0)
    out.Add("ERROR: 8 bits-per-pixel is invalid when in monochrome mode.\n");
  const std::uint32_t powerSave = GetSetting(setting::SoftwarePowerSave);
  if (powerSave == 1 || powerSave == 2)
    out.Add("ERROR: %s is set to a RESERVED value of %u.\n", name(setting::SoftwarePowerSave),
            powerSave);
  if (GetSetting(setting::PanelWidth) < GetSettingMin(setting::PanelWidth))
    out.Add("ERROR: %s is less than the minimum allowed of %u.\n", name(setting::PanelWidth),
            GetSettingMin(setting::PanelWidth));
  if (GetSetting(setting::TftStn) == 1) {
    if (GetSetting(setting::FplineStart) > GetSetting(setting::HorzNonDisplayPeriod))
      out.Add("ERROR: %s is greater than %s.\n", name(setting::FplineStart),
              name(setting::HorzNonDisplayPeriod));
    if (GetSetting(setting::FpframeStart) < 1)
      out.Add("ERROR: %s is less than 1.\n", name(setting::FpframeStart));
    // The values are unsigned, so a start of 0 triggers only the check above and never both.
    if (GetSetting(setting::FpframeStart) > GetSetting(setting::VertNonDisplayPeriod))
      out.Add("ERROR: %s is greater than %s.\n", name(setting::FpframeStart),
              name(setting::VertNonDisplayPeriod));
  }
  return out.Written();
}

std::size_t ConfigContext::CheckWarnings(char* buffer, std::size_t capacity) {
  if (!buffer) return 0;
  LineWriter out(buffer, capacity);

  const std::uint32_t start = GetSetting(setting::Screen1Start);
  const std::uint32_t required = GetSetting(setting::RequiredMemory);
  const std::uint32_t available = GetSetting(setting::AvailableMemory);
  // At most one memory warning appears: first the image that does not fit even from offset 0, then
  // the one pushed out by its start. With 80 KB available, 76 KB required and a start of 8 KB, the
  // second applies.
  if (required > available)
    out.Add("Warning: %s is %u KB, but %u KB is required.\n",
            GetSettingLabel(setting::AvailableMemory, LABEL_NAME | LABEL_SHORT), available / 1024,
            (required + start) / 1024);
  else if (required + start > available)
    out.Add("Warning: The %s will cause the displayed image to exceed %u KB.\n",
            GetSettingLabel(setting::Screen1Start, LABEL_NAME | LABEL_SHORT), available / 1024);

  for (unsigned index = 0; index < RegisterCount; ++index) {
    std::uint32_t used = 0;
    // Gathers the bits of this register that belong to a non-reserved setting; whatever else is
    // set is stray. With used 0x0F, a register value of 0x1F leaves 0x10.
    for (const SettingDesc& row : SettingTable)
      if ((row.Flags & SF_REGISTER) && !(row.Flags & SF_RESERVED) && row.Register == index)
        used |= row.Mask;
    const std::uint32_t stray = Record.Regs[index] & ~used & 0xFFu;
    if (stray == 0) continue;
    // The runs of set bits, lowest first, each " n," or " high:low,".
    char runs[128];
    std::size_t length = 0;
    // For stray 0x16 this builds " 2:1, 4,". Eight bits give at most four runs, so the text stays
    // far below the array size.
    for (int bit = 0; bit < 8;) {
      if (!(stray & (1u << bit))) {
        ++bit;
        continue;
      }
      int high = bit;
      while (high < 7 && (stray & (1u << (high + 1)))) ++high;
      length += high == bit
                    ? std::snprintf(runs + length, sizeof runs - length, " %d,", bit)
                    : std::snprintf(runs + length, sizeof runs - length, " %d:%d,", high, bit);
      bit = high + 1;
    }
    // Stray is nonzero here, so at least one run was written and length is not 0.
    runs[length - 1] = '\0';  // the last comma
    // Clearing the lowest set bit leaves something only when two or more are set, which selects
    // the plural.
    const bool several = (stray & (stray - 1)) != 0;
    out.Add("Warning: REG[%02Xh] bit%s%s set, but should be RESERVED.\n", index, several ? "s" : "",
            runs);
  }
  return out.Written();
}

}  // namespace qvd
