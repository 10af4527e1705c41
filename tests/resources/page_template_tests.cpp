// The tables of src/pagedesc against the page templates this program
// carries: each page's texts are those of its table, in template order;
// every control the table names is in the template, of the kind its row
// says; and the template's controls are numbered as the table says.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagedesc/page_table.h"
#include "resource_ids.h"
#include "template_reader.h"

namespace qvd::test {
namespace {

// Window class names are case-insensitive in Windows, so the comparison ignores case too.
bool HasClass(const Item& item, const char* name) { return lstrcmpiA(item.cls.c_str(), name) == 0; }
// The low bits of a button style hold one number, not separate flags, so callers mask and compare
// for equality. A bit test would go wrong: BS_GROUPBOX is 7 and contains all the bits of
// BS_AUTOCHECKBOX, which is 3.
DWORD ButtonType(const Item& item) { return item.style & BS_TYPEMASK; }

bool IsGroupBox(const Item& item) {
  return HasClass(item, "Button") && ButtonType(item) == BS_GROUPBOX;
}
// The Static class also covers icons, frames and bitmaps. Only the four types that draw words
// count as text here.
bool IsStaticText(const Item& item) {
  const DWORD type = item.style & SS_TYPEMASK;
  return HasClass(item, "Static") &&
         (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP);
}
bool IsRadioButton(const Item& item) {
  return HasClass(item, "Button") && ButtonType(item) == BS_AUTORADIOBUTTON;
}
bool IsCheckBox(const Item& item) {
  return HasClass(item, "Button") && ButtonType(item) == BS_AUTOCHECKBOX;
}
// A field is an edit or a combo box with an edit of its own.
bool IsField(const Item& item) {
  // The two low style bits number the combo box kinds 1 to 3. The full comparison keeps out
  // CBS_DROPDOWNLIST (3), which has no edit to type in although it contains the bit of
  // CBS_DROPDOWN (2).
  return HasClass(item, "Edit") || (HasClass(item, "ComboBox") && (item.style & 3) == CBS_DROPDOWN);
}
bool IsEdit(const Item& item) { return HasClass(item, "Edit"); }
bool IsUpDown(const Item& item) { return HasClass(item, UPDOWN_CLASSA); }
bool IsProgressBar(const Item& item) { return HasClass(item, PROGRESS_CLASSA); }
// Stands in where only the presence of a control matters, so such rows go through the same check
// as the others.
bool IsAnyControl(const Item&) { return true; }

// One text, readable in a failure: its kind, control and the text.
std::string Line(LabelKind kind, int control, const std::string& text) {
  // Indexed by the numeric value of LabelKind: the strings must keep the order of its enumerators,
  // and a new kind needs a string here.
  const char* kinds[] = {"group box", "static text", "button"};
  return std::string(kinds[static_cast<int>(kind)]) + " " + std::to_string(control) + " \"" + text +
         "\"";
}

// The template's texts in order: group boxes, static texts and buttons
// that carry one (a value shown by the page starts empty). Only the static
// texts when staticOnly.
std::vector<std::string> TemplateTexts(const Template& t, bool staticOnly) {
  std::vector<std::string> lines;
  for (const Item& item : t.items) {
    if (item.text.empty()) continue;
    if (IsStaticText(item)) {
      lines.push_back(Line(LabelKind::Text, item.id, item.text));
    } else if (staticOnly) {
      continue;
    } else if (IsGroupBox(item)) {
      lines.push_back(Line(LabelKind::Group, item.id, item.text));
    } else if (HasClass(item, "Button")) {
      // Group boxes are of class Button as well, so this branch has to come after theirs. A text
      // on a control of another class is left out of the list.
      lines.push_back(Line(LabelKind::Button, item.id, item.text));
    }
  }
  return lines;
}

// Builds its lines with the same Line function as TemplateTexts, so the two lists can be compared
// directly, order and repeats included.
std::vector<std::string> TableTexts(const PageDesc& page, bool staticOnly) {
  std::vector<std::string> lines;
  for (const PageLabel& label : page.Labels) {
    if (staticOnly && label.Kind != LabelKind::Text) continue;
    lines.push_back(Line(label.Kind, label.Control, label.Text));
  }
  return lines;
}

TEST(PageTemplates, EachPageShowsTheTextsOfItsTableInOrder) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    const Template t = ReadTemplate(page.Template);
    ASSERT_TRUE(t.found);
    // This list is a subset of the next one. Both are expectations, so a failure shows whether the
    // static texts differ or only the groups and buttons.
    EXPECT_EQ(TemplateTexts(t, true), TableTexts(page, true)) << "the static texts";
    EXPECT_EQ(TemplateTexts(t, false), TableTexts(page, false)) << "every text";
  }
}

// A control the table names, and what the template must hold there.
struct Wanted {
  int Control;
  const char* What;
  // A plain function pointer: a lambda passed here must not capture anything.
  bool (*Fits)(const Item&);
};

