// The page table and the control table.
#include "ui/app/page_tables.h"

#include "pages/pages.h"
#include "ui/framework/diagnostics.h"

namespace qvd {

namespace {
constexpr char GeneralTip[] = "Configure physical operating characteristics.";
constexpr char PreferencesTip[] = "Configure initial display settings.";
constexpr char ClocksTip[] = "Configure QVD%s input clocks.";
constexpr char PanelTip[] = "Configure LCD panel timings.";
constexpr char PanelPowerTip[] = "Configure LCD panel power control.";
constexpr char RegistersTip[] =
    "Configure QVD%s registers.\n__________________________________________________\n"
    "**IMPORTANT NOTE: Experts only! Use extreme caution when editing these registers. "
    "Also, manually entered values may be overridden if you manipulate options on another "
    "tab page.";
constexpr char PclkInfluence[] =
    "This option is influenced by:\n    1. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
    "Refer to the Hardware Functional Specification for more details.";
constexpr char MclkInfluence[] =
    "This option is influenced by:\n    1. REG[02h] bit 5 (High Performance)\n"
    "    2. REG[1Bh] bits 1:0 (PivotScan PCLK)\n"
    "Refer to the Hardware Functional Specification for more details.";
}  // namespace

char PanelListTip[PanelListTipSize] = "";

const PageDesc PageTable[PageCount] = {
    {"General", 201, GeneralPageProc, GeneralTip},
    {"Preferences", 202, PreferencesPageProc, PreferencesTip},
    {"Clocks", 203, ClocksPageProc, ClocksTip},
    {"Panel", 204, PanelPageProc, PanelTip},
    {"Panel Power", 205, PanelPowerPageProc, PanelPowerTip},
    {"Registers", 206, RegistersPageProc, RegistersTip},
};

const ControlDesc ControlTable[ControlCount] = {
    {3, 1207, 0, nullptr},
    {4, 1208, 0, nullptr},
    {23, 1301, 1304, nullptr},
    {63, 1305, 0, nullptr},
    {64, 1306, 0, nullptr},
    {2, 1401, 0, nullptr},
    {32, 1601, 0, nullptr},
    {6, 1603, 0, nullptr},
    {7, 1602, 0, nullptr},
    {5, 1528, 0, nullptr},
    {12, 1503, 0, nullptr},
    {27, 1532, 0, nullptr},
    {20, 1531, 0, nullptr},
    {17, 1506, 1507, nullptr},
    {16, 1508, 1509, nullptr},
    {22, 1504, 1505, nullptr},
    {15, 1501, 1502, nullptr},
    {34, 1514, 0, nullptr},
    {18, 1510, 1511, nullptr},
    {39, 1516, 1518, nullptr},
    {42, 1519, 1521, nullptr},
    {38, 1522, 1524, nullptr},
    {35, 1515, 0, nullptr},
    {19, 1512, 1513, nullptr},
    {40, 1525, 1527, nullptr},
    {25, 3007, 0, nullptr},
    {0, 201, 0, GeneralTip},
    {0, 202, 0, PreferencesTip},
    {0, 203, 0, ClocksTip},
    {0, 1403, 0, "PCLK is always sourced from CLKI."},
    {0, 1529, 0, PclkInfluence},
    {0, 1404, 1405, PclkInfluence},
    {0, 1406, 0, "MCLK is always sourced from CLKI."},
    {0, 1407, 1408, MclkInfluence},
    {0, 204, 0, PanelTip},
    {0, 205, 0, PanelPowerTip},
    {0, 206, 0, RegistersTip},
    {0, 1201, 0, "Selects physical addresses for Orvel evaluation platform."},
    {0, 1202, 0, "Selects physical addresses for Orvel evaluation platform"},
    {0, 1206, 0, "Selects physical addresses for Hitachi SH-3 LCEVB platform."},
    {0, 1204, 0, "Selects physical addresses for Motorola IDP 68000 platform."},
    {0, 1205, 0, "Selects physical addresses for Motorola IDP 68030 platform."},
    {0, 1203, 0, "Allows manual entry of physical addresses."},
    {0, 1402, 0,
     "This field indicates the effective frequency of CLKI. If Input Clock Divide "
     "(REG[02h] bit 4) is enabled, CLKI is divided by half."},
    {0, 1530, 0, PanelListTip},
    {0, 1102, 0, LastDiagnosticsText},
};

}  // namespace qvd
