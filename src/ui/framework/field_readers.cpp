// Reading numbers typed into page controls.
#include "ui/framework/field_readers.h"

#include <cstring>

#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

namespace {
constexpr int FieldTextMax = 39;

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Only leading spaces are skipped: a space further on, a sign or a "0x" prefix refuses the text.
// value is written on success alone, and a text with no digits gives 0. "1F" runs 1, then 1 * 16 +
// 15 = 31.
bool ParseHexText(const char* text, std::uint32_t* value) {
  const char* p = text;
  while (*p == ' ') ++p;
  std::uint32_t result = 0;
  for (; *p != '\0'; ++p) {
    const int digit = HexDigit(*p);
    if (digit < 0) return false;
    result = result * 16 + static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

// Spaces are ignored wherever they stand, and a sign refuses the text. Either result may be
// nullptr, and neither is written on failure. "12.5" gives integer 12 and thousandths 12 * 1000 +
// 500 = 12500.
bool ParseDecimalText(const char* text, std::uint32_t* integer, std::uint32_t* thousandths) {
  const char* p = text;
  while (*p == ' ') ++p;
  std::uint32_t whole = 0;
  std::uint32_t fraction = 0;
  int weight = -1;  // no point seen yet
  bool valid = true;
  for (; *p != '\0'; ++p) {
    const char c = *p;
    if (c == ' ') continue;
    if (c == '.') {
      weight = 1000;
    } else if (c >= '0' && c <= '9') {
      const std::uint32_t digit = static_cast<std::uint32_t>(c - '0');
      if (weight < 0) {
        whole = whole * 10 + digit;
      } else {
        // The weight runs 100, 10, 1 and then 0, so a fourth place is dropped, not rounded:
        // "1.2345" gives 1234 thousandths.
        weight /= 10;
        fraction += digit * static_cast<std::uint32_t>(weight);
      }
    } else {
      valid = false;
    }
  }
  if (!valid) return false;
  if (integer != nullptr) *integer = whole;
  if (thousandths != nullptr) *thousandths = whole * 1000 + fraction;
  return true;
}

bool ReadHexField(HWND page, int control, std::uint32_t* value) {
  char text[FieldTextMax + 1] = "";
  GetDlgItemTextA(page, control, text, sizeof text);
  // An empty field counts as 0, not as an error.
  if (text[0] == '\0') {
    *value = 0;
    return true;
  }
  return ParseHexText(text, value);
}

bool ReadDecimalField(HWND page, int control, std::uint32_t* integer, std::uint32_t* thousandths) {
  char text[FieldTextMax + 1] = "";
  HWND window = GetDlgItem(page, control);
  // While CBN_SELCHANGE is handled, a combo box's own text can still be the old one, so a selected
  // list item is read from the list. With no selection, or for another class of control, the
  // window text is read.
  const LRESULT selected =
      HasWindowClass(window, "COMBOBOX") ? SendMessageA(window, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (selected != CB_ERR) {
    // The list item may be longer than a field: read it whole, keep 39.
    const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, selected, 0);
    if (length != CB_ERR) {
      char* item = TempBuffer(static_cast<std::size_t>(length) + 1);
      if (item != nullptr &&
          SendMessageA(window, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(item)) != CB_ERR) {
        // strncpy adds no terminator when the item has 39 characters or more, hence the next line.
        std::strncpy(text, item, FieldTextMax);
        text[FieldTextMax] = '\0';
      }
    }
  } else {
    GetWindowTextA(window, text, sizeof text);
  }
  if (text[0] == '\0') {
    if (integer != nullptr) *integer = 0;
    if (thousandths != nullptr) *thousandths = 0;
    return true;
  }
  return ParseDecimalText(text, integer, thousandths);
}

}  // namespace qvd
