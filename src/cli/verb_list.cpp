// list: every setting by its key, with its id, its value, its unit, the
// entries the pages take for it and the names of its values.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/quoting.h"
#include "cli/verbs.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"

namespace qvd::cli {

namespace {

// The values the pages take for id, in words.
std::string EntryText(ConfigContext& ctx, SettingId id) {
  std::uint32_t low = 0, high = 0;
  EntryBounds(ctx, id, &low, &high);
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  switch (EntryKindOf(id)) {
    case EntryKind::NotWritable:
      return "written by no page";
    case EntryKind::Choice:
      return id == setting::BitsPerPixel ? "1, 2, 4 or 8" : "0 or 1";
    case EntryKind::Size:
    case EntryKind::Delay:
    case EntryKind::Clki:
      return range;
    case EntryKind::Width:
      return range + ", rounded up to 8 (TFT) or 16 (passive)";
    case EntryKind::Timing:
      return range + ", else the nearest";
    case EntryKind::Any:
      return IsHexSetting(id) ? "any, in hexadecimal" : "any";
  }
  return "";
}

// The value as a number: 0x-hexadecimal for a setting shown in hexadecimal.
std::string NumberText(SettingId id, std::uint32_t value) {
  const SettingDesc* row = FindSetting(id);
  // Both forms need at most ten characters and the ending null: 0xFFFFFFFF or 4294967295.
  char text[16];
  // A setting without a row counts as decimal. The value 255 gives 0x000000FF or 255.
  std::snprintf(text, sizeof text, row && (row->Flags & SF_HEX) ? "0x%08X" : "%u",
                static_cast<unsigned>(value));
  return text;
}

// The names of id's values as (value, name) pairs.
nlohmann::ordered_json NamesOf(ConfigContext& ctx, SettingId id) {
  // Made an array at once, so that a setting without named values gives [] and not null.
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (const NamedValue& named : NamedValues(ctx, id))
    names.push_back({{"value", named.Value}, {"name", named.Name}});
  return names;
}

}  // namespace

int RunList(Args& args) {
  const bool json = args.Has("--json");
  std::vector<SettingId> ids;
  for (const std::string& arg : args.Rest) {
    const SettingId id = FindSettingByName(arg);
    if (id == 0) return UsageError("no setting is called " + Quoted(arg));
    ids.push_back(id);
  }
  if (ids.empty())
    for (const SettingDesc& row : SettingTable) ids.push_back(row.Id);

  ConfigContext ctx;
  bool bigEndian = false;
  if (const int status = PrepareConfig(ctx, args, &bigEndian)) return status;
  if (const int status = ApplyEdits(ctx, args, bigEndian)) return status;

  if (json) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (SettingId id : ids) {
      const SettingDesc* row = FindSetting(id);
      const EntryKind kind = EntryKindOf(id);
      nlohmann::ordered_json item = {
          {"key", SettingKeyOf(id)},
          {"id", id},
          {"name", row->LongName},
          {"value", ctx.GetSetting(id)},
          {"text", ctx.GetSettingText(id)},
          {"unit", ValueUnit(id) ? ValueUnit(id) : ""},
          {"base", IsHexSetting(id) ? 16 : 10},
          {"writable", kind != EntryKind::NotWritable},
          {"entry", EntryText(ctx, id)},
          {"values", NamesOf(ctx, id)},
      };
      settings.push_back(item);
    }
    const nlohmann::ordered_json document = {
        {"format", "62811cli list"}, {"version", 1}, {"settings", settings}};
    Print("%s\n", document.dump(2).c_str());
    return ExitOk;
  }

  Print("%-24s %3s  %-22s %-7s %-28s %s\n", "KEY", "ID", "VALUE", "UNIT", "ENTRY", "VALUE NAMES");
  for (SettingId id : ids) {
    const std::uint32_t value = ctx.GetSetting(id);
    std::string shown = NumberText(id, value);
    const std::string text = ctx.GetSettingText(id);
    const SettingDesc* row = FindSetting(id);
    // A hexadecimal value's text is its digits: shown once.
    if (!(row->Flags & SF_HEX) && text != shown) shown += " (" + text + ")";
    const char* unit = ValueUnit(id);
    Print("%-24s %3d  %-22s %-7s %-28s %s\n", SettingKeyOf(id), id, shown.c_str(),
          unit ? unit : "-", EntryText(ctx, id).c_str(), ValueNameList(ctx, id).c_str());
  }
  return ExitOk;
}

}  // namespace qvd::cli
