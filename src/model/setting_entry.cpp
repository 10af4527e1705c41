/*
 * Judges values entered for settings and lists the names a setting's values can have. A table
 * assigns each writable setting an entry kind, and that kind selects the bounds and whether a bad
 * value is refused, rounded or clamped. The outcome carries the value to store and the message to
 * show, while storing is left to the caller. Names are found by trying each value in a scratch
 * copy of the configuration, because a name can depend on other settings.
 */
#include "model/setting_entry.h"

#include <cstdio>

#include "model/config_context.h"
#include "model/ascii_text.h"
#include "model/setting_ids.h"

namespace qvd {

const char WidthRoundedNote[] =
    "NOTE: The panel width was rounded up to the closest allowable value.\n";
const char TimingClampedNote[] = "NOTE: The %s was set to the closest allowable value.\n";
const char EntryErrorText[] = "ERROR: \"%s\" is not a valid %s!\n";
const char EntryRangeErrorText[] = "ERROR: \"%s\" is not a valid %s (must be between %d and %d)!\n";

namespace {

struct EntryRow {
  SettingId Id;
  EntryKind Kind;
};

// Every setting a page writes, and how; the others are NotWritable.
constexpr EntryRow EntryRows[] = {
    {setting::ClkiFrequency, EntryKind::Clki},
    {setting::RegisterAddress, EntryKind::Any},
    {setting::DisplayBufferAddress, EntryKind::Any},
    {setting::FrameRate, EntryKind::Any},
    {setting::LcdPowerOffDelay, EntryKind::Delay},
    {setting::LcdPowerOnDelay, EntryKind::Delay},
    {setting::PanelDataFormat, EntryKind::Choice},
    {setting::TftStn, EntryKind::Choice},
    {setting::DualSingle, EntryKind::Choice},
    {setting::ColorMono, EntryKind::Choice},
    {setting::FplinePolarity, EntryKind::Choice},
    {setting::FpframePolarity, EntryKind::Choice},
    {setting::MaskFpshift, EntryKind::Choice},
    {setting::DataWidthSelect, EntryKind::Choice},
    {setting::BitsPerPixel, EntryKind::Choice},
    {setting::InputClockDivide, EntryKind::Choice},
    {setting::FrameRepeat, EntryKind::Choice},
    {setting::HardwarePowerSave, EntryKind::Choice},
    {setting::PanelWidth, EntryKind::Width},
    {setting::PanelHeight, EntryKind::Size},
    {setting::FplineStart, EntryKind::Timing},
    {setting::HorzNonDisplayPeriod, EntryKind::Timing},
    {setting::FpframeStart, EntryKind::Timing},
    {setting::VertNonDisplayPeriod, EntryKind::Timing},
    {setting::PivotScanEnable, EntryKind::Choice},
    {setting::PivotScanSelect, EntryKind::Choice},
    {setting::LineByteCount, EntryKind::Size},
};

// The values a page's choice offers: the four depth buttons, else a check
// box or a pair of radio buttons (0 and 1).
bool IsChoiceValue(SettingId id, std::uint32_t value) {
  // For example, 3 bits per pixel is refused here, although the setting's write would accept it
  // and store 8.
  if (id == setting::BitsPerPixel) return value == 1 || value == 2 || value == 4 || value == 8;
  return value <= 1;
}

// The text value would show as, the rest of the configuration as it stands.
std::string TextWith(ConfigContext& ctx, SettingId id, std::uint32_t value) {
  // The value is stored in a trial context, so ctx keeps its settings. Storing it matters because
  // some names, such as the data width's, are worked out from the configuration and not from the
  // value passed in.
  ConfigContext trial;
  trial.State() = ctx.State();
  trial.SetSetting(id, value);
  // A value that does not read back unchanged is not one the setting can hold. Bits per pixel 3,
  // for instance, reads back as 8, so it gets no name.
  if (trial.GetSetting(id) != value) return std::string();
  return trial.GetSettingText(id);
}

// Whether the setting's values have names of their own, and how many values
// to look through.
bool HasNames(ConfigContext& ctx, SettingId id, std::uint32_t* last) {
  const SettingDesc* row = FindSetting(id);
  if (row == nullptr || !(row->Flags & SF_NAMED) || row->ValueName == nullptr) return false;
  *last = ctx.GetSettingMax(id);
  // Keeps the value-by-value search in NamedValues short; a setting with a larger maximum counts
  // as having no names.
  return *last <= 255;
}

}  // namespace

EntryKind EntryKindOf(SettingId id) {
  for (const EntryRow& row : EntryRows)
    if (row.Id == id) return row.Kind;
  return EntryKind::NotWritable;
}

std::string EntryErrorLine(ConfigContext& ctx, SettingId id, const char* typed, bool withRange) {
  const char* name = ctx.GetSettingLabel(id, LABEL_NAME | LABEL_SHORT);
  char line[1400];
  if (withRange) {
    // The casts match the %d of the format. A typed text too long for the line is cut off, not
    // written past its end.
    std::snprintf(line, sizeof line, EntryRangeErrorText, typed, name,
                  static_cast<int>(ctx.GetSettingMin(id)), static_cast<int>(ctx.GetSettingMax(id)));
  } else {
    std::snprintf(line, sizeof line, EntryErrorText, typed, name);
  }
  return line;
}

bool EntryBounds(ConfigContext& ctx, SettingId id, std::uint32_t* low, std::uint32_t* high) {
  switch (EntryKindOf(id)) {
    case EntryKind::Size:
    case EntryKind::Width:
    case EntryKind::Timing:
      *low = ctx.GetSettingMin(id);
      *high = ctx.GetSettingMax(id);
      return true;
    case EntryKind::Delay:
      *low = 0;
      *high = PowerDelayMaxMs;
      return true;
    // The record holds whole kHz, so the limits are set on the truncated value: 390,999 Hz counts
    // as 390 kHz and is refused, while 120,000,999 Hz still counts as 120,000 kHz and is taken.
    case EntryKind::Clki:  // whole kHz above the refused ones, up to the maximum's last Hz
      *low = (ClkiRefusedAtOrBelowKhz + 1) * 1000;
      *high = ClkiMaximumKhz * 1000 + 999;
      return true;
    default:
      return false;
  }
}

EntryOutcome TakeSettingEntry(ConfigContext& ctx, SettingId id, std::uint32_t value,
                              const char* typed) {
  EntryOutcome outcome;
  outcome.Value = value;
  // Shared by the kinds that refuse with a message. It fills outcome in place and returns a copy.
  const auto refuse = [&](bool withRange) {
    outcome.What = EntryOutcome::Refused;
    outcome.Text = EntryErrorLine(ctx, id, typed, withRange);
    outcome.WithBounds = withRange;
    return outcome;
  };
  std::uint32_t low = 0, high = 0;
  // The result can be ignored: kinds without bounds leave both at 0, and their cases below do not
  // use them.
  EntryBounds(ctx, id, &low, &high);
  switch (EntryKindOf(id)) {
    case EntryKind::NotWritable:
      outcome.What = EntryOutcome::Refused;
      return outcome;
    case EntryKind::Choice:
      if (!IsChoiceValue(id, value)) return refuse(false);
      break;
    case EntryKind::Size:
      if (value < low || value > high) return refuse(true);
      break;
    case EntryKind::Width: {
      if (value < low || value > high) return refuse(true);
      const std::uint32_t step = ctx.GetSetting(setting::TftStn) == 1 ? 8 : 16;
      if (value % step != 0) {
        // Rounds up to the next multiple, and only after the range check. On a passive panel, 321
        // becomes (321 / 16 + 1) * 16 = 336.
        outcome.Value = (value / step + 1) * step;
        outcome.What = EntryOutcome::Adjusted;
        outcome.Text = WidthRoundedNote;
        return outcome;
      }
      break;
    }
    case EntryKind::Timing:
      if (value < low || value > high) {
        outcome.Value = value < low ? low : high;
        outcome.What = EntryOutcome::Adjusted;
        char note[400];
        std::snprintf(note, sizeof note, TimingClampedNote, ctx.GetSettingLabel(id, LABEL_NAME));
        outcome.Text = note;
        return outcome;
      }
      break;
    case EntryKind::Delay:
    case EntryKind::Clki:
      // Refused without a range, because the error line would print the model's minimum and
      // maximum, which are not the limits tested here.
      if (value < low || value > high) return refuse(false);
      break;
    case EntryKind::Any:
      break;
  }
  outcome.What = EntryOutcome::Taken;
  return outcome;
}

bool FindValueByName(ConfigContext& ctx, SettingId id, const char* name, std::uint32_t* value) {
  for (const NamedValue& named : NamedValues(ctx, id)) {
    // The first match wins when several values share a name. When nothing matches, *value is left
    // untouched.
    if (EqualIgnoringCase(named.Name.c_str(), name)) {
      *value = named.Value;
      return true;
    }
  }
  return false;
}

std::vector<NamedValue> NamedValues(ConfigContext& ctx, SettingId id) {
  std::uint32_t last = 0;
  std::vector<NamedValue> names;
  if (!HasNames(ctx, id, &last)) return names;
  // HasNames limits last to 255, so the counter cannot wrap past it.
  for (std::uint32_t v = ctx.GetSettingMin(id); v <= last; ++v) {
    std::string text = TextWith(ctx, id, v);
    // Drops values the setting cannot hold (empty text) and those shown as an error, so the list
    // can have gaps.
    if (!text.empty() && text != "<ERROR>") names.push_back({v, std::move(text)});
  }
  return names;
}

std::string ValueNameList(ConfigContext& ctx, SettingId id) {
  std::string list;
  for (const NamedValue& named : NamedValues(ctx, id)) {
    if (!list.empty()) list += ", ";
    // Gives text such as "0=STN, 1=TFT/Q-MIM".
    list += std::to_string(named.Value) + "=" + named.Name;
  }
  return list;
}

}  // namespace qvd
