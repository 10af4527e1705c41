/*
 * Returns the operand list as it came, with nothing expanded.
 */
#include "cli/wildcards.h"

namespace qvd::cli {

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands) {
  return operands;
}

}  // namespace qvd::cli
