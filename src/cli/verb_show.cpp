// show, get and check: reading the configuration.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/quoting.h"
#include "cli/cli_json.h"
#include "cli/verbs.h"
#include "model/register_table.h"

namespace qvd::cli {

namespace {

// The check lines as they stand: the error lines, then the warning lines.
struct Checks {
  std::string Errors;
  std::string Warnings;
};

Checks RunChecks(ConfigContext& ctx) {
  constexpr std::size_t capacity = 4096;
  std::string text(capacity, '\0');
  Checks checks;
  ctx.CheckErrors(text.data(), capacity);
  checks.Errors = text.c_str();
  text.assign(capacity, '\0');
  ctx.CheckWarnings(text.data(), capacity);
  checks.Warnings = text.c_str();
  return checks;
}

// Prints the check lines; returns whether there was an error line.
bool PrintChecks(ConfigContext& ctx) {
  const Checks checks = RunChecks(ctx);
  PrintText(checks.Errors.c_str());
  PrintText(checks.Warnings.c_str());
  return !checks.Errors.empty();
}

int Prepare(ConfigContext& ctx, Args& args) {
  bool bigEndian = false;
  const int status = PrepareConfig(ctx, args, &bigEndian);
  return status == ExitOk ? ApplyEdits(ctx, args, bigEndian) : status;
}

// A clock (kept in Hz) in MHz, as the Clocks page shows it: three decimals,
// six where the value is not a whole number of kHz.
std::string Megahertz(std::uint32_t hz) {
  char text[32];
  if (hz % 1000 == 0)
    std::snprintf(text, sizeof text, "%u.%03u MHz", static_cast<unsigned>(hz / 1000000),
                  static_cast<unsigned>(hz / 1000 % 1000));
  else
    std::snprintf(text, sizeof text, "%u.%06u MHz", static_cast<unsigned>(hz / 1000000),
                  static_cast<unsigned>(hz % 1000000));
  return text;
}

// A setting's value as show prints it, in a unit that is true: the clocks
// in MHz, the memory in bytes, a hexadecimal value with 0x.
std::string ShownValue(ConfigContext& ctx, const SettingDesc& row) {
  const std::string text = ctx.GetSettingText(row.Id);
  if (row.Flags & SF_HEX) return "0x" + text;
  const char* unit = ValueUnit(row.Id);
  // The table gives the clocks the unit the pages show them in, not theirs.
  if (unit && row.Unit && std::strcmp(unit, "Hz") == 0 && std::strcmp(row.Unit, "MHz") == 0)
    return Megahertz(ctx.GetSetting(row.Id));
  return unit ? text + " " + unit : text;
}

Json ChecksJson(const Checks& checks) {
  return Json{{"errors", LinesJson(checks.Errors.c_str())},
              {"warnings", LinesJson(checks.Warnings.c_str())}};
}

int PrintShowJson(ConfigContext& ctx) {
  Json document = JsonDocument("show", 1);
  document["summary"] = ctx.GetPanelSummary();
  Json settings = Json::array();
  for (const SettingDesc& row : SettingTable) settings.push_back(SettingJson(ctx, row.Id));
  document["settings"] = settings;
  Json registers = Json::array();
  for (int index = 0; index < static_cast<int>(RegisterCount); ++index) {
    const std::uint32_t value = ctx.GetRegister(index, -1);
    Json item = {{"index", index}, {"value", value}, {"name", GetRegisterName(index)}};
    // The breakdown's field lines, without the heading and the spaces around.
    Json fields = Json::array();
    for (std::string line : LinesJson(ctx.GetRegisterBreakdown(index))) {
      if (line.rfind("  ", 0) != 0) continue;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      fields.push_back(line.substr(2));
    }
    item["breakdown"] = fields;
    registers.push_back(item);
  }
  document["registers"] = registers;
  document["checks"] = ChecksJson(RunChecks(ctx));
  PrintJson(document);
  return ExitOk;
}

}  // namespace

int RunShow(Args& args) {
  const bool json = args.Has("--json");
  if (!args.Rest.empty()) return UsageError("show takes no argument " + Quoted(args.Rest[0]));
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;
  if (json) return PrintShowJson(ctx);

  Print("%s\n\nSettings:\n", ctx.GetPanelSummary());
  for (const SettingDesc& row : SettingTable)
    Print("  %2d  %-22s %s\n", row.Id, row.ShortName ? row.ShortName : "",
          ShownValue(ctx, row).c_str());
  Print("\nRegisters:\n");
  for (int index = 0; index < static_cast<int>(RegisterCount); ++index) {
    Print("  REG[%02Xh] = %02Xh  %s\n", index, ctx.GetRegister(index, -1), GetRegisterName(index));
    const char* breakdown = ctx.GetRegisterBreakdown(index);
    if (*breakdown) Print("%s\n", breakdown);
  }
  Print("\nChecks:\n");
  PrintChecks(ctx);
  return ExitOk;
}

int RunGet(Args& args) {
  const bool json = args.Has("--json");
  if (args.Rest.empty()) return UsageError("get needs at least one setting key or id");
  std::vector<SettingId> ids;
  for (const std::string& text : args.Rest) {
    const SettingId id = FindSettingByName(text);
    if (id == 0) return UsageError("no setting is called " + Quoted(text));
    ids.push_back(id);
  }
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;
  if (json) {
    Json settings = Json::array();
    for (SettingId id : ids) settings.push_back(SettingJson(ctx, id));
    Json document = JsonDocument("get", 1);
    document["settings"] = settings;
    PrintJson(document);
    return ExitOk;
  }
  for (SettingId id : ids) Print("%s\n", ctx.GetSettingText(id));
  return ExitOk;
}

int RunCheck(Args& args) {
  const bool json = args.Has("--json"), strict = args.Has("--strict");
  if (!args.Rest.empty()) return UsageError("check takes no argument " + Quoted(args.Rest[0]));
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;
  const Checks checks = RunChecks(ctx);
  // --strict: a warning line fails the check as an error line does.
  const bool failed = !checks.Errors.empty() || (strict && !checks.Warnings.empty());
  if (json) {
    Json document = JsonDocument("check", 1);
    document["strict"] = strict;
    document["passed"] = !failed;
    document.update(ChecksJson(checks));
    PrintJson(document);
  } else {
    PrintText(checks.Errors.c_str());
    PrintText(checks.Warnings.c_str());
  }
  return failed ? ExitCheckErrors : ExitOk;
}

}  // namespace qvd::cli
