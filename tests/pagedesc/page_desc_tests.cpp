// The page tables checked against themselves and against the model: every
// setting they name exists, each page names only controls of its own and
// none is described twice, the rows about one control agree, and the
// model's entry rules take what each control offers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/config_context.h"
#include "model/setting_entry.h"
#include "pagedesc/page_table.h"

namespace qvd {
namespace {

// Every control a page's tables name, with where it is named.
struct Named {
  int Control;
  std::string Where;
};

// A last of 0 marks a row about a single control; otherwise the run includes both ends. First 10
// and last 12 add 10, 11 and 12, first 10 and last 0 add only 10. A nonzero last below first adds
// nothing, which is why the range test checks the order of the ends separately.
void AddRun(std::vector<Named>* named, int first, int last, const std::string& where) {
  for (int control = first; control <= (last == 0 ? first : last); ++control) {
    named->push_back({control, where});
  }
}

// A control is listed once for each table row that names it, so duplicates are expected here;
// Where lets a failure tell which row is meant.
std::vector<Named> NamedControls(const PageDesc& page) {
  std::vector<Named> named;
  for (const PageLabel& label : page.Labels) {
    // IDC_UNNAMED is a placeholder that several labels may share, so it cannot be held against the
    // page's range.
    if (label.Control != IDC_UNNAMED) named.push_back({label.Control, label.Text});
  }
  for (const SettingControl& row : page.Settings) {
    AddRun(&named, row.First, row.Last, "setting " + std::to_string(row.Setting));
  }
  for (const PageChoice& choice : page.Choices) named.push_back({choice.Control, "a choice"});
  for (const PageField& field : page.Fields) named.push_back({field.Control, "a field"});
  for (const ControlTip& tip : page.Tips) AddRun(&named, tip.First, tip.Last, tip.Text);
  return named;
}

bool IsLater(const PageDesc& page, int control) {
  for (int later : page.LaterControls) {
    if (later == control) return true;
  }
  return false;
}

// The first row whose run covers the control, or null. The pointer is into the page's own table.
// That the first is also the only one is what NoControlIsDescribedTwice checks.
const SettingControl* RowOf(const PageDesc& page, int control) {
  for (const SettingControl& row : page.Settings) {
    if (Covers(row.First, row.Last, control)) return &row;
  }
  return nullptr;
}

TEST(PageTables, EverySettingTheyNameExists) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    std::vector<SettingId> ids;
    for (const SettingControl& row : page.Settings) ids.push_back(row.Setting);
    for (const PageChoice& choice : page.Choices) ids.push_back(choice.Setting);
    for (const PageField& field : page.Fields) ids.push_back(field.Setting);
    for (SettingId id : ids) {
      const SettingDesc* row = FindSetting(id);
      // This has to be an ASSERT: the next line reads through the pointer.
      ASSERT_NE(row, nullptr) << "setting " << id;
      EXPECT_EQ(row->Id, id);
    }
  }
}

TEST(PageTables, EachPageNamesOnlyControlsOfItsOwnRange) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    EXPECT_LT(page.FirstControl, page.LastControl);
    // Template ids and control ids are keys of the same map in NoControlIsDescribedTwice, so a
    // template inside the control range could collide with a control.
    EXPECT_FALSE(Covers(page.FirstControl, page.LastControl, page.Template));
    for (int later : page.LaterControls) {
      // The later controls are the exceptions to the range; one inside it would not need listing.
      EXPECT_FALSE(Covers(page.FirstControl, page.LastControl, later)) << later;
    }
    for (const SettingControl& row : page.Settings) {
      // A single control is written with Last 0, not with Last equal to First: the Check, Shown
      // and Field rows are tested for exactly that form.
      EXPECT_TRUE(row.Last == 0 || row.Last > row.First) << "setting " << row.Setting;
    }
    for (const ControlTip& tip : page.Tips) {
      EXPECT_TRUE(tip.Last == 0 || tip.Last > tip.First) << tip.Text;
    }
    for (const Named& n : NamedControls(page)) {
      EXPECT_TRUE(Covers(page.FirstControl, page.LastControl, n.Control) ||
                  IsLater(page, n.Control))
          << n.Control << " (" << n.Where << ")";
    }
  }
}

