// Reading, writing, bounding, naming and explaining settings by id.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/config_context.h"
#include "model/setting_handlers.h"
#include "model/setting_ids.h"

namespace qvd {

namespace {

constexpr std::uint32_t SF_NAME_TAGS = SF_RESERVED | SF_READONLY | SF_WRITEONLY;

// Appends a formatted text at *used within capacity; never overflows.
__attribute__((format(printf, 4, 5))) void Append(char* buffer, std::size_t capacity,
                                                  std::size_t* used, const char* format, ...) {
  // Keeps the unsigned difference capacity - *used from wrapping once the text is past its room.
  if (*used >= capacity) return;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer + *used, capacity - *used, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a cut text must not be counted
  // in full. With capacity 1024 and 1020 used, a 10-character text adds 3, leaving *used at 1023,
  // on the terminating zero.
  if (written > 0) *used += std::min<std::size_t>(written, capacity - *used - 1);
}

// Two rows describe the same field when both register and mask agree; their ids and names may
// differ.
bool SameField(const SettingDesc& a, const SettingDesc& b) {
  return a.Register == b.Register && a.Mask == b.Mask;
}

}  // namespace

namespace handlers {

// Masks the register byte and shifts the field down to bit 0: with mask 0x30, byte 0x2C gives 0x20
// >> 4 = 2. A mask for which BitRange sets no low bit, or a register past 31, reads as 0.
std::uint32_t DefaultRead(const ConfigContext& ctx, const SettingDesc& row) {
  int low = -1;
  BitRange(row.Mask, &low, nullptr);
  if (low < 0 || row.Register >= RegisterCount) return 0;
  return (ctx.Record.Regs[row.Register] & row.Mask) >> low;
}

void DefaultWrite(ConfigContext& ctx, const SettingDesc& row, std::uint32_t value) {
  int low = -1;
  BitRange(row.Mask, &low, nullptr);
  if (low < 0 || row.Register >= RegisterCount) return;
  const std::uint32_t most = FieldMax(row.Mask);
  // The cut keeps value << low inside the mask, so neighbouring fields of the byte survive: for
  // mask 0x30 a request of 5 becomes 3, and byte 0x0C becomes 0x3C.
  if (value > most) value = most;
  std::uint8_t& byte = ctx.Record.Regs[row.Register];
  byte = static_cast<std::uint8_t>((byte & ~row.Mask) | (value << low));
}

}  // namespace handlers

std::uint32_t ConfigContext::GetSetting(SettingId id) {
  const SettingDesc* row = FindSetting(id);
  if (!row) return 0;
  return row->Read ? row->Read(*this, *row) : handlers::DefaultRead(*this, *row);
}

bool ConfigContext::SetSetting(SettingId id, std::uint32_t value) {
  const SettingDesc* row = FindSetting(id);
  if (!row) return false;
  // Has to be read before the write replaces it. A request of 5 that is cut to 3 counts as a
  // change even if 3 was there before, since 5 != 3.
  const std::uint32_t old = GetSetting(id);
  if (row->Write) row->Write(*this, *row, value);
  else handlers::DefaultWrite(*this, *row, value);
  return value != old;
}

std::uint32_t ConfigContext::GetSettingMin(SettingId id) {
  const SettingDesc* row = FindSetting(id);
  return row && row->Minimum ? row->Minimum(*this, *row) : 0;
}

std::uint32_t ConfigContext::GetSettingMax(SettingId id) {
  const SettingDesc* row = FindSetting(id);
  if (!row) return 0;
  // A Maximum handler goes first; without one the mask sets the limit, and a setting outside the
  // registers reports 0.
  if (row->Maximum) return row->Maximum(*this, *row);
  return (row->Flags & SF_REGISTER) ? FieldMax(row->Mask) : 0;
}

bool ConfigContext::GetValueName(SettingId id, std::uint32_t value, const char** name) {
  const SettingDesc* row = FindSetting(id);
  if (!row || !row->ValueName) return false;
  // Asks the handler whether or not SF_NAMED is set, unlike GetSettingText, which needs both the
  // flag and the handler.
  const char* text = row->ValueName(*this, *row, value);
  if (name) *name = text;
  return text != nullptr;
}

const char* ConfigContext::GetSettingText(SettingId id) {
  if (id == setting::Controller) return ControllerNumber;
  char* text = ScratchText();
  const SettingDesc* row = FindSetting(id);
  if (!row) return text;
  const std::uint32_t value = GetSetting(id);
  if ((row->Flags & SF_NAMED) && row->ValueName) {
    const char* name = row->ValueName(*this, *row, value);
    std::snprintf(text, ScratchTextSize, "%s", name ? name : "<ERROR>");
  } else if (row->Flags & SF_HEX) {
    int low = -1, high = -1;
    BitRange(row->Mask, &low, &high);
    // Two digits for each started byte of the field: 4 bits give 2 * ((3 - 0 + 8) / 8) = 2 digits,
    // 16 bits give 4. Where no low bit is found the value gets 8 digits.
    const int digits = low == -1 ? 8 : 2 * ((high - low + 8) / 8);
    std::snprintf(text, ScratchTextSize, "%0*X", digits, static_cast<unsigned>(value));
  } else {
    std::snprintf(text, ScratchTextSize, "%u", static_cast<unsigned>(value));
  }
  return text;
}

// Joins the requested parts, each ending in a space. With name and register, bits 7:6 of register
// 1 read "Name (REG[01h] Bits 7:6)"; LABEL_SHORT turns the location into "REG[01h-b7:6]".
const char* ConfigContext::GetSettingLabel(SettingId id, unsigned parts) {
  char* text = ScratchText();
  const SettingDesc* row = FindSetting(id);
  if (!row) return text;
  const bool isShort = parts & LABEL_SHORT;
  std::size_t used = 0;
  if (parts & LABEL_NAME) {
    const char* name = isShort ? row->ShortName : row->LongName;
    if (name) Append(text, ScratchTextSize, &used, "%s ", name);
  }
  if (parts & LABEL_REGISTER) {
    if (parts & LABEL_NAME) Append(text, ScratchTextSize, &used, "(");
    int low = -1, high = -1;
    BitRange(row->Mask, &low, &high);
    const unsigned index = row->Register;
    if (low == 0 && high == 31) Append(text, ScratchTextSize, &used, "REG[%02Xh]", index);
    else if (low == high)
      Append(text, ScratchTextSize, &used, isShort ? "REG[%02Xh-b%d]" : "REG[%02Xh] Bit %d", index,
             low);
    else
      Append(text, ScratchTextSize, &used, isShort ? "REG[%02Xh-b%d:%d]" : "REG[%02Xh] Bits %d:%d",
             index, high, low);
    if (parts & LABEL_NAME) Append(text, ScratchTextSize, &used, ")");
    Append(text, ScratchTextSize, &used, " ");
  }
  if ((parts & LABEL_ATTRIBUTES) && (row->Flags & SF_NAME_TAGS)) {
    Append(text, ScratchTextSize, &used, "[");
    if (row->Flags & SF_RESERVED)
      Append(text, ScratchTextSize, &used, isShort ? "RSVD," : "RESERVED,");
    if (row->Flags & SF_READONLY)
      Append(text, ScratchTextSize, &used, isShort ? "RO," : "READONLY,");
    if (row->Flags & SF_WRITEONLY)
      Append(text, ScratchTextSize, &used, isShort ? "WO," : "WRITEONLY,");
    // Turns the comma after the last tag into the closing bracket: "[RESERVED,READONLY," becomes
    // "[RESERVED,READONLY]". The test for SF_NAME_TAGS ensures that at least one tag was added.
    text[used - 1] = ']';
    Append(text, ScratchTextSize, &used, " ");
  }
  // Drops the space left by the last part; with nothing added the text stays empty.
  if (used > 0) text[used - 1] = '\0';
  return text;
}

const char* ConfigContext::GetRegisterBreakdown(int index) {
  char* text = TextBuffer();
  if (index < 0 || index >= static_cast<int>(RegisterCount)) return text;
  std::size_t used = 0;
  for (int i = 0; i < SettingCount; ++i) {
    const SettingDesc& row = SettingTable[i];
    if (!(row.Flags & SF_REGISTER) || (row.Flags & SF_RESERVED)) continue;
    if (row.Register != static_cast<std::uint32_t>(index)) continue;
    // Looks only at the rows directly before and after, so rows for the same bits have to stand
    // side by side in SettingTable. An unnamed row among them is then left out.
    const bool shared = (i > 0 && SameField(SettingTable[i - 1], row)) ||
                        (i + 1 < SettingCount && SameField(SettingTable[i + 1], row));
    if (!(row.Flags & SF_NAMED) && shared) continue;
    if (used == 0)
      Append(text, TextBufferSize, &used,
             "Register %04Xh breakdown:", static_cast<unsigned>(index));
    int low = -1, high = -1;
    BitRange(row.Mask, &low, &high);
    Append(text, TextBufferSize, &used, "\n  ");
    if (low == high) Append(text, TextBufferSize, &used, "[Bit%d]  ", low);
    else Append(text, TextBufferSize, &used, "[Bits%d:%d]  ", high, low);
    // Label and value text come from the ring, so a printed row can use two of its 16 buffers;
    // after eight such rows, ring texts a caller still holds from earlier calls are overwritten.
    Append(text, TextBufferSize, &used,
           "%s = ", GetSettingLabel(row.Id, LABEL_NAME | LABEL_ATTRIBUTES | LABEL_SHORT));
    Append(text, TextBufferSize, &used, "%s", GetSettingText(row.Id));
    Append(text, TextBufferSize, &used, (row.Flags & SF_HEX) ? "h " : " ");
    if (row.Unit) Append(text, TextBufferSize, &used, "%s ", row.Unit);
  }
  return text;
}

const char* ConfigContext::GetSettingHelp(std::uint32_t control) {
  char* text = TextBuffer();
  // Unbound settings hold First = Last = 0 and would all match control 0 below.
  if (control == 0) return text;
  std::size_t used = 0;
  for (int i = 0; i < SettingCount; ++i) {
    const SettingDesc& row = SettingTable[i];
    const ControlRange& bound = Controls[i];
    // Last = 0 marks a single control; otherwise both ends belong to the range. The loop goes on
    // after a match, so several settings bound to one control are explained one after another.
    const bool match =
        bound.Last == 0 ? bound.First == control : bound.First <= control && control <= bound.Last;
    if (!match) continue;
    if (row.Help) {
      Append(text, TextBufferSize, &used, "%s\n", row.Help);
      Append(text, TextBufferSize, &used, "%s\n",
             "__________________________________________________");
    }
    Append(text, TextBufferSize, &used, "%s",
           GetSettingLabel(row.Id, LABEL_NAME | LABEL_ATTRIBUTES));
    if (row.Unit) Append(text, TextBufferSize, &used, " (%s)", row.Unit);
    if (row.Id == setting::PanelHeight) {
      Append(text, TextBufferSize, &used, " = %s", row.Formula);
    } else if (row.Id == setting::PanelDataFormat) {
      Append(text, TextBufferSize, &used, " is a derived value.");
    } else if (!(row.Flags & SF_REGISTER)) {
      Append(text, TextBufferSize, &used, " is not a register value.");
    } else {
      Append(text, TextBufferSize, &used, " = ");
      const char* location = GetSettingLabel(row.Id, LABEL_REGISTER | LABEL_SHORT);
      const char* formula = row.Formula ? row.Formula : "%s";
      // Every formula of a register field has exactly one "%s".
      const char* mark = std::strstr(formula, "%s");
      // Puts the location in by hand instead of using the table text as a format, so other percent
      // signs in a formula print as they are. A formula such as "(%s + 1) * 8" becomes
      // "(REG[04h-b6:0] + 1) * 8".
      if (mark) {
        Append(text, TextBufferSize, &used, "%.*s%s%s", static_cast<int>(mark - formula), formula,
               location, mark + 2);
      } else {
        Append(text, TextBufferSize, &used, "%s", formula);
      }
    }
  }
  return text;
}

std::uint32_t ConfigContext::GetRegister(int number, int position) {
  const int index = position >= 0 ? position : number;
  return index >= 0 && index < static_cast<int>(RegisterCount) ? Record.Regs[index] : 0;
}

// Stores the low byte directly, past the setting handlers and their limits: 0x1FF stores 0xFF. An
// index out of range changes nothing.
std::uint32_t ConfigContext::SetRegister(int number, std::uint32_t value, int position) {
  const int index = position >= 0 ? position : number;
  if (index >= 0 && index < static_cast<int>(RegisterCount))
    Record.Regs[index] = static_cast<std::uint8_t>(value & 0xFF);
  return value;
}

bool ConfigContext::GetRegisterNumber(int position, int* number) {
  const int result = position >= 0 && position <= static_cast<int>(RegisterCount) ? position : 31;
  if (number) *number = result;
  return result != static_cast<int>(RegisterCount);
}

bool ConfigContext::SetSettingControls(SettingId id, std::uint32_t first, std::uint32_t last) {
  if (id == 0) return false;
  const SettingDesc* row = FindSetting(id);
  if (!row) return false;
  // Controls runs parallel to SettingTable, so a row's offset in the table is also its index here.
  ControlRange& bound = Controls[row - SettingTable];
  bound.First = first;
  bound.Last = last;
  return true;
}

// Gives the first match in table order, or 0 when there is none, whereas GetSettingHelp covers
// every match.
SettingId ConfigContext::GetControlSetting(std::uint32_t control) {
  for (int i = 0; i < SettingCount; ++i) {
    const ControlRange& bound = Controls[i];
    if ((bound.Last == 0 && bound.First == control) ||
        (bound.First <= control && control <= bound.Last))
      return SettingTable[i].Id;
  }
  return 0;
}

void ConfigContext::GetSettingControls(SettingId id, std::uint32_t* first,
                                       std::uint32_t* last) const {
  const SettingDesc* row = FindSetting(id);
  const ControlRange bound = row ? Controls[row - SettingTable] : ControlRange{};
  if (first) *first = bound.First;
  if (last) *last = bound.Last;
}

}  // namespace qvd
