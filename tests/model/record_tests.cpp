#include <gtest/gtest.h>
#include "model/config_context.h"
TEST(Record, Placeholder) { qvd::ConfigContext c; EXPECT_EQ(c.Record.ClkiKhz, 6000u); }
