// Reading numbers typed into page controls.
#include "ui/framework/field_readers.h"

#include <cstring>

#include "pagedesc/field_text.h"

#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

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
