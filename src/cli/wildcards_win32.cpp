#include <windows.h>

#include <algorithm>
#include <cstring>

#include "cli/wildcards.h"
#include "imagefiles/wide_names_win32.h"

namespace qvd::cli {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether name matches pattern: * any run of characters, ? any one, letter
// case ignored. FindFirstFileW also matches a long name by its short 8.3
// alias ("*.htm" finds "page.html"); this check keeps only the real matches.
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;  // the last * seen, and where its run ends for now
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' || Lower(*pattern) == Lower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;  // the * takes one character more
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool NameBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands) {
  std::vector<std::string> result;
  for (const std::string& operand : operands) {
    const std::size_t cut = operand.find_last_of("/\\:");  // "C:*.elf" has its folder
    const std::string folder = operand.substr(0, cut == std::string::npos ? 0 : cut + 1);
    const std::string pattern = operand.substr(folder.size());
    if (pattern.find_first_of("*?") == std::string::npos) {
      result.push_back(operand);
      continue;
    }
    std::vector<std::string> names;
    // The wide calls, so that a folder of a long name is searched too.
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(WideName(operand.c_str()).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string narrow = NarrowName(found.cFileName);
        const char* name = narrow.c_str();
        // A leading dot is matched only by a dot, as a POSIX shell does: the
        // same command names the same files in both builds.
        if (name[0] == '.' && pattern[0] != '.') continue;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (Matches(pattern.c_str(), name)) names.push_back(folder + name);
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    if (names.empty()) {
      result.push_back(operand);
      continue;
    }
    std::sort(names.begin(), names.end(), NameBefore);
    result.insert(result.end(), names.begin(), names.end());
  }
  return result;
}

}  // namespace qvd::cli
