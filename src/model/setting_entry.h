// How a value entered for a setting is taken: the rules of the pages, in
// one place. A page's field and 62811cli's -s take an entry through
// TakeSettingEntry, so both refuse, round or bring to the nearest bound
// exactly the same entries, with the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/setting_table.h"

namespace qvd {

class ConfigContext;

// The Panel page's notes, and the error lines of a refused entry
// ("%s" the text typed, "%s" the setting's short label, the bounds).
extern const char WidthRoundedNote[];     // the width rounded up to its step
extern const char TimingClampedNote[];    // "%s": the setting's name
extern const char EntryErrorText[];       // "ERROR: \"%s\" is not a valid %s!\n"
extern const char EntryRangeErrorText[];  // ... "(must be between %d and %d)!\n"

// The pages' limits where the model gives none.
constexpr std::uint32_t PowerDelayMaxMs = 0xFFFF;
constexpr std::uint32_t ClkiRefusedAtOrBelowKhz = 390;
constexpr std::uint32_t ClkiMaximumKhz = 120000;

// How a page takes an entry for a setting.
enum class EntryKind {
  NotWritable,  // no page writes it from a field or a choice
  Choice,       // radio buttons, a check box or a list: one of its values
  Size,         // refused outside the setting's bounds (with them in the line)
  Width,        // as Size, then rounded up to 8 (TFT) or 16 (passive) pixels
  Timing,       // brought to the nearest bound with a note
  Delay,        // 0 to PowerDelayMaxMs, else refused
  Clki,         // Hz; refused at or below 390 kHz and above 120 MHz
  Any,          // every 32-bit value (the addresses, the frame rate)
};
EntryKind EntryKindOf(SettingId id);

struct EntryOutcome {
  enum Result { Taken, Adjusted, Refused } What = Refused;
  std::uint32_t Value = 0;  // what is to be stored (Taken and Adjusted)
  std::string Text;         // Adjusted: the note; Refused: the error line (each ends in "\n")
  bool WithBounds = false;  // Refused: the line names the setting's bounds
};

// The lowest and the highest entry the pages take for a Size, Width,
// Timing, Delay or Clki setting as the configuration stands (a Timing entry
// outside them is brought to the nearer one); false, leaving both, for the
// other kinds.
bool EntryBounds(ConfigContext& ctx, SettingId id, std::uint32_t* low, std::uint32_t* high);

// Judges value, entered as typed, for setting id in the configuration as it
// stands (the width's step and some bounds depend on other settings). Stores
// nothing. A setting that is NotWritable, or an unknown id, is Refused with
// an empty Text: the caller words that itself.
EntryOutcome TakeSettingEntry(ConfigContext& ctx, SettingId id, std::uint32_t value,
                              const char* typed);

// The error line of a refused entry, in the Diagnostics box's words:
// EntryRangeErrorText with the setting's bounds when withRange, else
// EntryErrorText.
std::string EntryErrorLine(ConfigContext& ctx, SettingId id, const char* typed, bool withRange);

// For a setting with named values: the value whose name is name (letter case
// ignored), found among the setting's values as the configuration stands.
// False when the setting has no names or none is name.
bool FindValueByName(ConfigContext& ctx, SettingId id, const char* name, std::uint32_t* value);

// The names of the setting's values as the configuration stands, in value
// order; none for a setting without names.
struct NamedValue {
  std::uint32_t Value;
  std::string Name;
};
std::vector<NamedValue> NamedValues(ConfigContext& ctx, SettingId id);
// The same as "value=name" pairs joined by ", ".
std::string ValueNameList(ConfigContext& ctx, SettingId id);

}  // namespace qvd
