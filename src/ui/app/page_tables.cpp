// The page table and the control table.
#include "ui/app/page_tables.h"

#include "model/setting_ids.h"
#include "resource_ids.h"
#include "ui/framework/diagnostics.h"
#include "ui/pages/pages.h"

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

// A row with a range covers every control from First to Last, so the
// controls of each range must be numbered one after another.
constexpr char DebugPanelsTip[] =
    "Since you are using DEBUG.DEF instead of PANELS.DEF, this list is now in a special "
    "\"predefined panel debug mode\". This list contains all the panels that we current have "
    "in-house (at one point or another). However, several panel definitions are (**)disqualified "
    "because we don't have working stats for them in DEBUG.DEF.\n"
    "__________________________________________________\n"
    "IMPORTANT NOTE: Do not provide DEBUG.DEF to any customers outside of QTX. Send them the "
    "official PANELS.DEF instead. This particular version includes definitions for panels that "
    "we do not desire to be made public.";
constexpr char PanelsTip[] =
    "Selects from a list of predefined panels defined in the PANELS.DEF file. If this DEF file "
    "doesn't exist in the same directory as this program, this list will be empty.\n"
    "__________________________________________________\n"
    "IMPORTANT NOTE: These predefined panel settings are for reference only; you use it at your "
    "own risk. You MUST verify all entries in this program before applying your configuration to "
    "a panel.";

static_assert(IDC_BPP_1 + 1 == IDC_BPP_2 && IDC_BPP_2 + 1 == IDC_BPP_4 &&
              IDC_BPP_4 + 1 == IDC_BPP_8);
static_assert(IDC_PANEL_MONO + 1 == IDC_PANEL_COLOR);
static_assert(IDC_PANEL_SINGLE + 1 == IDC_PANEL_DUAL);
static_assert(IDC_DATA_WIDTH_NARROW + 1 == IDC_DATA_WIDTH_WIDE);
static_assert(IDC_PANEL_STN + 1 == IDC_PANEL_TFT);
static_assert(IDC_FPLINE_LOW + 1 == IDC_FPLINE_HIGH);
static_assert(IDC_FPFRAME_LOW + 1 == IDC_FPFRAME_HIGH);
static_assert(IDC_HNDP_EDIT + 1 == IDC_HNDP_SPIN && IDC_HNDP_SPIN + 1 == IDC_HNDP_SLIDER);
static_assert(IDC_VNDP_EDIT + 1 == IDC_VNDP_SPIN && IDC_VNDP_SPIN + 1 == IDC_VNDP_SLIDER);
static_assert(IDC_FPLINE_START_EDIT + 1 == IDC_FPLINE_START_SPIN &&
              IDC_FPLINE_START_SPIN + 1 == IDC_FPLINE_START_SLIDER);
static_assert(IDC_FPFRAME_START_EDIT + 1 == IDC_FPFRAME_START_SPIN &&
              IDC_FPFRAME_START_SPIN + 1 == IDC_FPFRAME_START_SLIDER);
static_assert(IDC_PCLK_DIVIDE + 1 == IDC_PCLK_TIMING);
static_assert(IDC_MCLK_DIVIDE + 1 == IDC_MCLK_TIMING);
// The tabs' tips are found by their page's template number, which no
// control of a page may share.
static_assert(IDD_PAGE_GENERAL == 201 && IDD_PAGE_REGISTERS == 206);
static_assert(IDD_PAGE_REGISTERS < IDC_TABS);
}  // namespace

char PanelListTip[PanelListTipSize] = "";

void SetPanelListTip(bool debugMode) {
  lstrcpynA(PanelListTip, debugMode ? DebugPanelsTip : PanelsTip, PanelListTipSize);
}

const PageDesc PageTable[PageCount] = {
    {"General", IDD_PAGE_GENERAL, MakeGeneralPage, GeneralTip},
    {"Preferences", IDD_PAGE_PREFERENCES, MakePreferencesPage, PreferencesTip},
    {"Clocks", IDD_PAGE_CLOCKS, MakeClocksPage, ClocksTip},
    {"Panel", IDD_PAGE_PANEL, MakePanelPage, PanelTip},
    {"Panel Power", IDD_PAGE_PANEL_POWER, MakePanelPowerPage, PanelPowerTip},
    {"Registers", IDD_PAGE_REGISTERS, MakeRegistersPage, RegistersTip},
};