// The main window hands the settings and tip rows of every page to one
// lookup, which takes the first row that covers a control.
TEST(PageTables, NoControlIsDescribedTwice) {
  // One map for all pages, so a control described on two different pages fails just as one
  // described twice on the same page does.
  std::map<int, std::string> covered;
  const auto cover = [&covered](int control, const std::string& by) {
    // When the control is already there, emplace keeps the old entry, so the message names both
    // the new description and the earlier one.
    const auto [at, added] = covered.emplace(control, by);
    EXPECT_TRUE(added) << control << " by " << by << " and by " << at->second;
  };
  for (const PageDesc& page : PageTable) {
    cover(page.Template, std::string(page.Caption) + "'s tab");
    for (const SettingControl& row : page.Settings) {
      for (int c = row.First; c <= (row.Last == 0 ? row.First : row.Last); ++c) {
        cover(c, "setting " + std::to_string(row.Setting));
      }
    }
    for (const ControlTip& tip : page.Tips) {
      for (int c = tip.First; c <= (tip.Last == 0 ? tip.First : tip.Last); ++c) cover(c, tip.Text);
    }
    // Kept apart from the map and from each other, because a radio button rightly appears in a
    // settings row, a choice and a label at once. Only a repeat within one table of a page is
    // wrong.
    std::set<int> choices, fields, labels;
    for (const PageChoice& choice : page.Choices) {
      EXPECT_TRUE(choices.insert(choice.Control).second) << choice.Control;
    }
    for (const PageField& field : page.Fields) {
      EXPECT_TRUE(fields.insert(field.Control).second) << field.Control;
    }
    for (const PageLabel& label : page.Labels) {
      if (label.Control != IDC_UNNAMED) {
        EXPECT_TRUE(labels.insert(label.Control).second) << label.Control;
      }
    }
  }
}

// The check runs both ways: from each settings row to its choices or field, then from each choice,
// field and button label back to its row, so an entry left without its partner on either side
// fails.
TEST(PageTables, RowsAboutOneControlAgree) {
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    for (const SettingControl& row : page.Settings) {
      SCOPED_TRACE("setting " + std::to_string(row.Setting));
      switch (row.Use) {
        case ControlUse::Choice: {
          // One radio button for each control of the run, each its own value.
          std::set<int> buttons;
          std::set<std::uint32_t> values;
          for (const PageChoice& choice : page.Choices) {
            if (choice.Setting != row.Setting) continue;
            EXPECT_TRUE(Covers(row.First, row.Last, choice.Control)) << choice.Control;
            buttons.insert(choice.Control);
            values.insert(choice.Value);
          }
          // A run from 20 to 22 needs three different buttons. If two of them stood for the same
          // value, the value set would hold two against three buttons and the next check would
          // fail.
          EXPECT_EQ(static_cast<int>(buttons.size()), row.Last - row.First + 1);
          EXPECT_EQ(values.size(), buttons.size());
          break;
        }
        case ControlUse::Timing:
          EXPECT_EQ(row.Last, row.First + 2) << "edit, up-down, slider bar";
          [[fallthrough]];
        case ControlUse::Field: {
          // Only the first control of the row is looked up: in a timing run that is the edit,
          // which holds the field.
          const PageField* field = FindField(page, row.First);
          ASSERT_NE(field, nullptr);
          EXPECT_EQ(field->Setting, row.Setting);
          // Timing rows fall through to here with a run of three, so Last 0 is asked of plain
          // fields alone.
          if (row.Use == ControlUse::Field) {
            EXPECT_EQ(row.Last, 0);
          }
          break;
        }
        case ControlUse::Check:
        case ControlUse::Shown:
          EXPECT_EQ(row.Last, 0);
          break;
      }
    }
    for (const PageChoice& choice : page.Choices) {
      const SettingControl* row = RowOf(page, choice.Control);
      ASSERT_NE(row, nullptr) << choice.Control;
      EXPECT_EQ(row->Use, ControlUse::Choice) << choice.Control;
      EXPECT_EQ(row->Setting, choice.Setting) << choice.Control;
    }
    for (const PageField& field : page.Fields) {
      const SettingControl* row = RowOf(page, field.Control);
      ASSERT_NE(row, nullptr) << field.Control;
      EXPECT_TRUE(row->Use == ControlUse::Field || row->Use == ControlUse::Timing) << field.Control;
      // RowOf would also find a timing row through its up-down or slider bar, so the field must be
      // shown to sit on the first control.
      EXPECT_EQ(row->First, field.Control);
      EXPECT_EQ(row->Setting, field.Setting) << field.Control;
      EXPECT_GE(field.MaxLength, 0) << field.Control;
    }
    // A button's caption belongs to a choice, a check box or a platform.
    for (const PageLabel& label : page.Labels) {
      if (label.Kind != LabelKind::Button) continue;
      const SettingControl* row = RowOf(page, label.Control);
      // Platform buttons are known from the platform tables, not from a settings row, and are
      // accepted only on the page whose template is IDD_PAGE_GENERAL.
      bool platform = label.Control == UserDefinedAtStart.Button;
      for (const PlatformRow& fixed : FixedPlatforms) platform |= label.Control == fixed.Button;
      EXPECT_TRUE(
          (row != nullptr && (row->Use == ControlUse::Choice || row->Use == ControlUse::Check)) ||
          (platform && page.Template == IDD_PAGE_GENERAL))
          << label.Text;
    }
  }
}

