#include "cli/verbs.h"

namespace qvd::cli {

// One row per verb, in the order the usage text lists them.
// clang-format off
const Verb Verbs[] = {
    {"show", RunShow, "show  [-i IMAGE] [EDITS]          summary, settings, registers, checks"},
    {"get", RunGet, "get   [-i IMAGE] [EDITS] KEY...  value text of each setting (key or id)"},
    {"check", RunCheck, "check [-i IMAGE] [EDITS]          error and warning lines; exit 1 on errors"},
    {"export", RunExport, "export KIND [-i IMAGE] [EDITS] [--mode N] [-o FILE]\n"
     "                                    KIND appcfg, chip, wince, generic, csv or html; -o - to stdout"},
    {"write", RunWrite, "write -i IMAGE [EDITS] [-o COPY] [--preserve-addresses]\n"
     "                                    save the edited configuration into IMAGE or into COPY"},
    {"list", RunList, "list  [-i IMAGE] [EDITS] [--json] [KEY...]\n"
     "                                    each setting: key, id, value, unit, entries taken, value names"},
    {"panels", RunPanels, "panels [--def FILE]               predefined panels as loaded, with reasons"},
    // clang-format on
};
const std::size_t VerbCount = sizeof(Verbs) / sizeof(Verbs[0]);

}  // namespace qvd::cli
