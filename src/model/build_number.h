// The program's build number, one for the program, its exports and the
// command-line companion: the number after the colon of the revision text.
#pragma once

#include "qvd_version.h"

namespace qvd {

constexpr char RevisionText[] = " $Revision: 10 $";

// The decimal number after the colon of a revision text such as
// " $Revision: 10 $" (blanks after the colon skipped); 0 without a colon.
constexpr int ParseBuildNumber(const char* revision) {
  const char* colon = revision;
  while (*colon != '\0' && *colon != ':') ++colon;
  if (*colon != ':') return 0;
  const char* p = colon + 1;
  while (*p == ' ') ++p;
  int number = 0;
  while (*p >= '0' && *p <= '9') number = number * 10 + (*p++ - '0');
  return number;
}

constexpr int BuildNumber = ParseBuildNumber(RevisionText);

// The version the program's version information gives (ProductVersion),
// from the project's version.
constexpr char ProductVersionText[] = QVD_PRODUCT_VERSION_TEXT;
static_assert(BuildNumber == 10);

}  // namespace qvd
