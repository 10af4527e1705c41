// The Panel page (IDD_PAGE_PANEL): panel type, data width and format,
// colour, polarities, size, non-display periods, start positions and the
// list of predefined panels.
#pragma once

#include "model/setting_ids.h"
#include "pagedesc/clocks_desc.h"
#include "pagedesc/page_desc.h"
#include "resource_ids.h"

namespace qvd {

// Holds the Panel page's texts, control ids and setting values as compile-time tables.
// PanelPageDesc gathers them, and page_table.h takes it as the fourth tab. PanelSettings ties a
// control to its setting; for a radio button PanelChoices adds the value it stands for, and for an
// edit box PanelFields adds how its number is typed, so a new control of either kind needs a row
// in both tables. The rules in panel_rules.h look settings up through PanelPageDesc while
// compiling, and the assertions further down hold the id order that the ranges depend on.
inline constexpr char PanelPageTip[] = "Configure LCD panel timings.";

// The tip of the predefined-panel list (IDC_PREDEFINED_PANELS): Debug when
// the panels came from DEBUG.DEF, else Usual.
struct PanelListTipTexts {
  const char* Usual;
  const char* Debug;
};
// The two texts are matched by position, Usual first. Adjacent literals join into one string, so
// the comma after "a panel." is all that separates them: without it both texts would land in Usual
// and Debug would be null, with no compile error.
inline constexpr PanelListTipTexts PanelListTips = {
    "Selects from a list of predefined panels defined in the PANELS.DEF file. If this DEF file "
    "doesn't exist in the same directory as this program, this list will be empty.\n"
    "__________________________________________________\n"
    "IMPORTANT NOTE: These predefined panel settings are for reference only; you use it at your "
    "own risk. You MUST verify all entries in this program before applying your configuration to "
    "a panel.",
    "Since you are using DEBUG.DEF instead of PANELS.DEF, this list is now in a special "
    "\"predefined panel debug mode\". This list contains all the panels that we current have "
    "in-house (at one point or another). However, several panel definitions are (**)disqualified "
    "because we don't have working stats for them in DEBUG.DEF.\n"
    "__________________________________________________\n"
    "IMPORTANT NOTE: Do not provide DEBUG.DEF to any customers outside of QTX. Send them the "
    "official PANELS.DEF instead. This particular version includes definitions for panels that "
    "we do not desire to be made public.",
};

// The captions the two data-width buttons take for the panel type chosen.
struct DataWidthCaptions {
  const char* Narrow;  // IDC_DATA_WIDTH_NARROW
  const char* Wide;    // IDC_DATA_WIDTH_WIDE
};
// The setting behind these buttons holds 0 or 1, not a bit count, so the same value reads
// differently by panel type: 1 is "8-bit" on a passive panel and "12-bit" on a TFT one.
inline constexpr DataWidthCaptions PassiveDataWidths = {"4-bit", "8-bit"};
inline constexpr DataWidthCaptions TftDataWidths = {"9-bit", "12-bit"};

// The sizes and timings are typed as up to four digits.
constexpr int PanelNumberDigits = 4;

// Of the page's Text labels only these two have ids of their own. panel_rules.h needs them, as it
// lists both captions among the controls that apply to a TFT panel only.
inline constexpr int PanelLaterControls[] = {IDC_FPLINE_START_LABEL, IDC_FPFRAME_START_LABEL};

// clang-format off
inline constexpr PageLabel PanelLabels[] = {
    {LabelKind::Group,  IDC_UNNAMED,             "Panel t&ype"},
    {LabelKind::Button, IDC_PANEL_STN,           "STN"},
    {LabelKind::Button, IDC_PANEL_TFT,           "TFT"},
    {LabelKind::Button, IDC_FORMAT2,             "Format &2"},
    {LabelKind::Group,  IDC_UNNAMED,             "&Data width"},
    {LabelKind::Button, IDC_DATA_WIDTH_NARROW,   "4 bit"},
    {LabelKind::Button, IDC_DATA_WIDTH_WIDE,     "8 bit"},
    {LabelKind::Group,  IDC_UNNAMED,             "Panel &color"},
    {LabelKind::Button, IDC_PANEL_MONO,          "Mono"},
    {LabelKind::Button, IDC_PANEL_COLOR,         "Color"},
    {LabelKind::Group,  IDC_UNNAMED,             "Polarity"},
    {LabelKind::Text,   IDC_UNNAMED,             "FP&LINE"},
    {LabelKind::Button, IDC_FPLINE_HIGH,         "High"},
    {LabelKind::Button, IDC_FPLINE_LOW,          "Low"},
    {LabelKind::Text,   IDC_UNNAMED,             "FPFR&AME"},
    {LabelKind::Button, IDC_FPFRAME_HIGH,        "High"},
    {LabelKind::Button, IDC_FPFRAME_LOW,         "Low"},
    {LabelKind::Text,   IDC_UNNAMED,             "&Width:"},
    {LabelKind::Text,   IDC_UNNAMED,             "H&eight:"},
    {LabelKind::Group,  IDC_UNNAMED,             "Panel dimensions"},
    {LabelKind::Group,  IDC_UNNAMED,             "Non-display periods"},
    {LabelKind::Text,   IDC_UNNAMED,             "H [pi&xels]:"},
    {LabelKind::Text,   IDC_UNNAMED,             "V [li&nes]:"},
    {LabelKind::Group,  IDC_UNNAMED,             "Timings"},
    {LabelKind::Text,   IDC_UNNAMED,             "Frame rate:"},
    {LabelKind::Text,   IDC_UNNAMED,             "&Pixel clock:"},
    {LabelKind::Group,  IDC_UNNAMED,             "TFT/FPLINE [pixels]"},
    {LabelKind::Text,   IDC_FPLINE_START_LABEL,  "&Start pos:"},
    {LabelKind::Group,  IDC_UNNAMED,             "TFT/FPFRAME [lines]"},
    {LabelKind::Text,   IDC_FPFRAME_START_LABEL, "S&tart pos:"},
    {LabelKind::Group,  IDC_UNNAMED,             "P&redefined panels"},
    {LabelKind::Group,  IDC_UNNAMED,             "&Dual panel"},
    {LabelKind::Button, IDC_PANEL_SINGLE,        "Single"},
    {LabelKind::Button, IDC_PANEL_DUAL,          "Dual"},
    {LabelKind::Button, IDC_MASK_FPSHIFT,        "Mask FPSHIFT"},
    {LabelKind::Button, IDC_FRAME_REPEAT,        "Frame Repeat"},
};

// Each row gives a setting, its first and last control and how they are used; a last control of 0
// means the row has just one. A Timing row names the edit box and the slider, and takes in the
// up-down between them by number. The rows of IDC_FORMAT2, IDC_FRAME_REPEAT and IDC_MASK_FPSHIFT
// must stay, because panel_rules.h refuses to compile when one of these boxes has no setting.
// FrameRate is Shown and so has no row in PanelFields.
inline constexpr SettingControl PanelSettings[] = {
    {setting::TftStn,               IDC_PANEL_STN,          IDC_PANEL_TFT,           ControlUse::Choice},
    {setting::PanelDataFormat,      IDC_FORMAT2,            0,                       ControlUse::Check},
    {setting::FrameRepeat,          IDC_FRAME_REPEAT,       0,                       ControlUse::Check},
    {setting::MaskFpshift,          IDC_MASK_FPSHIFT,       0,                       ControlUse::Check},
    {setting::DataWidthSelect,      IDC_DATA_WIDTH_NARROW,  IDC_DATA_WIDTH_WIDE,     ControlUse::Choice},
    {setting::ColorMono,            IDC_PANEL_MONO,         IDC_PANEL_COLOR,         ControlUse::Choice},
    {setting::DualSingle,           IDC_PANEL_SINGLE,       IDC_PANEL_DUAL,          ControlUse::Choice},
    {setting::FplinePolarity,       IDC_FPLINE_LOW,         IDC_FPLINE_HIGH,         ControlUse::Choice},
    {setting::FpframePolarity,      IDC_FPFRAME_LOW,        IDC_FPFRAME_HIGH,        ControlUse::Choice},
    {setting::PanelWidth,           IDC_PANEL_WIDTH,        0,                       ControlUse::Field},
    {setting::PanelHeight,          IDC_PANEL_HEIGHT,       0,                       ControlUse::Field},
    {setting::HorzNonDisplayPeriod, IDC_HNDP_EDIT,          IDC_HNDP_SLIDER,         ControlUse::Timing},
    {setting::VertNonDisplayPeriod, IDC_VNDP_EDIT,          IDC_VNDP_SLIDER,         ControlUse::Timing},
    {setting::FplineStart,          IDC_FPLINE_START_EDIT,  IDC_FPLINE_START_SLIDER, ControlUse::Timing},
    {setting::FpframeStart,         IDC_FPFRAME_START_EDIT, IDC_FPFRAME_START_SLIDER, ControlUse::Timing},
    {setting::FrameRate,            IDC_FRAME_RATE,         0,                       ControlUse::Shown},
};

// Within each pair the lower-numbered button stands for 0 and the next for 1. For polarity this
// makes Low 0 and High 1, although the labels list High first: choosing TFT in ChoosePanelType
// writes 0 to both polarities, which is the Low button of each pair.
inline constexpr PageChoice PanelChoices[] = {
    {IDC_PANEL_STN,         setting::TftStn,          0},
    {IDC_PANEL_TFT,         setting::TftStn,          1},
    {IDC_DATA_WIDTH_NARROW, setting::DataWidthSelect, 0},
    {IDC_DATA_WIDTH_WIDE,   setting::DataWidthSelect, 1},
    {IDC_PANEL_MONO,        setting::ColorMono,       0},
    {IDC_PANEL_COLOR,       setting::ColorMono,       1},
    {IDC_PANEL_SINGLE,      setting::DualSingle,      0},
    {IDC_PANEL_DUAL,        setting::DualSingle,      1},
    {IDC_FPLINE_LOW,        setting::FplinePolarity,  0},
    {IDC_FPLINE_HIGH,       setting::FplinePolarity,  1},
    {IDC_FPFRAME_LOW,       setting::FpframePolarity, 0},
    {IDC_FPFRAME_HIGH,      setting::FpframePolarity, 1},
};

// The last column limits the digits typed, not the value: four digits admit anything up to 9999,
// whatever the panel can take. A timing row is listed by its edit box alone, since its up-down and
// slider take no typed text.
inline constexpr PageField PanelFields[] = {
    {IDC_PANEL_WIDTH,        setting::PanelWidth,           FieldForm::Decimal, PanelNumberDigits},
    {IDC_PANEL_HEIGHT,       setting::PanelHeight,          FieldForm::Decimal, PanelNumberDigits},
    {IDC_HNDP_EDIT,          setting::HorzNonDisplayPeriod, FieldForm::Decimal, PanelNumberDigits},
    {IDC_VNDP_EDIT,          setting::VertNonDisplayPeriod, FieldForm::Decimal, PanelNumberDigits},
    {IDC_FPLINE_START_EDIT,  setting::FplineStart,          FieldForm::Decimal, PanelNumberDigits},
    {IDC_FPFRAME_START_EDIT, setting::FpframeStart,         FieldForm::Decimal, PanelNumberDigits},
};

// The predefined-panel list has no row here because its tip depends on which DEF file was read;
// PanelListTips holds both versions.
inline constexpr ControlTip PanelTips[] = {
    {IDC_PIXEL_CLOCK, 0, PclkInfluenceTip},
};
// clang-format on

// A row with a range covers every control from First to Last, so the
// controls of each range are numbered one after another.
static_assert(IDC_PANEL_MONO + 1 == IDC_PANEL_COLOR);
// Needed by the DualSingle row, whose range must hold these two buttons and nothing else.
static_assert(IDC_PANEL_SINGLE + 1 == IDC_PANEL_DUAL);
// A control numbered between these two would be drawn into the DataWidthSelect row.
static_assert(IDC_DATA_WIDTH_NARROW + 1 == IDC_DATA_WIDTH_WIDE);
// Keeps the TftStn row to its two buttons; IDC_PANEL_STN is also the page's FirstControl, so
// renumbering it moves that bound too.
static_assert(IDC_PANEL_STN + 1 == IDC_PANEL_TFT);
// Low must be the lower number, since the FplinePolarity row runs from Low to High.
static_assert(IDC_FPLINE_LOW + 1 == IDC_FPLINE_HIGH);
static_assert(IDC_FPFRAME_LOW + 1 == IDC_FPFRAME_HIGH);
// The up-down is named in no row of PanelSettings, so only its number, between the edit box and
// the slider, makes it part of the horizontal period's row.
static_assert(IDC_HNDP_EDIT + 1 == IDC_HNDP_SPIN && IDC_HNDP_SPIN + 1 == IDC_HNDP_SLIDER);
static_assert(IDC_VNDP_EDIT + 1 == IDC_VNDP_SPIN && IDC_VNDP_SPIN + 1 == IDC_VNDP_SLIDER);
// The range is exactly edit box, up-down and slider. The caption IDC_FPLINE_START_LABEL lies
// outside it, which is why TftOnlyControls names it separately.
static_assert(IDC_FPLINE_START_EDIT + 1 == IDC_FPLINE_START_SPIN &&
              IDC_FPLINE_START_SPIN + 1 == IDC_FPLINE_START_SLIDER);
static_assert(IDC_FPFRAME_START_EDIT + 1 == IDC_FPFRAME_START_SPIN &&
              IDC_FPFRAME_START_SPIN + 1 == IDC_FPFRAME_START_SLIDER);

// Designated initialisers must follow the order in which PageDesc declares its members. The object
// and the tables it refers to must stay constexpr, because OptionalBoxes in panel_rules.h is
// computed from it at compile time.
inline constexpr PageDesc PanelPageDesc = {
    .Caption = "Panel",
    .Template = IDD_PAGE_PANEL,
    .TipText = PanelPageTip,
    .FirstControl = IDC_PANEL_STN,
    .LastControl = IDC_FRAME_REPEAT,
    .LaterControls = PanelLaterControls,
    .Labels = PanelLabels,
    .Settings = PanelSettings,
    .Choices = PanelChoices,
    .Fields = PanelFields,
    .Tips = PanelTips,
};

}  // namespace qvd
