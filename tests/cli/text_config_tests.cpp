// Text configurations: whatever the record holds, the text that
// save-config writes gives back all 66 bytes when -c applies it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "cli/cli_common.h"
#include "cli/text_config.h"
#include "model/setting_entry.h"

namespace qvd::cli {
namespace {

// A record of random bytes that is still a record: its identification
// (the ID text and its zero, the byte-order mark, the size) as loading
// requires it; the three bytes after the ID's zero are random too.
void FillRandom(ConfigContext& ctx, std::mt19937& random) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&ctx.Record);
  for (std::size_t i = 0; i < HalStructSize; ++i) bytes[i] = static_cast<std::uint8_t>(random());
  std::memcpy(ctx.Record.IdString, HalIdString, HalIdLength);
  ctx.Record.EndianDetect = EndianLittle;
  ctx.Record.StructSize = HalStructSize;
  ctx.LcdPowerOffDelay = random() % (PowerDelayMaxMs + 1);
  ctx.LcdPowerOnDelay = random() % (PowerDelayMaxMs + 1);
}

// The bytes in which two records differ, for a failure's message.
std::string DifferingBytes(const HAL_STRUCT& want, const HAL_STRUCT& got) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(&want);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&got);
  std::string text;
  for (std::size_t i = 0; i < HalStructSize; ++i) {
    if (a[i] == b[i]) continue;
    char piece[48];
    std::snprintf(piece, sizeof piece, " [%zu] %02X, not %02X", i, a[i], b[i]);
    text += piece;
  }
  return text;
}

// Parses text and applies it to ctx as -c does; what the application said
// on standard error in *said.
void Apply(const std::string& text, ConfigContext& ctx, std::string* said) {
  TextConfig config;
  std::string error;
  ASSERT_TRUE(ParseTextConfig("saved.cfg", text, false, &config, &error)) << error << "\n" << text;
  testing::internal::CaptureStderr();
  const int status = ApplyTextConfig(ctx, config, false, false);
  *said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, ExitOk) << *said << text;
}

void ExpectSameConfiguration(ConfigContext& want, ConfigContext& got, const std::string& text) {
  EXPECT_EQ(std::memcmp(&want.Record, &got.Record, HalStructSize), 0)
      << DifferingBytes(want.Record, got.Record) << "\n"
      << text;
  EXPECT_EQ(got.LcdPowerOffDelay, want.LcdPowerOffDelay);
  EXPECT_EQ(got.LcdPowerOnDelay, want.LcdPowerOnDelay);
}

// Over many random records, full and minimal: applied to the starting
// configuration the text gives back every byte, quietly (no note, no
// refusal), and the configuration it gives writes the same text again.
TEST(TextConfigTest, RandomRecordsComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 random(seed);
    ConfigContext source;
    FillRandom(source, random);
    for (const bool minimal : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (minimal ? ", --minimal" : ""));
      const std::string text = WriteTextConfig(source, minimal, false);
      ConfigContext back;
      PrepareConfig(back, Args());
      std::string said;
      ASSERT_NO_FATAL_FAILURE(Apply(text, back, &said));
      EXPECT_EQ(said, "");
      ExpectSameConfiguration(source, back, text);
      EXPECT_EQ(WriteTextConfig(back, minimal, false), text);
      if (HasFailure()) return;  // one seed's story is enough
    }
  }
}

// A full text stands on its own: applied over any other configuration it
// gives its own record, not a mixture.
TEST(TextConfigTest, FullTextReplacesAnyConfiguration) {
  for (unsigned seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ConfigContext source, other;
    FillRandom(source, random);
    FillRandom(other, random);
    const std::string text = WriteTextConfig(source, false, false);
    std::string said;
    ASSERT_NO_FATAL_FAILURE(Apply(text, other, &said));
    ExpectSameConfiguration(source, other, text);
    if (HasFailure()) return;
  }
}

// The starting configuration's minimal text is its first line and its byte
// order, which every text says, and which is read back.
TEST(TextConfigTest, MinimalTextOfTheStartAndTheByteOrder) {
  ConfigContext start;
  PrepareConfig(start, Args());
  const std::string header = std::string(TextConfigHeader) + "1\n";
  EXPECT_EQ(WriteTextConfig(start, true, false), header + "byte_order = little\n");
  EXPECT_EQ(WriteTextConfig(start, true, true), header + "byte_order = big\n");
  TextConfig config;
  std::string error;
  ASSERT_TRUE(ParseTextConfig("big.cfg", header + "byte_order = big\n", false, &config, &error));
  EXPECT_EQ(config.ByteOrder, 2);
}

// Setting lines are judged when applied, as -s is: refused with the
// file, the line and the page's words, or brought to the bound with its
// note.
TEST(TextConfigTest, SettingLinesAreTakenAsTheirPagesTakeThem) {
  const std::string header = std::string(TextConfigHeader) + "1\n";
  const struct Case {
    const char* Line;
    int Status;
    const char* Said;
  } cases[] = {
      {"panel_width = 7", ExitUsage,
       "62811cli: t.cfg:2: panel_width = 7: ERROR: \"7\" is not a valid Horz Size (must be "
       "between 32 and 1024)!\n"},
      {"tft_stn = lcd", ExitUsage,
       "62811cli: t.cfg:2: tft_stn = lcd: \"lcd\" is neither a number nor a value name (0=STN, "
       "1=TFT/Q-MIM)\n"},
      {"fpframe_start = 0", ExitOk,
       "62811cli: t.cfg:2: fpframe_start = 0: NOTE: The FPFRAME Start Position was set to the "
       "closest allowable value.\n"},
      {"TFT_STN = tft/q-mim", ExitOk, ""},
  };
  for (const Case& c : cases) {
    TextConfig config;
    std::string error;
    ASSERT_TRUE(ParseTextConfig("t.cfg", header + c.Line + "\n", false, &config, &error)) << error;
    ConfigContext ctx;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ApplyTextConfig(ctx, config, false, false), c.Status) << c.Line;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said) << c.Line;
  }
}

}  // namespace
}  // namespace qvd::cli
