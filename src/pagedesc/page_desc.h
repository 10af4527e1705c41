// What a tab page shows, told without its windows: the texts of its dialog
// template, which control shows which setting and how the user changes it,
// and the tips. The Win32 pages and the main window read these tables, and
// so may any other face of the program. Plain data, fixed when compiled;
// the texts stay in the resource script too, and a test holds the two alike.
#pragma once

#include <cstdint>
#include <span>

#include "model/setting_table.h"

namespace qvd {

enum class LabelKind : std::uint8_t {
  Group,   // the heading of a group box
  Text,    // a static text
  Button,  // the caption of a radio button or a check box
};

// A text of the page's dialog template, spelt as the resource script has
// it: '&' before the access key, "%s" where the page puts the controller
// number.
struct PageLabel {
  LabelKind Kind;
  int Control;  // IDC_UNNAMED for most group boxes and static texts
  const char* Text;
};

enum class ControlUse : std::uint8_t {
  Shown,   // a text the page writes; the user does not change it there
  Field,   // typed into an edit or the edit of a combo box (its PageField)
  Choice,  // radio buttons, one value each (their PageChoice rows)
  Check,   // a check box: 1 when checked, 0 when clear
  Timing,  // an edit (First, with its PageField), its up-down (First + 1)
           // and its slider bar (Last)
};

// The control, or the controls First to Last, that show a setting.
struct SettingControl {
  SettingId Setting;
  int First;
  int Last;  // 0 when the row covers one control
  ControlUse Use;
};

// A radio button and the value it gives its setting.
struct PageChoice {
  int Control;
  SettingId Setting;
  std::uint32_t Value;
};

// How the text of a field is read. What then becomes of the value (taken,
// rounded, brought to a bound or refused, with which words) is the
// setting's entry rule in the model: EntryKindOf and TakeSettingEntry of
// model/setting_entry.h.
enum class FieldForm : std::uint8_t {
  Hex,        // hexadecimal digits
  Decimal,    // a whole number
  Megahertz,  // MHz with up to three places; the setting holds Hz
};

struct PageField {
  int Control;
  SettingId Setting;
  FieldForm Form;
  int MaxLength;  // the characters the field takes; 0 for no limit
};

// The fixed tip of a control, or of the controls First to Last, that show
// no setting (a setting's controls show the setting's help). May hold "%s"
// for the controller number.
struct ControlTip {
  int First;
  int Last;  // 0 when the row covers one control
  const char* Text;
};

struct PageDesc {
  const char* Caption;  // the tab's text
  int Template;         // IDD_PAGE_*; the tab's tip is found by this number
  const char* TipText;  // the tab's tip; may hold "%s"
  // The page's controls are numbered FirstControl to LastControl, but for
  // those added later, which are numbered apart.
  int FirstControl;
  int LastControl;
  std::span<const int> LaterControls = {};
  std::span<const PageLabel> Labels = {};  // in template order
  std::span<const SettingControl> Settings = {};
  std::span<const PageChoice> Choices = {};
  std::span<const PageField> Fields = {};
  std::span<const ControlTip> Tips = {};
};

// Whether the row First to Last (Last 0: First alone) covers control.
constexpr bool Covers(int first, int last, int control) {
  return last == 0 ? control == first : first <= control && control <= last;
}

// The page's field row of control, or nullptr.
constexpr const PageField* FindField(const PageDesc& page, int control) {
  for (const PageField& field : page.Fields) {
    if (field.Control == control) return &field;
  }
  return nullptr;
}

// The setting that control shows on the page, or 0 for none.
constexpr SettingId SettingOfControl(const PageDesc& page, int control) {
  for (const SettingControl& row : page.Settings) {
    if (Covers(row.First, row.Last, control)) return row.Setting;
  }
  return 0;
}

}  // namespace qvd
