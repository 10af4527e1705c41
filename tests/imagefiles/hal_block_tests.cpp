#include <gtest/gtest.h>
TEST(HalBlock, Placeholder) {}
