// diff: the settings, register bytes and record fields in which two
// configurations differ, each read from an image or a text configuration.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_json.h"
#include "cli/streams.h"
#include "cli/text_config.h"
#include "cli/verbs.h"
#include "model/setting_ids.h"

namespace qvd::cli {

namespace {

// One of the two configurations, as read.
struct Side {
  std::string Path;
  bool Text = false;       // a text configuration, else an image
  bool BigEndian = false;  // the order the record was stored in
  bool OwnOrder = false;   // a text configuration without byte_order: the other side's order
  ConfigContext Ctx;
};

int Read(Side& side) {
  // "-" (standard input) and a pipe are read once, and told by their bytes.
  const std::string* input = nullptr;
  std::string piped, text, error;
  Failure failure;
  bool longer = false, isPipe = false;
  if (IsStandardInput(side.Path)) {
    if (!StandardInputBytes(&input, &failure)) input = nullptr;  // LoadImageFile says why
  } else if (ReadPipe(side.Path, std::size_t{1} << 30, &piped, &longer, &isPipe, &failure)) {
    input = &piped;
  } else if (isPipe) {
    std::fprintf(stderr, "62811cli: %s: the file could not be read: %s\n", side.Path.c_str(),
                 FailureText(failure).c_str());
    return ExitOpenFailed;
  }
  const bool isText =
      input ? IsTextConfig(input->data(), input->size()) : StartsAsTextConfig(side.Path);
  if (!isText) {
    side.Text = false;
    FoundBlock found;
    if (input && !IsStandardInput(side.Path))
      return LoadImageBytes(side.Ctx, side.Path, *input, &found, &side.BigEndian) ? ExitOk
                                                                                  : ExitOpenFailed;
    return LoadImageFile(side.Ctx, side.Path, &side.BigEndian) ? ExitOk : ExitOpenFailed;
  }
  side.Text = true;
  TextConfig config;
  if (input && !IsStandardInput(side.Path)) {
    text = *input;
  } else if (!ReadTextConfigFile(side.Path, &text, &failure)) {
    std::fprintf(stderr, "62811cli: %s: the file could not be read: %s\n", side.Path.c_str(),
                 FailureText(failure).c_str());
    return ExitOpenFailed;
  }
  if (!ParseTextConfig(side.Path, text, false, &config, &error)) {
    std::fprintf(stderr, "62811cli: %s\n", error.c_str());
    return ExitOpenFailed;
  }
  // As -c FILE applies it to the starting configuration.
  PrepareConfig(side.Ctx, Args());
  side.BigEndian = config.ByteOrder == 2;
  side.OwnOrder = config.ByteOrder == 0;
  if (ApplyTextConfig(side.Ctx, config, false, side.BigEndian) != ExitOk) return ExitOpenFailed;
  return ExitOk;
}

// The register address as the target program reads it: the configuration
// keeps it in the order of the image it came from, so two images of either
// order that hold the same address compare equal.
std::uint32_t TargetRegisterAddress(const Side& side) {
  const std::uint32_t stored = side.Ctx.Record.RegisterAddress;
  return side.BigEndian ? __builtin_bswap32(stored) : stored;
}

std::uint32_t ValueOf(Side& side, SettingId id) {
  if (id == setting::RegisterAddress) return TargetRegisterAddress(side);
  return side.Ctx.GetSetting(id);
}

std::string TextOf(Side& side, SettingId id) {
  if (id != setting::RegisterAddress) return side.Ctx.GetSettingText(id);
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(TargetRegisterAddress(side)));
  return text;
}

struct SettingDifference {
  SettingId Id;
  std::uint32_t A, B;
  std::string TextA, TextB;
};

struct Differences {
  std::vector<SettingDifference> Settings;
  std::vector<int> Registers;
  std::vector<int> Fields;
  bool Same() const { return Settings.empty() && Registers.empty() && Fields.empty(); }
};

Differences Compare(Side& a, Side& b) {
  Differences found;
  for (const SettingDesc& row : SettingTable) {
    SettingDifference d{row.Id, ValueOf(a, row.Id), ValueOf(b, row.Id), TextOf(a, row.Id),
                        TextOf(b, row.Id)};
    if (d.A != d.B || d.TextA != d.TextB) found.Settings.push_back(d);
  }
  for (int index = 0; index < static_cast<int>(RegisterCount); ++index)
    if (a.Ctx.GetRegister(index, -1) != b.Ctx.GetRegister(index, -1))
      found.Registers.push_back(index);
  // A record field that no setting above shows: the text of the record's
  // identification, or a clock in kHz that the setting in Hz cannot tell
  // apart. (The register address: as the setting compares it.)
  for (int index = 0; RecordFieldName(index); ++index) {
    const SettingId id = RecordFieldSetting(index);
    if (id == setting::RegisterAddress || !RecordFieldDiffers(a.Ctx.Record, b.Ctx.Record, index))
      continue;
    bool shown = false;
    for (const SettingDifference& d : found.Settings) shown = shown || d.Id == id;
    if (!shown) found.Fields.push_back(index);
  }
  return found;
}

Json SideJson(const Side& side) {
  Json json;
  SetPath(json, "file", side.Path);
  json["kind"] = side.Text ? "text" : "image";
  json["byte_order"] = side.BigEndian ? "big" : "little";
  return json;
}

int PrintDiffJson(Side& a, Side& b, const Differences& found) {
  Json settings = Json::array();
  for (const SettingDifference& d : found.Settings) {
    const char* unit = ValueUnit(d.Id);
    settings.push_back({{"key", SettingKeyOf(d.Id)},
                        {"id", d.Id},
                        {"name", FindSetting(d.Id)->LongName},
                        {"unit", unit ? unit : ""},
                        {"a", {{"value", d.A}, {"text", d.TextA}}},
                        {"b", {{"value", d.B}, {"text", d.TextB}}}});
  }
  Json registers = Json::array();
  for (int index : found.Registers)
    registers.push_back({{"register", index},
                         {"a", a.Ctx.GetRegister(index, -1)},
                         {"b", b.Ctx.GetRegister(index, -1)}});
  Json fields = Json::array();
  for (int index : found.Fields)
    fields.push_back({{"field", RecordFieldName(index)},
                      {"a", RecordFieldText(a.Ctx.Record, index)},
                      {"b", RecordFieldText(b.Ctx.Record, index)}});
  Json document = JsonDocument("diff", 1);
  document["a"] = SideJson(a);
  document["b"] = SideJson(b);
  document["same"] = found.Same();
  document["settings"] = settings;
  document["registers"] = registers;
  document["fields"] = fields;
  PrintJson(document);
  return found.Same() ? ExitOk : ExitCheckErrors;
}

}  // namespace

