/*
 * Puts a save preview into words, testing for no change first and then for equal sizes, so that
 * lengths appear only where they differ.
 */
#include "cli/save_preview.h"

namespace qvd::cli {

std::string DescribePreview(const SavePreview& preview) {
  if (preview.Unchanged()) return "unchanged";
  const std::string differing = std::to_string(preview.Differing);
  if (preview.OldSize == preview.NewSize)
    return differing + (preview.Differing == 1 ? " byte differs" : " bytes differ");
  return std::to_string(preview.NewSize) + " bytes instead of " + std::to_string(preview.OldSize) +
         " (" + differing + " rewritten)";
}

}  // namespace qvd::cli