TEST(PageTables, ModelTakesWhatEachControlOffers) {
  // One context serves every page and offer, with no reset in between.
  ConfigContext config;
  for (const PageDesc& page : PageTable) {
    SCOPED_TRACE(page.Caption);
    for (const PageField& field : page.Fields) {
      const EntryKind kind = EntryKindOf(field.Setting);
      EXPECT_NE(kind, EntryKind::NotWritable) << field.Control;
      EXPECT_NE(kind, EntryKind::Choice) << field.Control;
      // Holds in both directions: a megahertz field must have the Clki kind, and a field of the
      // Clki kind must be shown in megahertz.
      EXPECT_EQ(field.Form == FieldForm::Megahertz, kind == EntryKind::Clki) << field.Control;
    }
    for (const SettingControl& row : page.Settings) {
      if (row.Use != ControlUse::Choice && row.Use != ControlUse::Check) continue;
      EXPECT_EQ(EntryKindOf(row.Setting), EntryKind::Choice) << "setting " << row.Setting;
    }
    // A copy, since the check boxes have no choice rows of their own: each adds two offers below,
    // 0 for cleared and 1 for checked.
    std::vector<PageChoice> offers(page.Choices.begin(), page.Choices.end());
    for (const SettingControl& row : page.Settings) {
      if (row.Use != ControlUse::Check) continue;
      offers.push_back({row.First, row.Setting, 0});
      offers.push_back({row.First, row.Setting, 1});
    }
    for (const PageChoice& offer : offers) {
      const EntryOutcome outcome = TakeSettingEntry(config, offer.Setting, offer.Value, "");
      EXPECT_EQ(outcome.What, EntryOutcome::Taken) << offer.Control << " = " << offer.Value;
      // Being taken is not enough: the value must come back as offered, not adjusted to another.
      EXPECT_EQ(outcome.Value, offer.Value) << offer.Control;
    }
  }
}

TEST(PageTables, EveryPlatformIsAButtonOfTheGeneralPageWithATip) {
  std::vector<PlatformRow> platforms(std::begin(FixedPlatforms), std::end(FixedPlatforms));
  platforms.push_back(UserDefinedAtStart);
  std::set<int> buttons;
  for (const PlatformRow& platform : platforms) {
    SCOPED_TRACE(platform.Button);
    EXPECT_TRUE(buttons.insert(platform.Button).second);
    int labels = 0;
    for (const PageLabel& label : GeneralPageDesc.Labels) {
      // The comparison adds 1 for a match and 0 otherwise, so a button with two captions counts 2
      // and fails like one with none.
      labels += label.Kind == LabelKind::Button && label.Control == platform.Button;
    }
    EXPECT_EQ(labels, 1);
    int tips = 0;
    for (const ControlTip& tip : GeneralPageDesc.Tips) {
      // Tips are matched by run, so one tip may serve several platform buttons, but each button
      // must be covered exactly once.
      tips += Covers(tip.First, tip.Last, platform.Button);
    }
    EXPECT_EQ(tips, 1);
  }
}

}  // namespace
}  // namespace qvd
