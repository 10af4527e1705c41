#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/config_context.h"
#include "panel_fixture.h"
#include "panels/panel_chooser.h"

namespace qvd {
namespace {

using namespace qvd::testing;

const char DebugNote[] =
    "Loaded DEBUG.DEF file.  Note that panels prefixed with ** shouldn't work with 62811.\n";

std::unique_ptr<PanelList> LoadFixture(const char* name, bool debug) {
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  std::FILE* file = std::fopen((std::string(QVD_PANELS_TEST_DATA) + "/" + name).c_str(), "r");
  EXPECT_NE(file, nullptr) << name;
  if (file) {
    list->ReadPanelFile(file, debug, reporter);
    std::fclose(file);
  }
  return list;
}

std::unique_ptr<PanelList> LoadText(const std::string& text, bool debug) {
  auto list = std::make_unique<PanelList>();
  RecordingPanelReporter reporter;
  ReadText(*list, text, debug, reporter);
  return list;
}

bool SameRecord(const ConfigContext& ctx, const HAL_STRUCT& before) {
  return std::memcmp(&ctx.Record, &before, sizeof before) == 0;
}

TEST(PanelChooser, FillListsThePanelsThenCustomAndGivesTheDebugNoteOnce) {
  const struct {
    const char* What;
    std::unique_ptr<PanelList> List;
    std::vector<std::string> Items;
    bool Note;
  } cases[] = {
      {"DEBUG.DEF",
       LoadFixture("DEBUG.DEF", true),
       {"Good STN", "**No timing", "**X", "**Twice", "**Mim", "**Tall", "**Short FPLINE",
        "Good TFT", "Custom panel"},
       true},
      {"PANELS.DEF",
       LoadFixture("PANELS.DEF", false),
       {"Only in PANELS.DEF", "Custom panel"},
       false},
      {"DEBUG.DEF without panels", LoadText("VERSION 2\n", true), {}, true},
      {"PANELS.DEF without panels", LoadText("VERSION 2\n", false), {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PanelChooser chooser(*c.List);
    std::vector<std::string> items = {"left from before"};
    PanelNote note = chooser.Fill(&items);
    EXPECT_EQ(items, c.Items);
    EXPECT_EQ(note.Kind, c.Note ? PanelNoteKind::Kept : PanelNoteKind::None);
    EXPECT_EQ(note.Text, c.Note ? DebugNote : "");
    // The page is created again: the same items, no second note.
    note = chooser.Fill(&items);
    EXPECT_EQ(items, c.Items);
    EXPECT_EQ(note.Kind, PanelNoteKind::None);
    EXPECT_EQ(note.Text, "");
  }
}

// Panels 1 and 2 fit the default configuration; 3 ("n" in column 13, so
// 0 there) is never found; 0 is too wide.
std::string SearchList() {
  return std::string(
             "PANEL \"wide\" STN 640 480 F 8 n n F n 6000 -2 -2 -2 -2 16 -2 n 1 -2 n T 32 2\n") +
         "PANEL \"a\"" + Good + "PANEL \"b\"" + Good +
         "PANEL \"n13\" STN 160 160 F 4 n n F n 6000 -2 n -2 -2 16 -2 n 1 -2 n T 32 2\n";
}

TEST(PanelChooser, SearchRunsWhenNeededAndPrefersThePanelLastChosen) {
  const auto list = LoadText(SearchList(), false);
  ASSERT_EQ(list->Count(), 4u);
  ConfigContext ctx;
  StartDefault(ctx);
  PanelChooser chooser(*list);
  const auto none = [] {};

  // At start a search is due: the first fitting panel from the top.
  EXPECT_EQ(chooser.SelectMatching(ctx), 1);
  EXPECT_EQ(chooser.SelectedPanel(), 1);
  EXPECT_FALSE(chooser.RematchNeeded());
  EXPECT_EQ(chooser.SelectMatching(ctx), -1);  // not needed: no search

  // Choosing "b" (the same values): searched again, it is tested first.
  EXPECT_EQ(chooser.Apply(ctx, 2, none).Text, "");
  EXPECT_EQ(chooser.SelectedPanel(), 2);
  chooser.PrepareSearch();
  EXPECT_EQ(chooser.SelectMatching(ctx), 2);

  // A change that no panel fits: "Custom panel" (index 4), and the search
  // stays due until one fits again, then starts from the top.
  ctx.SetSetting(39, 40);
  chooser.PrepareSearch();
  EXPECT_EQ(chooser.SelectMatching(ctx), 4);
  EXPECT_EQ(chooser.SelectedPanel(), -1);
  EXPECT_TRUE(chooser.RematchNeeded());
  ctx.SetSetting(39, 32);
  EXPECT_EQ(chooser.SelectMatching(ctx), 1);
  EXPECT_EQ(chooser.SelectedPanel(), 1);

  // A panel with a number in column 13 is shown right after it is chosen,
  // but the next search does not find it.
  EXPECT_EQ(chooser.Apply(ctx, 3, none).Kind, PanelNoteKind::Passing);
  EXPECT_EQ(ctx.GetSetting(34), 160u);
  EXPECT_EQ(chooser.SelectedPanel(), 3);
  EXPECT_FALSE(chooser.RematchNeeded());
  chooser.PrepareSearch();
  EXPECT_EQ(chooser.SelectMatching(ctx), 4);
  EXPECT_EQ(chooser.SelectedPanel(), -1);
}

TEST(PanelChooser, ApplyingCustomNothingOrADisqualifiedPanelChangesNoSetting) {
  const auto debug = LoadFixture("DEBUG.DEF", true);
  const auto empty = LoadText("VERSION 2\n", true);
  const struct {
    const char* What;
    const PanelList* List;
    int Item;
    PanelNoteKind Kind;
    const char* Text;
    int Selected;  // selectedPanel afterwards (1 before, when there are panels)
  } cases[] = {
      {"Custom panel", debug.get(), 8, PanelNoteKind::Passing, "", 1},
      {"no selection", debug.get(), -1, PanelNoteKind::Passing, "", 1},
      {"disqualified", debug.get(), 2, PanelNoteKind::Error,
       "X is disqualified: it is an EL; HNDP < 32.\n", 2},
      {"no timing", debug.get(), 1, PanelNoteKind::Error,
       "There is no information on No timing in DEBUG.DEF.\n", 1},
      {"empty list", empty.get(), 0, PanelNoteKind::None, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ConfigContext ctx;
    StartDefault(ctx);
    PanelChooser chooser(*c.List);
    if (c.List->Count() > 0) {
      ASSERT_EQ(chooser.Apply(ctx, 7, [] {}).Kind, PanelNoteKind::Passing);  // "Good TFT"
      ASSERT_EQ(chooser.SelectedPanel(), 7);
      chooser.PrepareSearch();
      ctx.SetSetting(2, 25175000);
      ASSERT_EQ(chooser.SelectMatching(ctx), 7);
      ASSERT_EQ(chooser.Apply(ctx, 0, [] {}).Text, "Pixel clock should be set to  6.000 MHz.\n");
      ASSERT_EQ(chooser.Apply(ctx, 1, [] {}).Kind, PanelNoteKind::Error);
      ASSERT_EQ(chooser.SelectedPanel(), 1);
    }
    const bool rematch = chooser.RematchNeeded();
    const HAL_STRUCT before = ctx.Record;
    bool refreshed = false;
    const PanelNote note = chooser.Apply(ctx, c.Item, [&] { refreshed = true; });
    EXPECT_EQ(note.Kind, c.Kind);
    EXPECT_EQ(note.Text, c.Text);
    EXPECT_TRUE(SameRecord(ctx, before));
    EXPECT_FALSE(refreshed);
    EXPECT_EQ(chooser.SelectedPanel(), c.Selected);
    EXPECT_EQ(chooser.RematchNeeded(), c.Kind == PanelNoteKind::Error ? false : rematch);
    EXPECT_TRUE(chooser.ApplyGuard());
  }
}

TEST(PanelChooser, ApplyingAPanelRefreshesThePageWithoutASearchThenNamesTheClock) {
  const auto list = LoadFixture("DEBUG.DEF", true);
  ConfigContext ctx;
  StartDefault(ctx);
  PanelChooser chooser(*list);
  int refreshes = 0;
  const PanelNote note = chooser.Apply(ctx, 7, [&] {
    ++refreshes;
    // The panel is already written, and no search runs meanwhile.
    EXPECT_EQ(ctx.GetSetting(15), 1u);
    EXPECT_EQ(ctx.GetSetting(39), 64u);
    EXPECT_EQ(ctx.GetSetting(42), 10u);
    EXPECT_FALSE(chooser.ApplyGuard());
    chooser.PrepareSearch();
    EXPECT_EQ(chooser.SelectMatching(ctx), -1);
  });
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(note.Kind, PanelNoteKind::Passing);
  EXPECT_EQ(note.Text, "Pixel clock should be set to 25.175 MHz.\n");
  EXPECT_TRUE(chooser.ApplyGuard());
  EXPECT_EQ(chooser.SelectedPanel(), 7);

  // The clock is still 6 MHz, so the next search finds no panel; at
  // 25.175 MHz it finds the panel again.
  chooser.PrepareSearch();
  EXPECT_EQ(chooser.SelectMatching(ctx), 8);
  ctx.SetSetting(2, 25175000);
  EXPECT_EQ(chooser.SelectMatching(ctx), 7);
}

}  // namespace
}  // namespace qvd
