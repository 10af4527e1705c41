#include "cli/verbs.h"

namespace qvd::cli {

// One row per verb, in the order the usage text lists them.
const Verb Verbs[] = {
    {"show", RunShow, "show  [-i IMAGE] [EDITS]          summary, settings, registers, checks"},
    {"get", RunGet, "get   [-i IMAGE] [EDITS] ID...   value text of each setting id"},
    {"check", RunCheck, "check [-i IMAGE] [EDITS]          error and warning lines; exit 1 on errors"},
};
const std::size_t VerbCount = sizeof(Verbs) / sizeof(Verbs[0]);

}  // namespace qvd::cli
