/*
 * Checks the name lookup for registers and the table of 32 register rows. An index outside 0 to 31
 * gives an error text instead of a name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/register_table.h"

namespace qvd {
namespace {

TEST(RegisterTable, Names) {
  const std::pair<int, const char*> cases[] = {
      {0x1B, "PivotScan Mode Register"},
      {0x0E, "Not Used"},
      {0x00, "Revision Code Register"},
      {0x1F, "Not Used"},
      {0x19, "GPIO Status/Control Register"},
      {32, "<ERROR>"},
      {-1, "<ERROR>"},
  };
  for (const auto& [index, name] : cases) EXPECT_STREQ(name, GetRegisterName(index)) << index;
}

TEST(RegisterTable, RowsInIndexOrderWithSymbols) {
  for (int i = 0; i < 32; ++i) {
    // This equality is what lets RegisterTable[0x1B] stand for register 1Bh.
    EXPECT_EQ(i, RegisterTable[i].Index);
    EXPECT_EQ(0, std::strncmp(RegisterTable[i].Symbol, "REG_", 4)) << i;
  }
  EXPECT_STREQ("REG_PORTRAIT_MODE", RegisterTable[0x1B].Symbol);
  EXPECT_STREQ("REG_FRAMING", RegisterTable[0x1E].Symbol);
  int unused = 0;
  // The comparison adds 1 for a match, so the sum counts rows.
  for (const RegisterDesc& row : RegisterTable)
    unused += std::strcmp(row.Description, "Not Used") == 0;
  EXPECT_EQ(5, unused);
}

}  // namespace
}  // namespace qvd