// Adds one entry for each control from first to last, both included. A last of 0 means a single
// control: 5 and 0 give just 5, while 5 and 7 give 5, 6 and 7.
void WantRun(std::vector<Wanted>* wanted, int first, int last, const char* what,
             bool (*fits)(const Item&)) {
  for (int control = first; control <= (last == 0 ? first : last); ++control) {
    wanted->push_back({control, what, fits});
  }
}

// A control may be added several times, say by its label, its setting and its tip. The entries are
// not merged, so it has to satisfy each of them.
std::vector<Wanted> WantedControls(const PageDesc& page) {
  std::vector<Wanted> wanted;
  for (const PageLabel& label : page.Labels) {
    // Without a number of its own the control cannot be looked up. Its text is still compared in
    // EachPageShowsTheTextsOfItsTableInOrder.
    if (label.Control == IDC_UNNAMED) continue;
    if (label.Kind == LabelKind::Group)
      wanted.push_back({label.Control, "a group box", IsGroupBox});
    if (label.Kind == LabelKind::Text) wanted.push_back({label.Control, "a text", IsStaticText});
    if (label.Kind == LabelKind::Button) {
      // A label does not tell the two kinds apart; a Choice or Check row for the same control
      // narrows it down.
      wanted.push_back({label.Control, "a radio button or check box",
                        [](const Item& item) { return IsRadioButton(item) || IsCheckBox(item); }});
    }
  }
  for (const SettingControl& row : page.Settings) {
    switch (row.Use) {
      case ControlUse::Shown:
        WantRun(&wanted, row.First, row.Last, "a text the page writes", IsStaticText);
        break;
      case ControlUse::Field:
        WantRun(&wanted, row.First, row.Last, "a field", IsField);
        break;
      case ControlUse::Choice:
        WantRun(&wanted, row.First, row.Last, "a radio button", IsRadioButton);
        break;
      case ControlUse::Check:
        WantRun(&wanted, row.First, row.Last, "a check box", IsCheckBox);
        break;
      case ControlUse::Timing:
        // A timing row is not a run of like controls, so WantRun does not suit it: First is the
        // edit, the number after it the up-down, and Last the bar. Here Last must be a real
        // control number, as 0 has no special meaning.
        wanted.push_back({row.First, "a timing's edit", IsEdit});
        wanted.push_back({row.First + 1, "a timing's up-down", IsUpDown});
        wanted.push_back({row.Last, "a timing's slider bar", IsProgressBar});
        break;
    }
  }
  for (const PageChoice& choice : page.Choices) {
    wanted.push_back({choice.Control, "a radio button", IsRadioButton});
  }
  for (const PageField& field : page.Fields) wanted.push_back({field.Control, "a field", IsField});
  for (const ControlTip& tip : page.Tips) {
    WantRun(&wanted, tip.First, tip.Last, "a control with a tip", IsAnyControl);
  }
  for (int later : page.LaterControls) wanted.push_back({later, "a later control", IsAnyControl});
  // The platform buttons come from tables of their own rather than from the page's row, so they
  // are added for this one page.
  if (page.Template == IDD_PAGE_GENERAL) {
    for (const PlatformRow& row : FixedPlatforms) {
      wanted.push_back({row.Button, "a platform's radio button", IsRadioButton});
    }
    wanted.push_back({UserDefinedAtStart.Button, "a platform's radio button", IsRadioButton});
  }
  return wanted;
}

TEST(PageTemplates, EveryControlTheTableNamesIsInTheTemplateAsItsKind) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    const Template t = ReadTemplate(page.Template);
    ASSERT_TRUE(t.found);
    for (const Wanted& w : WantedControls(page)) {
      const Item* found = nullptr;
      for (const Item& item : t.items) {
        // The search does not stop at a match, so if a number occurs twice, the last item in the
        // template is the one tested.
        if (item.id == w.Control) found = &item;
      }
      // Has to be an assertion, since found is dereferenced next. It ends the whole test, so later
      // controls and pages are not checked after a missing one.
      ASSERT_NE(found, nullptr) << w.Control << ", " << w.What;
      EXPECT_TRUE(w.Fits(*found)) << w.Control << " is no " << w.What << " but a " << found->cls;
    }
  }
}

TEST(PageTemplates, ControlsAreNumberedInTheirPagesRange) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    const Template t = ReadTemplate(page.Template);
    ASSERT_TRUE(t.found);
    std::vector<int> later;
    for (const Item& item : t.items) {
      // Unnamed controls share one number, which says nothing about the page's range.
      if (item.id == IDC_UNNAMED) continue;
      if (Covers(page.FirstControl, page.LastControl, item.id)) continue;
      later.push_back(item.id);
    }
    // Compares whole lists, so it fails for a control outside the range that the table omits, for
    // a listed one that the template lacks or numbers within the range, and for a different order.
    EXPECT_EQ(later, std::vector<int>(page.LaterControls.begin(), page.LaterControls.end()))
        << "the controls numbered apart, in template order";
  }
}

}  // namespace
}  // namespace qvd::test
