// File operands with * and ?: a POSIX shell expands them before the program
// starts, the Windows command line hands them over as typed, so the Windows
// build expands them itself (wildcards_win32.cpp; wildcards_posix.cpp keeps
// every operand as given, where a * that reaches the program was quoted).
#pragma once

#include <string>
#include <vector>

namespace qvd::cli {

// The operands in their order, each as given except, on Windows, one whose
// last component holds * or ?: that gives way to the names of the files and
// folders it matches (letter case ignored; a leading dot only by a dot, as a
// POSIX shell has it) in its folder, in name order, each with the operand's
// folder part in front. An operand that matches
// nothing, or has a wildcard in a folder part, stays as given, so that the
// verb reports it as a file that cannot be opened.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands);

}  // namespace qvd::cli
