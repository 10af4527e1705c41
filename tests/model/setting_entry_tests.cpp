/*
 * Tests how a typed value becomes a setting entry, how value names turn into numbers, and how
 * settings map to text keys. TakeSettingEntry only judges an entry against a ConfigContext: it
 * answers Taken, Adjusted or Refused with a value and a message, and leaves the storing to its
 * caller. FindValueByName and ValueNameList work on the named values of a setting, while
 * SettingKeyOf and FindSettingKey translate between ids and keys. Ids that match no setting are
 * tried too, and they are answered with a refusal, false or null.
 */
#include "model/setting_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/config_context.h"
#include "model/setting_ids.h"

namespace qvd {
namespace {

// A width outside 32 to 1024 is refused, while 33 moves up to the next step: 48 in steps of 16 on
// a passive panel, 40 in steps of 8 on TFT. The non-display period is clamped instead, 300 to 280
// and 8 to 32. CLKI limits are compared in whole kHz, so 120000999 Hz counts as 120000 kHz and
// passes.
TEST(SettingEntry, EachSettingTakesAnEntryAsItsPageDoes) {
  const std::string clamped =
      "NOTE: The Horizontal Non-Display Period was set to the closest "
      "allowable value.\n";
  const std::string rounded =
      "NOTE: The panel width was rounded up to the closest allowable value.\n";
  struct Case {
    const char* Name;
    bool Tft;
    SettingId Id;
    std::uint32_t Value;
    EntryOutcome::Result What;
    std::uint32_t Stored;  // Taken and Adjusted
    std::string Text;
  } cases[] = {
      {"width below", false, setting::PanelWidth, 7, EntryOutcome::Refused, 0,
       "ERROR: \"7\" is not a valid Horz Size (must be between 32 and 1024)!\n"},
      {"width above", false, setting::PanelWidth, 1025, EntryOutcome::Refused, 0,
       "ERROR: \"1025\" is not a valid Horz Size (must be between 32 and 1024)!\n"},
      {"width to 16, passive", false, setting::PanelWidth, 33, EntryOutcome::Adjusted, 48, rounded},
      {"width to 8, TFT", true, setting::PanelWidth, 33, EntryOutcome::Adjusted, 40, rounded},
      {"width on its step", false, setting::PanelWidth, 640, EntryOutcome::Taken, 640, ""},
      {"height 0", false, setting::PanelHeight, 0, EntryOutcome::Refused, 0,
       "ERROR: \"0\" is not a valid Vert Size (must be between 1 and 1024)!\n"},
      {"period above", false, setting::HorzNonDisplayPeriod, 300, EntryOutcome::Adjusted, 280,
       clamped},
      {"period below", false, setting::HorzNonDisplayPeriod, 8, EntryOutcome::Adjusted, 32,
       clamped},
      {"period off its step", false, setting::HorzNonDisplayPeriod, 37, EntryOutcome::Taken, 37,
       ""},
      {"delay at most", false, setting::LcdPowerOffDelay, 65535, EntryOutcome::Taken, 65535, ""},
      {"delay above", false, setting::LcdPowerOnDelay, 65536, EntryOutcome::Refused, 0,
       "ERROR: \"65536\" is not a valid LCD Pwr On Time!\n"},
      {"CLKI 391 kHz", false, setting::ClkiFrequency, 391000, EntryOutcome::Taken, 391000, ""},
      {"CLKI 390 kHz", false, setting::ClkiFrequency, 390999, EntryOutcome::Refused, 0,
       "ERROR: \"390999\" is not a valid CLKI Timing!\n"},
      {"CLKI 120 MHz", false, setting::ClkiFrequency, 120000999, EntryOutcome::Taken, 120000999,
       ""},
      {"CLKI above", false, setting::ClkiFrequency, 120001000, EntryOutcome::Refused, 0,
       "ERROR: \"120001000\" is not a valid CLKI Timing!\n"},
      {"depth 3", false, setting::BitsPerPixel, 3, EntryOutcome::Refused, 0,
       "ERROR: \"3\" is not a valid Bits-Per-Pixel!\n"},
      {"depth 8 on mono", false, setting::BitsPerPixel, 8, EntryOutcome::Taken, 8, ""},
      {"radio 2", false, setting::TftStn, 2, EntryOutcome::Refused, 0,
       "ERROR: \"2\" is not a valid TFT/STN!\n"},
      {"address", false, setting::DisplayBufferAddress, 0xFFFFFFFF, EntryOutcome::Taken, 0xFFFFFFFF,
       ""},
      {"read-only", false, setting::ProductCode, 1, EntryOutcome::Refused, 0, ""},
      {"computed", false, setting::RequiredMemory, 1, EntryOutcome::Refused, 0, ""},
      {"unknown", false, 99, 1, EntryOutcome::Refused, 0, ""},
  };
  for (const Case& c : cases) {
    ConfigContext ctx;
    ctx.SetSetting(setting::TftStn, c.Tft ? 1 : 0);
    // Copied after the TFT/STN write, so that a difference found later comes from TakeSettingEntry
    // itself.
    const HAL_STRUCT before = ctx.Record;
    const std::string typed = std::to_string(c.Value);
    const EntryOutcome entry = TakeSettingEntry(ctx, c.Id, c.Value, typed.c_str());
    EXPECT_EQ(entry.What, c.What) << c.Name;
    // A refused entry has no value to store; the 0 in those rows is a filler.
    if (c.What != EntryOutcome::Refused) {
      EXPECT_EQ(entry.Value, c.Stored) << c.Name;
    }
    EXPECT_EQ(entry.Text, c.Text) << c.Name;
    EXPECT_EQ(0, std::memcmp(&before, &ctx.Record, sizeof before)) << c.Name << ": stored";
  }
}

TEST(SettingEntry, ValueNamesAsTheConfigurationShowsThem) {
  ConfigContext ctx;
  std::uint32_t value = 99;
  EXPECT_TRUE(FindValueByName(ctx, setting::TftStn, "tft/q-MIM", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(FindValueByName(ctx, setting::TftStn, "STN", &value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(FindValueByName(ctx, setting::FplinePolarity, "active high", &value));
  EXPECT_EQ(value, 1u);
  // Put back to 99 so that a failed lookup which wrote its output would show below.
  value = 99;
  EXPECT_FALSE(FindValueByName(ctx, setting::TftStn, "LCD", &value));
  EXPECT_FALSE(FindValueByName(ctx, setting::PanelWidth, "640", &value));  // a number, no names
  EXPECT_FALSE(FindValueByName(ctx, 99, "STN", &value));
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(ValueNameList(ctx, setting::TftStn), "0=STN, 1=TFT/Q-MIM");
  EXPECT_EQ(ValueNameList(ctx, setting::PanelWidth), "");
}

// Rows 21 and 22 have the same short name, so their keys must differ for the way back to reach the
// right id. Key lookup minds case, unlike the value names above, and 0 can stand for no match
// because ids start at 1.
TEST(SettingKeys, OneLowerCaseKeyPerSettingBothWays) {
  EXPECT_STREQ(SettingKeyOf(setting::TftStn), "tft_stn");
  EXPECT_STREQ(SettingKeyOf(setting::DataWidthBits), "data_width_bits");
  EXPECT_STREQ(SettingKeyOf(setting::DataWidthSelect), "data_width_select");
  EXPECT_EQ(SettingKeyOf(0), nullptr);
  EXPECT_EQ(SettingKeyOf(68), nullptr);
  // A key shared by two rows would lead back to one id and fail for the other.
  for (const SettingDesc& row : SettingTable) {
    ASSERT_NE(SettingKeyOf(row.Id), nullptr) << row.Id;
    EXPECT_EQ(FindSettingKey(SettingKeyOf(row.Id)), row.Id);
  }
  EXPECT_EQ(FindSettingKey("TFT_STN"), 0);
  EXPECT_EQ(FindSettingKey(""), 0);
}

}  // namespace
}  // namespace qvd