const ControlDesc ControlTable[ControlCount] = {
    {setting::RegisterAddress, IDC_REGISTER_ADDRESS, 0, nullptr},
    {setting::DisplayBufferAddress, IDC_DISPLAY_BUFFER_ADDRESS, 0, nullptr},
    {setting::BitsPerPixel, IDC_BPP_1, IDC_BPP_8, nullptr},
    {setting::PivotScanEnable, IDC_PIVOT_ENABLE, 0, nullptr},
    {setting::PivotScanSelect, IDC_PIVOT_ALTERNATIVE, 0, nullptr},
    {setting::ClkiFrequency, IDC_CLKI, 0, nullptr},
    {setting::HardwarePowerSave, IDC_HW_POWER_SAVE, 0, nullptr},
    {setting::LcdPowerOffDelay, IDC_POWER_OFF_TIME, 0, nullptr},
    {setting::LcdPowerOnDelay, IDC_POWER_ON_TIME, 0, nullptr},
    {setting::FrameRate, IDC_FRAME_RATE, 0, nullptr},
    {setting::PanelDataFormat, IDC_FORMAT2, 0, nullptr},
    {setting::FrameRepeat, IDC_FRAME_REPEAT, 0, nullptr},
    {setting::MaskFpshift, IDC_MASK_FPSHIFT, 0, nullptr},
    {setting::ColorMono, IDC_PANEL_MONO, IDC_PANEL_COLOR, nullptr},
    {setting::DualSingle, IDC_PANEL_SINGLE, IDC_PANEL_DUAL, nullptr},
    {setting::DataWidthSelect, IDC_DATA_WIDTH_NARROW, IDC_DATA_WIDTH_WIDE, nullptr},
    {setting::TftStn, IDC_PANEL_STN, IDC_PANEL_TFT, nullptr},
    {setting::PanelWidth, IDC_PANEL_WIDTH, 0, nullptr},
    {setting::FplinePolarity, IDC_FPLINE_LOW, IDC_FPLINE_HIGH, nullptr},
    {setting::HorzNonDisplayPeriod, IDC_HNDP_EDIT, IDC_HNDP_SLIDER, nullptr},
    {setting::VertNonDisplayPeriod, IDC_VNDP_EDIT, IDC_VNDP_SLIDER, nullptr},
    {setting::FplineStart, IDC_FPLINE_START_EDIT, IDC_FPLINE_START_SLIDER, nullptr},
    {setting::PanelHeight, IDC_PANEL_HEIGHT, 0, nullptr},
    {setting::FpframePolarity, IDC_FPFRAME_LOW, IDC_FPFRAME_HIGH, nullptr},
    {setting::FpframeStart, IDC_FPFRAME_START_EDIT, IDC_FPFRAME_START_SLIDER, nullptr},
    {setting::InputClockDivide, IDC_CLKI_HALF, 0, nullptr},
    {0, IDD_PAGE_GENERAL, 0, GeneralTip},
    {0, IDD_PAGE_PREFERENCES, 0, PreferencesTip},
    {0, IDD_PAGE_CLOCKS, 0, ClocksTip},
    {0, IDC_PCLK_SOURCE, 0, "PCLK is always sourced from CLKI."},
    {0, IDC_PIXEL_CLOCK, 0, PclkInfluence},
    {0, IDC_PCLK_DIVIDE, IDC_PCLK_TIMING, PclkInfluence},
    {0, IDC_MCLK_SOURCE, 0, "MCLK is always sourced from CLKI."},
    {0, IDC_MCLK_DIVIDE, IDC_MCLK_TIMING, MclkInfluence},
    {0, IDD_PAGE_PANEL, 0, PanelTip},
    {0, IDD_PAGE_PANEL_POWER, 0, PanelPowerTip},
    {0, IDD_PAGE_REGISTERS, 0, RegistersTip},
    {0, IDC_PLATFORM_ORVEL_R10A, 0, "Selects physical addresses for Orvel evaluation platform."},
    {0, IDC_PLATFORM_ORVEL_R10B_2, 0, "Selects physical addresses for Orvel evaluation platform"},
    {0, IDC_PLATFORM_SH3_LCEVB, 0, "Selects physical addresses for Hitachi SH-3 LCEVB platform."},
    {0, IDC_PLATFORM_IDP68000, 0, "Selects physical addresses for Motorola IDP 68000 platform."},
    {0, IDC_PLATFORM_IDP68030, 0, "Selects physical addresses for Motorola IDP 68030 platform."},
    {0, IDC_PLATFORM_USER_DEFINED, 0, "Allows manual entry of physical addresses."},
    {0, IDC_CLKI_ACTUAL, 0,
     "This field indicates the effective frequency of CLKI. If Input Clock Divide "
     "(REG[02h] bit 4) is enabled, CLKI is divided by half."},
    {0, IDC_PREDEFINED_PANELS, 0, PanelListTip},
    {0, IDC_DIAGNOSTICS, 0, LastDiagnosticsText},
};

}  // namespace qvd