int RunDiff(Args& args) {
  const bool json = args.Has("--json");
  const std::vector<std::string>& files = args.Rest;
  if (files.size() != 2) return UsageError("diff takes two files, A and B");

  Side a, b;
  a.Path = files[0];
  b.Path = files[1];
  if (Read(a) != ExitOk || Read(b) != ExitOk) return ExitOpenFailed;
  // A text configuration without a byte order means the other side's.
  if (a.OwnOrder && !b.OwnOrder) a.BigEndian = b.BigEndian;
  if (b.OwnOrder && !a.OwnOrder) b.BigEndian = a.BigEndian;
  const Differences found = Compare(a, b);
  if (json) return PrintDiffJson(a, b, found);
  for (const SettingDifference& d : found.Settings) {
    const char* unit = ValueUnit(d.Id);
    Print("%s: %s -> %s%s%s\n", SettingKeyOf(d.Id), d.TextA.c_str(), d.TextB.c_str(),
          unit ? " " : "", unit ? unit : "");
  }
  for (int index : found.Registers)
    Print("reg 0x%02X: 0x%02X -> 0x%02X\n", index,
          static_cast<unsigned>(a.Ctx.GetRegister(index, -1)),
          static_cast<unsigned>(b.Ctx.GetRegister(index, -1)));
  for (int index : found.Fields)
    Print("field %s: %s -> %s\n", RecordFieldName(index),
          RecordFieldText(a.Ctx.Record, index).c_str(),
          RecordFieldText(b.Ctx.Record, index).c_str());
  return found.Same() ? ExitOk : ExitCheckErrors;
}

}  // namespace qvd::cli
