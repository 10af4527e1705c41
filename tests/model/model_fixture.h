// Shared helpers of the model tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "model/config_context.h"

namespace qvd::testing {

// The settings that the main window binds to its page controls at start-up.
struct Binding {
  SettingId Id;
  std::uint32_t First;
  std::uint32_t Last;
};
inline constexpr Binding PageBindings[] = {
    {3, 1207, 0},     {4, 1208, 0},     {23, 1301, 1304}, {63, 1305, 0},    {64, 1306, 0},
    {2, 1401, 0},     {32, 1601, 0},    {6, 1603, 0},     {7, 1602, 0},     {5, 1528, 0},
    {12, 1503, 0},    {27, 1532, 0},    {20, 1531, 0},    {17, 1506, 1507}, {16, 1508, 1509},
    {22, 1504, 1505}, {15, 1501, 1502}, {34, 1514, 0},    {18, 1510, 1511}, {39, 1516, 1518},
    {42, 1519, 1521}, {38, 1522, 1524}, {35, 1515, 0},    {19, 1512, 1513}, {40, 1525, 1527},
    {25, 3007, 0},
};

inline void BindPageControls(ConfigContext& ctx) {
  for (const Binding& b : PageBindings) ctx.SetSettingControls(b.Id, b.First, b.Last);
}

// The error lines, then the warning lines, as one text.
inline std::string Errors(ConfigContext& ctx) {
  char buffer[4096];
  buffer[0] = '\0';
  ctx.CheckErrors(buffer, sizeof buffer);
  return buffer;
}
inline std::string Warnings(ConfigContext& ctx) {
  char buffer[4096];
  buffer[0] = '\0';
  ctx.CheckWarnings(buffer, sizeof buffer);
  return buffer;
}

inline const std::string Rule(50, '_');

}  // namespace qvd::testing
