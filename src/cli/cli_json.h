// The JSON documents of 62811cli (nlohmann-json, ordered objects). Every
// document begins with "format" (the program and verb) and "version" (of
// that document's layout, raised when a member changes meaning or goes).
#pragma once

#include <nlohmann/json.hpp>

#include "model/config_context.h"

namespace qvd::cli {

using Json = nlohmann::ordered_json;

// {"format": "62811cli VERB", "version": version}, for the verb's members.
Json JsonDocument(const char* verb, int version);

// Prints document on standard output (Print), indented, with a line end.
void PrintJson(const Json& document);

// One setting as it stands: key, id, name, value (as GetSetting gives it),
// text (GetSettingText) and unit (ValueUnit, "" for none).
Json SettingJson(ConfigContext& ctx, SettingId id);

// Sets object[key] to path and, where path is not UTF-8 (JSON text holds
// only that: such bytes read as U+FFFD there), object[key + "_bytes"] to
// its exact bytes C-escaped (CEscaped), from which the name can be made again.
void SetPath(Json& object, const std::string& key, const std::string& path);

// The lines of text (each ending in "\n", as the checks give them) as an
// array of strings without their line ends.
Json LinesJson(const char* text);

}  // namespace qvd::cli
