/*
 * Builds a verb's JSON output as one ordered object, which starts with the format and version
 * members, and writes it through Print; strings keep their raw bytes until PrintJson serializes
 * them.
 */
#include "cli/cli_json.h"

#include <string>

#include "cli/cli_common.h"
#include "cli/quoting.h"
#include "model/setting_ids.h"

namespace qvd::cli {

Json JsonDocument(const char* verb, int version) {
  return Json{{"format", std::string("62811cli ") + verb}, {"version", version}};
}

void PrintJson(const Json& document) {
  // Text from a user's file (a panel name) need not be UTF-8: such bytes
  // become U+FFFD rather than ending the run.
  Print("%s\n", document.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

Json SettingJson(ConfigContext& ctx, SettingId id) {
  const char* unit = ValueUnit(id);
  // id must be one FindSetting knows, since its result is dereferenced unchecked.
  return Json{
      {"key", SettingKeyOf(id)},           {"id", id},
      {"name", FindSetting(id)->LongName}, {"value", ctx.GetSetting(id)},
      {"text", ctx.GetSettingText(id)},    {"unit", unit ? unit : ""},
  };
}

void SetPath(Json& object, const std::string& key, const std::string& path) {
  object[key] = path;
  // PrintJson turns bad bytes into U+FFFD, so two different paths could otherwise print alike.
  if (!IsUtf8(path)) object[key + "_bytes"] = CEscaped(path);
}

Json LinesJson(const char* text) {
  Json lines = Json::array();
  std::string line;
  for (const char* c = text; *c; ++c) {
    if (*c != '\n') {
      line += *c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  // Keeps a last line that has no line end: "a\n\nb" gives "a", "", "b", while "a\n" gives just
  // "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace qvd::cli
