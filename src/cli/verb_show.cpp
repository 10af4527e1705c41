// show, get and check: reading the configuration.
#include <cstdio>
#include <memory>

#include "cli/verbs.h"
#include "model/register_table.h"

namespace qvd::cli {

namespace {

// The check lines as they stand; returns whether there was an error line.
bool PrintChecks(ConfigContext& ctx) {
  constexpr std::size_t capacity = 4096;
  std::unique_ptr<char[]> text(new char[capacity]);
  text[0] = '\0';
  const std::size_t errors = ctx.CheckErrors(text.get(), capacity);
  PrintText(text.get());
  text[0] = '\0';
  ctx.CheckWarnings(text.get(), capacity);
  PrintText(text.get());
  return errors > 0;
}

int Prepare(ConfigContext& ctx, Args& args) {
  const int status = PrepareConfig(ctx, args);
  return status == ExitOk ? ApplyEdits(ctx, args) : status;
}

}  // namespace

int RunShow(Args& args) {
  if (!args.Rest.empty()) return UsageError("show takes no argument \"" + args.Rest[0] + "\"");
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;

  Print("%s\n\nSettings:\n", ctx.GetPanelSummary());
  for (const SettingDesc& row : SettingTable) {
    const char* unit = row.Unit ? row.Unit : "";
    Print("  %2d  %-22s %s%s%s\n", row.Id, row.ShortName ? row.ShortName : "",
          ctx.GetSettingText(row.Id), *unit ? " " : "", unit);
  }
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
  if (args.Rest.empty()) return UsageError("get needs at least one setting key or id");
  std::vector<SettingId> ids;
  for (const std::string& text : args.Rest) {
    const SettingId id = FindSettingByName(text);
    if (id == 0) return UsageError("no setting is called \"" + text + "\"");
    ids.push_back(id);
  }
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;
  for (SettingId id : ids) Print("%s\n", ctx.GetSettingText(id));
  return ExitOk;
}

int RunCheck(Args& args) {
  if (!args.Rest.empty()) return UsageError("check takes no argument \"" + args.Rest[0] + "\"");
  ConfigContext ctx;
  if (const int status = Prepare(ctx, args)) return status;
  return PrintChecks(ctx) ? ExitCheckErrors : ExitOk;
}

}  // namespace qvd::cli
