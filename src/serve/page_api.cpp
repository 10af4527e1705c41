// The calls the served page makes besides open, edit, save and export: the
// six pages' descriptions, what each page shows beside the settings, the
// platforms, the registers, the predefined panels, Save As, the difference
// against the file and the text configurations.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "drawing/timing_svg.h"
#include "export/export_file.h"
#include "model/register_table.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "pagedesc/field_text.h"
#include "pagedesc/page_table.h"
#include "pagedesc/register_rules.h"
#include "panels/panel_chooser.h"
#include "serve/api.h"
#include "serve/api_parts.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {

// Counted in bytes of the decoded text by ApplyText. The limit on the HTTP body is larger, because
// JSON escapes can lengthen the same text.
constexpr std::size_t TextConfigSizeMax = 1024 * 1024;

// The text at key of object, or fallback where it has none; false when
// the value there is not a text.
bool OptionalText(const Json& object, const char* key, const char* fallback, std::string* text) {
  // A missing key and an explicit null both become null here, so both take the fallback. An empty
  // text is a text and stays empty.
  const Json value = object.value(key, Json());
  if (value.is_null()) *text = fallback;
  else if (value.is_string()) *text = value.get<std::string>();
  else return false;
  return true;
}

// The page's text with the controller number in place of "%s".
std::string WithControllerNumber(const char* text) {
  // The search resumes behind the inserted number, so the replacement is never scanned again and
  // the loop ends whatever the number contains.
  std::string out = text;
  for (std::size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s", at))
    out.replace(at, 2, ControllerNumber), at += std::strlen(ControllerNumber);
  return out;
}

// These words go into the Pages document as they stand, so changing one changes what its readers
// receive. The return after the switch covers a value outside the enumeration.
const char* LabelKindName(LabelKind kind) {
  switch (kind) {
    case LabelKind::Group:
      return "group";
    case LabelKind::Text:
      return "text";
    case LabelKind::Button:
      return "button";
  }
  return "text";
}

// Gives the "use" of a setting's controls in the Pages document. Of these uses, View computes
// bounds for Timing alone.
const char* UseName(ControlUse use) {
  switch (use) {
    case ControlUse::Shown:
      return "shown";
    case ControlUse::Field:
      return "field";
    case ControlUse::Choice:
      return "choice";
    case ControlUse::Check:
      return "check";
    case ControlUse::Timing:
      return "timing";
  }
  return "shown";
}

// Names the form in which FieldText prints a field and ReadFieldText reads it back; a new form has
// to be added in all three places.
const char* FormName(FieldForm form) {
  switch (form) {
    case FieldForm::Hex:
      return "hex";
    case FieldForm::Decimal:
      return "decimal";
    case FieldForm::Megahertz:
      return "megahertz";
  }
  return "decimal";
}

// A format may use one number or both, as printf ignores arguments left over. The result is cut at
// 47 characters, which a longer format would have to allow for.
std::string Printed(const char* format, unsigned a, unsigned b = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// " 6.000 MHz" of a frequency in Hz (truncated kHz), as the pages show one.
std::string MegahertzText(std::uint32_t hz) {
  // Digits below one kHz are dropped, not rounded: 33333333 Hz gives " 33.333 MHz". The padding to
  // three digits keeps 6005000 Hz at " 6.005 MHz".
  return Printed(" %u.%03u MHz", hz / 1000000, hz / 1000 % 1000);
}

// " 2:1": how often a clock goes into CLKI (none for a clock of 0).
std::string RatioText(std::uint32_t clki, std::uint32_t clock) {
  // The division is whole: 50000000 over 25000000 gives " 2:1", and a ratio of 1.5 shows as "
  // 1:1". A clock of 0 shows " 0:1" instead of dividing by zero.
  return Printed(" %u:1", clock != 0 ? clki / clock : 0);
}

// The text a page's field shows for its setting's value.
std::string FieldText(ConfigContext& ctx, const PageField& field) {
  // The form decides the text: 25175000 shows as "018023D8" in hex, "25.175" in megahertz and
  // "25175000" in decimal. View sends these texts under "fields".
  const std::uint32_t value = ctx.GetSetting(field.Setting);
  switch (field.Form) {
    case FieldForm::Hex:
      return Printed("%08X", value);
    case FieldForm::Megahertz:
      return Printed("%u.%03u", value / 1000 / 1000, value / 1000 % 1000);
    case FieldForm::Decimal:
      break;
  }
  return Printed("%u", value);
}

// The platform rows in table order, the user-defined one last.
const PlatformRow* PlatformAt(const PlatformRow& userDefined, int index) {
  // Valid for 0 to FixedPlatformCount inclusive, which is why the loops over platforms run with
  // "<=". The last index returns the address of the caller's row, so that row must outlive the
  // pointer.
  return index < FixedPlatformCount ? &FixedPlatforms[index] : &userDefined;
}

}  // namespace

// Searches the pages in table order and returns the first match, or null if no page has a field
// with that control.
const PageField* FieldOfControl(int control) {
  for (const PageDesc& page : PageTable)
    if (const PageField* field = FindField(page, control)) return field;
  return nullptr;
}

// Reads a typed text back into the setting's value by the field's form; false means the text is
// not a number of that form. Whether the value suits the setting is not decided here.
bool ReadFieldText(const PageField& field, const std::string& text, std::uint32_t* value) {
  switch (field.Form) {
    case FieldForm::Hex:
      // An emptied hex field counts as 0. The decimal forms have no such case and leave an empty
      // text to ParseDecimalText.
      if (text.empty()) {
        *value = 0;
        return true;
      }
      return ParseHexText(text.c_str(), value);
    case FieldForm::Decimal:
      return ParseDecimalText(text.c_str(), value, nullptr);
    case FieldForm::Megahertz: {
      // Typed in MHz, held in Hz: a number of kHz too large for Hz stands
      // for the largest Hz, which is refused.
      std::uint32_t khz = 0;
      // Takes the kHz result of the parser, so "25.175" arrives as 25175 and becomes 25175000 Hz.
      // The largest that fits is 4294967 kHz; from 4294968 on the multiplication would overflow 32
      // bits.
      if (!ParseDecimalText(text.c_str(), nullptr, &khz)) return false;
      *value = khz <= 0xFFFFFFFFu / 1000 ? khz * 1000 : 0xFFFFFFFFu;
      return true;
    }
  }
  return false;
}

Api::Session::Session() {
  // Each setting knows the controls that show it, so that its help (the
  // pages' tips) can be found by control.
  for (const PageDesc& page : PageTable)
    for (const SettingControl& row : page.Settings)
      Ctx->SetSettingControls(row.Setting, static_cast<std::uint32_t>(row.First),
                              static_cast<std::uint32_t>(row.Last));
}

// The first page that knows the control decides. 0 means that no setting belongs to it.
SettingId SettingOfPageControl(int control) {
  for (const PageDesc& page : PageTable)
    if (const SettingId id = SettingOfControl(page, control)) return id;
  return 0;
}

// Brings the values that depend on others up to date after a change. The argument changed names
// the setting just entered, which is then not computed over; 0 names none, so both derived values
// are renewed. With onPage the optional boxes are settled as well.
void Api::Recompute(Session& session, SettingId changed, bool onPage) {
  ConfigContext& ctx = *session.Ctx;
  if (onPage) {
    // Worked out once for all boxes before the first is settled, so settling one cannot alter the
    // decision for the next. Position i here belongs to OptionalBoxes[i].
    const std::array<bool, 3> applies = OptionalBoxesApply(ctx);
    for (std::size_t i = 0; i < applies.size(); ++i)
      SettleOptionalBox(ctx, session.Boxes, OptionalBoxes[i], applies[i]);
  }
  // Skipping the changed setting keeps what the user has just typed: after an entry of the frame
  // rate only the line byte count is renewed, and the other way round.
  if (changed != setting::FrameRate) ctx.RecomputeFrameRate();
  if (changed != setting::LineByteCount) ctx.UpdateLineByteCount();
}

// Describes what does not depend on a session: the page tables, export kinds, register columns and
// platforms. The values that change with a configuration come from View, and both name controls by
// the same numbers.
ApiAnswer Api::Pages() {
  Session scratch;  // for the settings' help texts
  ConfigContext& ctx = *scratch.Ctx;
  Json pages = Json::array();
  for (const PageDesc& page : PageTable) {
    Json labels = Json::array(), settings = Json::array(), choices = Json::array(),
         fields = Json::array(), tips = Json::array();
    for (const PageLabel& label : page.Labels)
      labels.push_back({{"kind", LabelKindName(label.Kind)},
                        {"control", label.Control},
                        {"text", WithControllerNumber(label.Text)}});
    for (const SettingControl& row : page.Settings) {
      // The help is looked up by the first control of the row, which works because the Session
      // constructor has told the context which controls show each setting.
      Json item = {{"key", SettingKeyOf(row.Setting)},
                   {"use", UseName(row.Use)},
                   {"first", row.First},
                   {"last", row.Last},
                   {"help", WithoutLineEnd(ctx.GetSettingHelp(row.First))}};
      settings.push_back(item);
    }
    for (const PageChoice& choice : page.Choices)
      choices.push_back({{"control", choice.Control},
                         {"key", SettingKeyOf(choice.Setting)},
                         {"value", choice.Value}});
    for (const PageField& field : page.Fields)
      fields.push_back({{"control", field.Control},
                        {"key", SettingKeyOf(field.Setting)},
                        {"form", FormName(field.Form)},
                        {"max_length", field.MaxLength}});
    for (const ControlTip& tip : page.Tips)
      tips.push_back(
          {{"first", tip.First}, {"last", tip.Last}, {"text", WithControllerNumber(tip.Text)}});
    pages.push_back({{"caption", page.Caption},
                     {"template", page.Template},
                     {"tip", WithControllerNumber(page.TipText)},
                     {"labels", labels},
                     {"settings", settings},
                     {"choices", choices},
                     {"fields", fields},
                     {"tips", tips}});
  }
  Json columns = Json::array();
  // Only the headings are sent, in table order.
  for (const RegisterColumn& column : RegisterColumns) columns.push_back(column.Heading);
  Json platforms = Json::array();
  // One step past the fixed platforms gives the user-defined one, marked by its index.
  for (int i = 0; i <= FixedPlatformCount; ++i) {
    const PlatformRow* row = PlatformAt(UserDefinedAtStart, i);
    platforms.push_back({{"control", row->Button}, {"user_defined", i == FixedPlatformCount}});
  }
  Json kinds = Json::array();
  for (int i = 0; i < ExportKindCount; ++i) {
    // Titles and file names are those for mode 0. "modes" marks the one kind that takes a mode,
    // and "wince_mode_max" below gives its upper end.
    const auto kind = static_cast<ExportKind>(i);
    kinds.push_back({{"name", ExportKindName(kind)},
                     {"title", ExportListText(kind, 0)},
                     {"file", ExportFileName(kind, 0)},
                     {"modes", kind == ExportKind::WinCeHeader}});
  }
  Json document = Document("pages");
  document["export_kinds"] = kinds;
  document["wince_mode_max"] = WinCeModeMax;
  document["controller"] = ControllerNumber;
  document["pages"] = pages;
  document["register_columns"] = columns;
  document["platforms"] = platforms;
  document["panel_list"] = IDC_PREDEFINED_PANELS;
  document["register_list"] = IDC_REGISTER_LIST;
  return JsonAnswer(document);
}

// Builds everything the pages show for the session's present configuration, afresh on each call,
// so no part of it can lag behind a change. It also creates the session's Chooser on first use, so
// it is not free of effects on the session.
Json Api::View(Session& session) {
  ConfigContext& ctx = *session.Ctx;
  Json shown = Json::object(), texts = Json::object(), captions = Json::object(),
       disabled = Json::array(), lists = Json::object();
  // JSON object keys are texts, so control numbers are written in decimal: control 1001 becomes
  // the key "1001".
  const auto put = [](Json& to, int control, const std::string& text) {
    to[std::to_string(control)] = text;
  };
  // The platform whose addresses the configuration holds, if any.
  const std::uint32_t registerAddress = ctx.GetSetting(setting::RegisterAddress);
  const std::uint32_t bufferAddress = ctx.GetSetting(setting::DisplayBufferAddress);
  int platform = 0;
  // Both addresses must match, and the first match ends the search. A fixed platform therefore
  // wins over a user-defined one with the same addresses. No match leaves 0.
  for (int i = 0; i <= FixedPlatformCount && platform == 0; ++i) {
    const PlatformRow* row = PlatformAt(session.UserDefined, i);
    if (row->Register == registerAddress && row->DisplayBuffer == bufferAddress)
      platform = row->Button;
  }
  // The address can be edited only with the user-defined platform; it is disabled for a fixed one
  // and also when no platform matches.
  if (platform != IDC_PLATFORM_USER_DEFINED) disabled.push_back(IDC_DISPLAY_BUFFER_ADDRESS);
  put(shown, IDC_REGISTER_ADDRESS, Printed("%08X", registerAddress));

  // The setting holds the divisor less one: 0 means undivided, 1 means by 2. The clocks read below
  // are those before this division.
  const std::uint32_t divide = ctx.GetSetting(setting::InputClockDivide) + 1;
  const std::uint32_t clki = ctx.GetSetting(setting::ClkiFrequency);
  const std::uint32_t pclk = ctx.GetSetting(setting::PixelClock);
  const std::uint32_t mclk = ctx.GetSetting(setting::MemoryClock);
  put(shown, IDC_CLKI_ACTUAL, MegahertzText(clki / divide));
  // Both sides of the ratio are undivided. The common divisor would cancel out, so it is left off
  // here, while the frequencies shown around it are divided.
  put(shown, IDC_PCLK_DIVIDE, RatioText(clki, pclk));
  put(shown, IDC_MCLK_DIVIDE, RatioText(clki, mclk));
  put(shown, IDC_PCLK_TIMING, MegahertzText(pclk / divide));
  put(shown, IDC_MCLK_TIMING, MegahertzText(mclk / divide));
  put(shown, IDC_PIXEL_CLOCK, MegahertzText(pclk / divide));
  put(shown, IDC_FRAME_RATE,
      Printed(" %d Hz",
              static_cast<unsigned>(static_cast<int>(ctx.GetSetting(setting::FrameRate)))));

  // The Panel page's controls that do not apply to the panel as set.
  const bool passive = IsPassivePanel(ctx);
  const std::array<bool, 3> applies = OptionalBoxesApply(ctx);
  // Only the boxes' controls are disabled here; their settings are changed by Recompute, not by a
  // view.
  for (std::size_t i = 0; i < applies.size(); ++i)
    if (!applies[i]) disabled.push_back(OptionalBoxes[i].Control);
  for (const int control : PassiveOnlyControls)
    if (!passive) disabled.push_back(control);
  for (const int control : TftOnlyControls)
    if (passive) disabled.push_back(control);
  // The predefined panel the values match, as the list selects it.
  int panelItem = -1;
  // Without a loaded panel list the item stays -1 and no Chooser is made.
  if (Options.Panels && Options.Panels->Loaded()) {
    // Made by whichever comes first, this view or the Panel call, and then kept with the session.
    if (!session.Chooser) session.Chooser = std::make_unique<PanelChooser>(*Options.Panels);
    session.Chooser->PrepareSearch();
    panelItem = session.Chooser->SelectMatching(ctx);
  }

  // The same two controls carry different captions for the two panel types, so the texts are sent
  // with each view and not once with the pages.
  const bool tft = !passive;
  const DataWidthCaptions& widths = tft ? TftDataWidths : PassiveDataWidths;
  put(captions, IDC_DATA_WIDTH_NARROW, widths.Narrow);
  put(captions, IDC_DATA_WIDTH_WIDE, widths.Wide);

  for (const PageDesc& page : PageTable)
    for (const PageField& field : page.Fields) {
      put(texts, field.Control, FieldText(ctx, field));
      Json names = Json::array();
      for (const NamedValue& named : NamedValues(ctx, field.Setting)) names.push_back(named.Name);
      // Only fields whose setting has named values get an entry; a missing key means a plain field
      // without a list.
      if (!names.empty()) lists[std::to_string(field.Control)] = names;
    }

  // The timing fields' bounds, as their up-down controls and bars take them.
  Json bounds = Json::object();
  for (const PageDesc& page : PageTable)
    for (const SettingControl& row : page.Settings) {
      if (row.Use != ControlUse::Timing) continue;
      std::uint32_t low = 0, high = 0;
      // The bounds are asked for with the current configuration, so they can move when another
      // setting changes. A setting without bounds gets no entry.
      if (EntryBounds(ctx, row.Setting, &low, &high))
        bounds[std::to_string(row.First)] = {
            {"low", low}, {"high", high}, {"step", TimingStep(row.Setting)}};
    }

  Json registers = Json::array();
  for (int i = 0; i < static_cast<int>(RegisterCount); ++i) {
    // Starts as the row's own index, which stands if the lookup below gives no number.
    int number = i;
    ctx.GetRegisterNumber(i, &number);
    const std::uint32_t value = ctx.GetRegister(number, i);
    const char* marker = RowMarkers[static_cast<int>(session.Registers.Rows[i].State)];
    // The leftmost character is bit 7: for 0x05 the positions 5 and 7 become '1', giving
    // "00000101". Bits above the eighth are not shown here, though "value" carries them.
    std::string binary(8, '0');
    for (int bit = 0; bit < 8; ++bit)
      if ((value >> (7 - bit)) & 1) binary[bit] = '1';
    // "editor_text" is written in the base the editor last used, 31 as "0000001F" or "31", and
    // stays within the 8 and 10 characters that Register accepts.
    registers.push_back(
        {{"index", i},
         {"reg", Printed("%02Xh", static_cast<unsigned>(number)) + marker},
         {"hex", Printed("%02Xh", value)},
         {"binary", binary + "b"},
         {"decimal", Printed("%10u", value)},
         {"value", value},
         {"name", GetRegisterName(i)},
         {"breakdown", WithoutLineEnd(ctx.GetRegisterBreakdown(number))},
         {"tip", RegisterRowTip(ctx, session.Registers, i)},
         {"editor_title", Printed("Modify register %04Xh", static_cast<unsigned>(number))},
         {"editor_text", Printed(session.Registers.EditorHex ? "%08X" : "%u", value)}});
  }
  return Json{{"platform", platform},
              {"panel_item", panelItem},
              {"shown", shown},
              {"fields", texts},
              {"lists", lists},
              {"bounds", bounds},
              {"captions", captions},
              {"disabled", disabled},
              {"register_rows", registers},
              {"register_editor_hex", session.Registers.EditorHex}};
}

// Sets both addresses of the chosen platform. Nothing else records the choice: View finds the
// platform again from the addresses.
ApiAnswer Api::Platform(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  // A missing key becomes null and fails the type test that follows, so it is answered with a 400
  // instead of an exception. The other calls read their arguments the same way.
  const Json control = body.value("control", Json());
  if (!control.is_number_unsigned())
    return ErrorAnswer(400, "\"control\" must be a platform's button");
  for (int i = 0; i <= FixedPlatformCount; ++i) {
    const PlatformRow* row = PlatformAt(session->UserDefined, i);
    // Compared in 64 bits, since narrowing a huge number from the request could make it equal to a
    // real button.
    if (static_cast<std::uint64_t>(row->Button) != control.get<std::uint64_t>()) continue;
    session->Ctx->SetSetting(setting::DisplayBufferAddress, row->DisplayBuffer);
    session->Ctx->SetSetting(setting::RegisterAddress, row->Register);
    return Config(*session, "edit", Json{{"key", "platform"}, {"outcome", "taken"}, {"note", ""}});
  }
  return ErrorAnswer(400, "no platform has that button");
}

// Nothing is written to the context until row, text and base have been checked. The position in
// the list and the register's number are kept apart, because the number is looked up from the row.
ApiAnswer Api::Register(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  ConfigContext& ctx = *session->Ctx;
  // The Modify Register dialog's OK: the row, the field's text in the base
  // chosen, and the value the register held when the dialog opened.
  const Json row = body.value("register", Json());
  const Json text = body.value("text", Json());
  const Json hex = body.value("hex", Json(true));
  const Json opening = body.value("opening", Json());
  int number = 0;
  // The order matters: the type is tested before the value is read, and the range before it is
  // narrowed to int for the lookup, which also fills number.
  if (!row.is_number_unsigned() || row.get<std::uint64_t>() >= RegisterRowCount ||
      !ctx.GetRegisterNumber(static_cast<int>(row.get<std::uint64_t>()), &number))
    return ErrorAnswer(400, "\"register\" must be a row of the register list, 0 to 31");
  if (!text.is_string() || !hex.is_boolean() ||
      !(opening.is_null() || opening.is_number_unsigned()))
    return ErrorAnswer(400, "\"text\" must be the field's text, \"hex\" true or false");
  const int position = static_cast<int>(row.get<std::uint64_t>());
  // Remembered before the text is read, so the chosen base stays even when the text is then
  // refused.
  session->Registers.EditorHex = hex.get<bool>();
  // Read as the dialog's field reads it, within the field's length.
  const std::string typed = text.get<std::string>();
  // The 0 is also the result for an empty hex text, which is accepted without calling the parser.
  // Up to 8 hex digits or 10 decimal ones are read: "1F" in hex and "31" in decimal give the same
  // value.
  std::uint32_t value = 0;
  const bool read = typed.size() <= (hex.get<bool>() ? 8u : 10u) &&
                    (hex.get<bool>() ? (typed.empty() || ParseHexText(typed.c_str(), &value))
                                     : ParseDecimalText(typed.c_str(), &value, nullptr));
  if (!read) return ErrorAnswer(400, "ERROR:Invalid value entered!");
  // The value at the dialog's opening is used if the client sent it, so that the entry is judged
  // against what the user saw; otherwise the present value stands in.
  const std::uint32_t before = opening.is_null()
                                   ? ctx.GetRegister(number, position)
                                   : static_cast<std::uint32_t>(opening.get<std::uint64_t>());
  const bool written = EnterRegisterValue(ctx, session->Registers, position, number, value, before);
  return Config(
      *session, "edit",
      Json{{"key", "register"}, {"outcome", written ? "taken" : "unchanged"}, {"note", ""}});
}

// A visit can change the session, not just show it: the register page updates its rows' states,
// the panel page settles its boxes. The remaining pages only get the current view with an empty
// note.
ApiAnswer Api::Visit(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  const Json page = body.value("page", Json());
  // Has to precede the lookup in PageTable, which indexes with the number as sent.
  if (!page.is_number_unsigned() || page.get<std::uint64_t>() >= PageCount)
    return ErrorAnswer(400, "\"page\" must be a tab's index, 0 to 5");
  // What the page does as the window builds it for a visit.
  ConfigContext& ctx = *session->Ctx;
  std::string note;
  const int template_ = PageTable[page.get<std::uint64_t>()].Template;
  if (template_ == IDD_PAGE_REGISTERS) {
    // The rows are reconciled with the context before their baselines are refreshed, and the note
    // is taken last, from the state both steps leave.
    ReconcileRegisterRows(ctx, session->Registers);
    // Stops at the first row without a register number, so number is valid in each round.
    int number = 0;
    for (int row = 0; row < RegisterRowCount && ctx.GetRegisterNumber(row, &number); ++row)
      RefreshRegisterBaseline(ctx, session->Registers, row, number);
    note = OverwrittenRegistersNote(session->Registers);
  } else if (template_ == IDD_PAGE_PANEL) {
    // Naming the frame rate as the changed setting leaves it alone; a visit settles the boxes and
    // renews the line byte count only.
    Recompute(*session, setting::FrameRate, true);
  }
  return Config(*session, "visit", Json{{"note", WithoutLineEnd(note)}});
}

// Needs no session, so it fills the items from a chooser of its own. Without a panel list it still
// answers, with no items and "loaded" false, where Panel would give a 404.
ApiAnswer Api::PanelList() {
  Json panels = Json::array();
  if (Options.Panels) {
    PanelChooser chooser(*Options.Panels);
    std::vector<std::string> items;
    chooser.Fill(&items);
    for (const std::string& item : items) panels.push_back(item);
  }
  Json document = Document("panels");
  document["loaded"] = Options.Panels && Options.Panels->Loaded();
  document["items"] = panels;
  return JsonAnswer(document);
}

// Puts a predefined panel's values into the session. A refusal by the chooser is no HTTP error:
// the answer is a normal one whose outcome is "refused", with the chooser's text as note.
ApiAnswer Api::Panel(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  const Json item = body.value("item", Json());
  // Tested before the item, because the range check below reads the count through this pointer.
  if (!Options.Panels || !Options.Panels->Loaded())
    return ErrorAnswer(404, "no predefined panels were loaded");
  // The upper end is inclusive: with 3 panels the items 0 to 3 are accepted and 4 is refused.
  if (!item.is_number_unsigned() || item.get<std::uint64_t>() > Options.Panels->Count())
    return ErrorAnswer(400, "\"item\" must be an item of the panel list");
  if (!session->Chooser) session->Chooser = std::make_unique<PanelChooser>(*Options.Panels);
  const PanelNote note =
      session->Chooser->Apply(*session->Ctx, static_cast<int>(item.get<std::uint64_t>()), nullptr);
  // A panel can change many settings at once, so no single one is named and both derived values
  // are computed again.
  Recompute(*session, 0, true);
  return Config(*session, "edit",
                Json{{"key", "panel"},
                     {"outcome", note.Kind == PanelNoteKind::Error ? "refused" : "taken"},
                     {"note", WithoutLineEnd(note.Text)}});
}

// Writes the session's configuration to a new name beside its image and adds that file to the
// served ones. The checks run from the request to the disk, and nothing is written or added until
// all have passed.
ApiAnswer Api::SaveAs(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  if (Options.ReadOnly)
    return ErrorAnswer(403, "the server was started with --read-only: nothing is saved");
  // The image supplies the folder of the new file, so a session without one has nowhere to save.
  if (session->Image < 0) return ErrorAnswer(400, "this session has no image to save from");
  const Json nameJson = body.value("name", Json());
  if (!nameJson.is_string()) return ErrorAnswer(400, "\"name\" must be a file name");
  const std::string name = nameJson.get<std::string>();
  // A bare name in the folder of the image: no folder, nothing hidden, no
  // name that stands for a folder or a device.
  if (name.empty() || name.size() > 255 || name[0] == '.' ||
      name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos)
    return ErrorAnswer(400, "a new name is a bare file name: no folder, no leading \".\"");
  // A reference into Served, which push_back below may move; it must not be used after that.
  const std::string& source = Served[session->Image];
  // From "data/a.exe" and "b.exe" comes "data/b.exe". A source without a folder gives an empty
  // parent, and the name is then used alone.
  const std::filesystem::path folder = std::filesystem::path(source).parent_path();
  const std::string target =
      (folder.empty() ? std::filesystem::path(name) : folder / name).string();
  std::error_code error;
  // symlink_status looks at the link itself, where status would follow it. If the query fails, the
  // type is neither a link nor not_found, so the name counts as taken.
  const std::filesystem::file_type type = std::filesystem::symlink_status(target, error).type();
  // A link is never replaced: the save would write where it leads, which
  // may be outside the served folders.
  if (type == std::filesystem::file_type::symlink)
    return ErrorAnswer(409, "a link of that name is there already");
  const Json replace = body.value("replace", Json());
  if (!replace.is_null() && !replace.is_boolean())
    return ErrorAnswer(400, "\"replace\" must be true or false");
  // Comparing with true makes a missing "replace" count as no.
  if (type != std::filesystem::file_type::not_found && replace != true)
    return ErrorAnswer(409, "a file of that name is there already");
  // Even with "replace" a served image is not overwritten here; Save is the call for that.
  for (const std::string& served : Served)
    if (served == target) return ErrorAnswer(409, "that name is a served image: use Save");

  ApiAnswer failed;
  if (!SaveInto(*session, target.c_str(), &failed)) return failed;
  // Added only after the save succeeded, and at the end, so the indices of the other images do not
  // change.
  Served.push_back(target);
  Json document = Document("save");
  document["session"] = session->Id;
  // Ids count from 1: the file just added at index 2 gets the id "3", which is the size after
  // adding.
  document["image"] = std::to_string(Served.size());
  document["saved"] = FillMessage(MsgSaved, target.c_str());
  return JsonAnswer(document);
}

// Lists where the session differs from another configuration. That side is loaded into a context
// of its own, so the session is only read. "before" is the other side and "after" the session: a
// file with 60 and a session with 70 give before 60, after 70.
ApiAnswer Api::Diff(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  // The other side: the image's file as it is on disk now, another served
  // image, or a text configuration.
  ConfigContext other;
  std::string otherName;
  const Json against = body.value("against", Json());
  // "disk" is tested first, then an image's id, then an object with a text; anything else falls
  // through to the 400.
  if (against.is_string() && against.get<std::string>() == "disk") {
    if (session->Image < 0) return ErrorAnswer(400, "this session has no file on disk");
    otherName = Served[session->Image];
  } else if (ImageOfId(against) >= 0) {
    otherName = Served[ImageOfId(against)];
  } else if (against.is_object() && against.value("text", Json()).is_string()) {
    std::string error;
    if (!OptionalText(against, "name", "configuration", &otherName))
      return ErrorAnswer(400, "\"name\" must be a text");
    other.RecomputeFrameRate();  // the configuration -c applies a file to
    other.UpdateLineByteCount();
    if (!Options.ApplyTextConfig ||
        !Options.ApplyTextConfig(other, otherName, against["text"].get<std::string>(),
                                 session->BigEndian, &error))
      return ErrorAnswer(422, error);
  } else {
    return ErrorAnswer(400, "\"against\" must be \"disk\", an image's id or {\"text\": ...}");
  }
  // Only "disk" and an image's id still need their file read; a text has already been applied
  // above.
  if (!against.is_object()) {
    KeepReport reporter;
    FileOptions options = Options.Files;
    // Set on a copy of the options, so this comparison opens the file for reading only and the
    // server's own options stay as they are.
    options.ReadOnly = true;
    options.DryRun = nullptr;
    if (!OpenConfigFile(other, otherName.c_str(), reporter, SystemFileSystem(), options))
      return FailureAnswer(422, reporter);
  }
  ConfigContext& mine = *session->Ctx;
  Json rows = Json::array();
  for (const SettingDesc& row : SettingTable) {
    const std::string before = other.GetSettingText(row.Id);
    const std::string after = mine.GetSettingText(row.Id);
    // The texts are compared, not the raw values, so a setting is listed only when the reader can
    // see a difference.
    if (before != after)
      rows.push_back({{"what", "setting"},
                      {"key", SettingKeyOf(row.Id)},
                      {"name", row.LongName},
                      {"before", before},
                      {"after", after}});
  }
  // Goes by register number, with -1 where View passes a row.
  for (int i = 0; i < static_cast<int>(RegisterCount); ++i) {
    const std::uint32_t before = other.GetRegister(i, -1), after = mine.GetRegister(i, -1);
    if (before != after)
      rows.push_back({{"what", "register"},
                      {"key", Printed("reg %02Xh", i)},
                      {"name", GetRegisterName(i)},
                      {"before", Printed("%02X", before)},
                      {"after", Printed("%02X", after)}});
  }
  Json document = Document("diff");
  document["session"] = session->Id;
  document["against"] = otherName;
  document["differences"] = rows;
  return JsonAnswer(document);
}

// Writes the session's configuration into several served images. One failing file does not stop
// the others: each gets its own entry in "results", and the call itself still answers normally.
ApiAnswer Api::Configure(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  if (Options.ReadOnly)
    return ErrorAnswer(403, "the server was started with --read-only: nothing is saved");
  const Json images = body.value("images", Json());
  const Json preserve = body.value("preserve", Json(false));
  if (!images.is_array() || !preserve.is_boolean())
    return ErrorAnswer(400,
                       "\"images\" must be a list of the list's ids, \"preserve\" true or false");
  // All ids are resolved before the first file is written, so one unknown id refuses the call with
  // every file untouched. An id given twice is kept twice and its file is patched twice.
  std::vector<int> chosen;
  for (const Json& id : images) {
    const int index = ImageOfId(id);
    if (index < 0) return ErrorAnswer(404, "no image has the id " + id.dump());
    chosen.push_back(index);
  }
  if (chosen.empty()) return ErrorAnswer(400, "ERROR: No files selected!");
  // Each file patched in place with the current configuration, as
  // Configure Multiple does; the configuration itself stays as it is.
  Json results = Json::array();
  std::string summary = "Summary of configured files:\n\n";
  for (const int index : chosen) {
    const std::string& path = Served[index];
    // A new copy for each file, so that whatever saving does to the context reaches neither the
    // session nor the next file.
    ConfigContext copy;
    copy.State() = session->Ctx->State();
    KeepReport reporter;
    FileOptions options = Options.Files;
    options.DryRun = nullptr;
    const bool saved = SaveConfigFile(copy, path.c_str(), nullptr, preserve.get<bool>(), reporter,
                                      SystemFileSystem(), options);
    // One line per file, with a tab between the result and the path, in the order the ids were
    // sent.
    summary += std::string(saved ? "OK" : "Error") + "\t" + path + "\n";
    Json item = {{"image", std::to_string(index + 1)}, {"name", path}, {"configured", saved}};
    // "error" is there for each file, null on success; "reason" is added only when the reporter
    // holds a failure to name.
    item["error"] = saved ? Json(nullptr) : Json(OneLineMessage(reporter.Text));
    if (!saved && reporter.Failed) item["reason"] = ReasonKey(reporter.Why.Why);
    results.push_back(item);
    // The session's own file changed on disk by its own hand: no conflict.
    if (saved && index == session->Image) StampOf(SystemFileSystem(), path, &session->Stamp);
  }
  Json document = Document("configure");
  document["session"] = session->Id;
  document["summary"] = summary;
  document["results"] = results;
  return JsonAnswer(document);
}

// Draws the session's timing or memory map as SVG. It is a GET, so the session's id comes as a
// text from the query; a missing one is passed on as null, and FindSession refuses it or not.
ApiAnswer Api::Picture(const std::map<std::string, std::string>& query) {
  const auto name = query.find("session");
  ApiAnswer refusal;
  Session* session = FindSession(name == query.end() ? Json() : Json(name->second), &refusal);
  if (!session) return refusal;
  const auto part = query.find("part");
  // A missing part becomes an empty text, which matches no picture and ends in the 400.
  const std::string which = part == query.end() ? "" : part->second;
  ApiAnswer answer;
  if (which == "horizontal") answer.Body = HorizontalTimingSvg(GetPanelTiming(*session->Ctx));
  else if (which == "vertical") answer.Body = VerticalTimingSvg(GetPanelTiming(*session->Ctx));
  else if (which == "memory") answer.Body = MemoryMapSvg(GetMemoryMap(*session->Ctx));
  else if (which == "all") answer.Body = TimingPictureSvg(*session->Ctx);
  else return ErrorAnswer(400, "part must be horizontal, vertical, memory or all");
  answer.ContentType = "image/svg+xml";
  return answer;
}

// Sends the session's configuration as a text file. Whether the server can do so depends on a
// function in its options, so that is checked before the call.
ApiAnswer Api::TextConfig(const std::map<std::string, std::string>& query) {
  const auto name = query.find("session");
  ApiAnswer refusal;
  Session* session = FindSession(name == query.end() ? Json() : Json(name->second), &refusal);
  if (!session) return refusal;
  if (!Options.WriteTextConfig)
    return ErrorAnswer(404, "this server writes no text configurations");
  const auto minimal = query.find("minimal");
  ApiAnswer answer;
  // Only the exact value "1" asks for the minimal form; "true" or an empty value gives the full
  // text.
  answer.Body = Options.WriteTextConfig(
      *session->Ctx, minimal != query.end() && minimal->second == "1", session->BigEndian);
  answer.ContentType = "text/plain; charset=utf-8";
  // A file name makes FillResponse add the attachment header, so a browser saves the text instead
  // of showing it.
  answer.FileName = "62811cfg.cfg";
  return answer;
}

ApiAnswer Api::ApplyText(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  const Json text = body.value("text", Json());
  if (!text.is_string()) return ErrorAnswer(400, "\"text\" must be a text configuration");
  // Measured after JSON decoding, so a line end sent as the two characters "\n" counts as one
  // byte.
  if (text.get<std::string>().size() > TextConfigSizeMax)
    return ErrorAnswer(413, "a text configuration is at most 1 MiB");
  std::string name;
  if (!OptionalText(body, "name", "configuration", &name))
    return ErrorAnswer(400, "\"name\" must be a text");
  // Applied to a copy, so that a refused line leaves the session as it was.
  ConfigContext copy;
  copy.State() = session->Ctx->State();
  std::string error;
  if (!Options.ApplyTextConfig ||
      !Options.ApplyTextConfig(copy, name, text.get<std::string>(), session->BigEndian, &error))
    return ErrorAnswer(422, error);
  // The session changes in this one assignment, after the whole text has been accepted.
  session->Ctx->State() = copy.State();
  // No single setting is named, so both derived values are renewed; the Panel page's boxes are
  // left as they are, because the change was not made on a page.
  Recompute(*session, 0, false);
  return Config(*session, "edit", Json{{"key", "config"}, {"outcome", "taken"}, {"note", ""}});
}

}  // namespace qvd::serve
