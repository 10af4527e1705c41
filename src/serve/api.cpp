/*
 * Turns each request into an answer: Get and Post hand a path to one method, which returns a
 * status with a JSON body or, for an export, a file's text. Open reads an image into a new session
 * and puts it at the front of Sessions; later calls name that session by its id and reach it
 * through FindSession. Edit changes the configuration in memory, and Config sends the whole of it
 * back after an open or an edit. Save writes it to the image through SaveInto, which refuses when
 * the file no longer has the stamp that Open took.
 */
#include "serve/api.h"

#include "serve/api_parts.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "export/export_file.h"
#include "imagefiles/config_file.h"
#include "imagefiles/image_format.h"
#include "model/build_number.h"
#include "model/reason.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"
#include "pagedesc/field_text.h"
#include "pagedesc/panel_rules.h"
#include "serve/random.h"

namespace qvd::serve {

namespace {

constexpr int JsonVersion = 1;

}  // namespace

// With an empty what the space goes too: "save" gives "62811cli serve save", "" gives "62811cli
// serve", which the error answers carry. It must not be null, since its first character is read.
Json Document(const char* what) {
  return Json{{"format", std::string("62811cli serve") + (*what ? " " : "") + what},
              {"version", JsonVersion}};
}

ApiAnswer JsonAnswer(const Json& document, unsigned status) {
  ApiAnswer answer;
  answer.Status = status;
  // Text from a file need not be UTF-8: such bytes become U+FFFD.
  answer.Body = document.dump(-1, ' ', false, Json::error_handler_t::replace);
  return answer;
}

// The reason of an open's warning for path: the text after the program's
// "could not be opened because:", or the whole warning on one line.
std::string OpenReason(const std::string& text, const std::string& path) {
  // The head is built from the same path, so only a warning that begins with exactly this text is
  // shortened. A text shorter than the head does not match and is kept.
  const std::string head = FillMessage(MsgOpenFailed, path.c_str());
  if (text.compare(0, head.size(), head) == 0) return OneLineMessage(text.substr(head.size()));
  return OneLineMessage(text);
}

Json ChecksJson(ConfigContext& ctx) {
  // Splits at each newline and keeps empty lines between: "a\n\nb" gives "a", "" and "b". A last
  // line without a newline still counts, and an empty text gives an empty array.
  const auto lines = [](const std::string& text) {
    Json array = Json::array();
    std::string line;
    for (const char c : text) {
      if (c != '\n') {
        line += c;
        continue;
      }
      array.push_back(line);
      line.clear();
    }
    if (!line.empty()) array.push_back(line);
    return array;
  };
  // The buffer starts as zeros and is read back through c_str(), so only the text before the first
  // NUL becomes lines, not the 4096 bytes.
  std::string text(4096, '\0');
  ctx.CheckErrors(text.data(), text.size());
  Json checks = {{"errors", lines(text.c_str())}};
  // Zeroed again, so that nothing of the errors is left behind the warnings.
  text.assign(4096, '\0');
  ctx.CheckWarnings(text.data(), text.size());
  checks["warnings"] = lines(text.c_str());
  return checks;
}

// Strips every newline at the end and none inside; a text of newlines only becomes empty.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

ApiAnswer ErrorAnswer(unsigned status, const std::string& text) {
  Json document = Document("");
  document["error"] = OneLineMessage(text);
  return JsonAnswer(document, status);
}

// The refusal of an open or a save that failed: the program's warning, and
// the reason by its key (and the system's code where it says why), which a
// page decides by, never by the text.
ApiAnswer FailureAnswer(unsigned status, const KeepReport& reporter) {
  Json document = Document("");
  document["error"] = OneLineMessage(reporter.Text);
  // Only ReportFailure sets Failed. After a plain Report, Why was never filled in, so the answer
  // carries the text alone.
  if (reporter.Failed) {
    document["reason"] = ReasonKey(reporter.Why.Why);
    if (reporter.Why.Why == Reason::System) document["system_code"] = reporter.Why.Error;
  }
  return JsonAnswer(document, status);
}

// Size and times are written to the stamp only after all three look-ups succeeded. The error_code
// overloads keep a missing file from throwing: it gives false.
bool StampOf(FileSystem& files, const std::string& path, FileStamp* stamp) {
  // By name only: the file is not opened, so that no lock that a save
  // holds on it is touched.
  std::error_code error;
  const std::filesystem::path name(path);
  const auto size = std::filesystem::file_size(name, error);
  if (error) return false;
  const auto written = std::filesystem::last_write_time(name, error);
  if (error) return false;
  if (!files.Identify(path.c_str(), &stamp->Identity)) return false;
  stamp->Size = size;
  // Whole seconds and the rest in nanoseconds. The cast cuts toward zero, so 5.25 s gives 5 and
  // 250000000, and -1.5 s gives -1 and -500000000. Equal times give equal pairs, which is all that
  // the comparison of stamps needs.
  const auto since = written.time_since_epoch();
  stamp->Write = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  stamp->WriteFraction = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             since - std::chrono::seconds(stamp->Write))
                             .count();
  return true;
}

// Options is kept as a reference, so the caller's ServeOptions must outlive this object. Served is
// a list of its own.
Api::Api(const ServeOptions& options) : Options(options), Served(options.Images) {}
// Defined here, where Session is complete: the header only declares it, and the list's unique_ptrs
// need the full type to delete it.
Api::~Api() = default;

ApiAnswer Api::Get(const std::string& path, const std::map<std::string, std::string>& query) {
  if (path == "/api/images") return Images();
  if (path == "/api/image") return Image(query);
  if (path == "/api/pages") return Pages();
  if (path == "/api/panels") return PanelList();
  if (path == "/api/config-text") return TextConfig(query);
  if (path == "/api/timing.svg") return Picture(query);
  if (path == "/api/export") return Export(query);
  if (path == "/api/config") {
    const auto session = query.find("session");
    ApiAnswer refusal;
    // A missing parameter is passed on as null, so that FindSession answers 400 for it and 404 for
    // an id it does not know.
    Session* found = FindSession(session == query.end() ? Json() : Json(session->second), &refusal);
    if (!found) return refusal;
    return Config(*found, "config", Json::object());
  }
  return ErrorAnswer(404, "there is no GET " + path);
}

// Edit and Save read the body with value(), which throws for JSON that is not an object, so the
// caller must have checked that.
ApiAnswer Api::Post(const std::string& path, const Json& body) {
  if (path == "/api/open") return Open(body);
  if (path == "/api/edit") return Edit(body);
  if (path == "/api/save") return Save(body);
  if (path == "/api/save-as") return SaveAs(body);
  if (path == "/api/platform") return Platform(body);
  if (path == "/api/register") return Register(body);
  if (path == "/api/visit") return Visit(body);
  if (path == "/api/panel") return Panel(body);
  if (path == "/api/diff") return Diff(body);
  if (path == "/api/configure") return Configure(body);
  if (path == "/api/config-text") return ApplyText(body);
  return ErrorAnswer(404, "there is no POST " + path);
}

// Returns a pointer that the list still owns, or nullptr with *refusal filled in. It is good until
// the session is dropped from Sessions. Finding a session also counts as using it.
Api::Session* Api::FindSession(const Json& name, ApiAnswer* refusal) {
  if (!name.is_string()) {
    *refusal = ErrorAnswer(400, "the request names no session");
    return nullptr;
  }
  const std::string id = name.get<std::string>();
  for (auto it = Sessions.begin(); it != Sessions.end(); ++it) {
    if ((*it)->Id != id) continue;
    // splice relinks the node and moves no Session, so pointers to it stay valid. Leaving the loop
    // right after is what keeps the changed order from mattering to it.
    Sessions.splice(Sessions.begin(), Sessions, it);  // the most recently used first
    return Sessions.front().get();
  }
  *refusal = ErrorAnswer(404, "there is no session \"" + id + "\"");
  return nullptr;
}

ApiAnswer Api::Images() {
  // Names only, at once: the page asks for each image's details
  // (/api/image) one after the other, so that a folder of large images
  // does not hold the list up.
  Json images = Json::array();
  // An id is the position counted from 1: Served[0] has the id "1". Ids that pages hold stay right
  // only while entries keep their places, so new ones belong at the end.
  for (std::size_t i = 0; i < Served.size(); ++i)
    images.push_back({{"id", std::to_string(i + 1)}, {"name", Served[i]}});
  Json document = Document("images");
  document["read_only"] = Options.ReadOnly;
  document["images"] = images;
  return JsonAnswer(document);
}

// Compares texts instead of parsing a number, so "01" or "+1" names no image and a very long run
// of digits cannot overflow. The JSON number 1 is no string and gives -1 too.
int Api::ImageOfId(const Json& id) const {
  if (!id.is_string()) return -1;
  const std::string text = id.get<std::string>();
  for (std::size_t i = 0; i < Served.size(); ++i)
    if (text == std::to_string(i + 1)) return static_cast<int>(i);
  return -1;
}

// Reads the image into a context that is dropped afterwards, so no session is made. A file without
// a readable configuration still answers 200, with found false and the reason; only an unknown id
// gives 404.
ApiAnswer Api::Image(const std::map<std::string, std::string>& query) {
  const auto id = query.find("id");
  const int index = id == query.end() ? -1 : ImageOfId(Json(id->second));
  if (index < 0) return ErrorAnswer(404, "no image has that id");
  const std::string& path = Served[index];
  Json item = {{"id", std::to_string(index + 1)}, {"name", path}};
  FileStamp stamp;
  // Stays 0 when the file's stamp cannot be taken.
  std::uint64_t size = 0;
  if (StampOf(SystemFileSystem(), path, &stamp)) size = stamp.Size;
  ConfigContext ctx;
  KeepReport reporter;
  bool bigEndian = false;
  // A copy, because the pointers set below lead to locals of this call and must not stay in the
  // shared options.
  FileOptions options = Options.Files;
  options.ReadOnly = true;
  options.DryRun = nullptr;
  options.BigEndian = &bigEndian;
  const ImageFormat* foundIn = nullptr;
  options.FoundFormat = &foundIn;
  // One read: the format the block was found in comes with it.
  const bool found = OpenConfigFile(ctx, path.c_str(), reporter, SystemFileSystem(), options);
  const Json format = found && foundIn ? Json(foundIn->Name) : Json(nullptr);
  item["format"] = format;
  item["byte_order"] = found ? Json(bigEndian ? "big-endian" : "little-endian") : Json(nullptr);
  item["size"] = size;
  item["found"] = found;
  item["reason"] = found ? Json(nullptr) : Json(OpenReason(reporter.Text, path));
  Json document = Document("image");
  document["image"] = item;
  return JsonAnswer(document);
}

ApiAnswer Api::Open(const Json& body) {
  // Owned by this call until everything has succeeded, so each early return drops it and Sessions
  // never holds a half-opened one.
  auto session = std::make_unique<Session>();
  if (!RandomHex(16, &session->Id)) return ErrorAnswer(500, "the system gave no random numbers");
  const auto image = body.find("image");
  // Without an image, session->Image keeps its -1, which Save later refuses with 400.
  if (image == body.end() || image->is_null()) {
    // The configuration the main window starts with.
    session->Ctx->RecomputeFrameRate();
    session->Ctx->UpdateLineByteCount();
  } else {
    if (!image->is_string()) return ErrorAnswer(400, "\"image\" must be an id that the list gave");
    session->Image = ImageOfId(*image);
    if (session->Image < 0)
      return ErrorAnswer(404, "no image has the id \"" + image->get<std::string>() + "\"");
    const std::string& path = Served[session->Image];
    FileStamp after;
    KeepReport reporter;
    FileOptions options = Options.Files;
    options.DryRun = nullptr;
    options.ReadOnly = Options.ReadOnly;
    options.BigEndian = &session->BigEndian;
    // The stamp is taken before the read. If that fails, OpenConfigFile is not called and the
    // reporter has no text, which is why a general message stands in for an empty one.
    if (!StampOf(SystemFileSystem(), path, &session->Stamp) ||
        !OpenConfigFile(*session->Ctx, path.c_str(), reporter, SystemFileSystem(), options))
      return reporter.Text.empty()
                 ? ErrorAnswer(422, FillMessage(MsgOpenFailed, path.c_str(), "it cannot be read"))
                 : FailureAnswer(422, reporter);
    // The second stamp shows that the file stayed the same during the read. Otherwise the session
    // could hold a mix of old and new contents under a stamp that SaveInto would accept.
    if (!StampOf(SystemFileSystem(), path, &after) || !(after == session->Stamp))
      return ErrorAnswer(409, "The file was changed by another program while it was read.");
  }
  // The new session goes in front and the surplus is taken from the back, so it cannot drop
  // itself. With 64 kept, a 65th open ends the one unused for longest, along with its unsaved
  // edits.
  Sessions.push_front(std::move(session));
  while (Sessions.size() > MostSessions) Sessions.pop_back();
  return Config(*Sessions.front(), "config", Json::object());
}

ApiAnswer Api::Config(Session& session, const char* format, Json extra) {
  ConfigContext& ctx = *session.Ctx;
  Json document = Document(format);
  document["session"] = session.Id;
  document["image"] = session.Image < 0 ? Json(nullptr) : Json(std::to_string(session.Image + 1));
  // The extra keys go in after the session and image and before the rest, so an extra "settings",
  // "registers", "checks" or "view" would be overwritten below.
  for (auto& [key, value] : extra.items()) document[key] = value;
  Json settings = Json::array();
  for (const SettingDesc& row : SettingTable) {
    // The unit callback may be unset and may return null for a setting; both send an empty text.
    const char* unit = Options.Unit ? Options.Unit(row.Id) : nullptr;
    settings.push_back({{"key", SettingKeyOf(row.Id)},
                        {"id", row.Id},
                        {"name", row.LongName},
                        {"value", ctx.GetSetting(row.Id)},
                        {"text", std::string(ctx.GetSettingText(row.Id))},
                        {"unit", unit ? unit : ""}});
  }
  document["settings"] = settings;
  Json registers = Json::array();
  for (std::size_t i = 0; i < RegisterCount; ++i) registers.push_back(ctx.Record.Regs[i]);
  document["registers"] = registers;
  document["checks"] = ChecksJson(ctx);
  document["view"] = View(session);
  return JsonAnswer(document);
}

// Finds the session and the setting, reads the entry as a number, lets TakeSettingEntry judge it,
// stores it and recomputes what depends on it. A refused entry changes no setting and still
// answers 200 with the whole configuration; the page tells it by "outcome".
ApiAnswer Api::Edit(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  ConfigContext& ctx = *session->Ctx;
  const Json key = body.value("key", Json());
  const Json value = body.value("value", Json());
  if (!key.is_string()) return ErrorAnswer(400, "\"key\" must be a setting's key or id");
  std::string typed;
  // A JSON number becomes its decimal text, so 5 and "5" are read alike from here on. As numbers,
  // -5 and 5.0 are not unsigned and get 400.
  if (value.is_string()) typed = value.get<std::string>();
  else if (value.is_number_unsigned()) typed = std::to_string(value.get<std::uint64_t>());
  else return ErrorAnswer(400, "\"value\" must be a number or a text as -s takes it");
  const std::string name = key.get<std::string>();
  const SettingId id = Options.FindSettingByName(name);
  if (id == 0) return ErrorAnswer(400, "no setting is called \"" + name + "\"");
  if (EntryKindOf(id) == EntryKind::NotWritable)
    return ErrorAnswer(400, "no page writes the setting \"" + name + "\"");

  // Taken as the page that shows the setting takes an entry; then what the
  // pages recompute after a change. With "control", the text is read as
  // that field of a page reads its text.
  std::uint32_t number = 0;
  EntryOutcome entry;
  const Json control = body.value("control", Json());
  // A control's number, or 0 for none or one no page has (never cut down
  // from a larger number).
  const int controlNumber = control.is_number_unsigned() && control.get<std::uint64_t>() <= 0xFFFF
                                ? static_cast<int>(control.get<std::uint64_t>())
                                : 0;
  // A control that is given must show this very setting. 70000 is above 0xFFFF, so it became 0 and
  // is refused here; cut to 16 bits it would be 4464 and might pass for another control.
  if (!control.is_null() && (controlNumber <= 0 || SettingOfPageControl(controlNumber) != id))
    return ErrorAnswer(400, "\"control\" must be a control of a page that shows the setting");
  const PageField* field = FieldOfControl(controlNumber);
  bool read = false;
  if (field) {
    // Only the first FieldTextMax characters are read, while messages below still get the whole
    // text as typed.
    const std::string text = typed.substr(0, FieldTextMax);
    read = ReadFieldText(*field, text, &number) || FindValueByName(ctx, id, text.c_str(), &number);
  } else {
    // A number is tried first and a value's name second, as with a field above; only the way the
    // number is read differs.
    read = Options.ParseSettingNumber(id, typed, &number) ||
           FindValueByName(ctx, id, typed.c_str(), &number);
  }
  if (!read) entry.Text = EntryErrorLine(ctx, id, typed.c_str(), false);
  else entry = TakeSettingEntry(ctx, id, number, typed.c_str());
  // An adjusted entry is stored like a taken one, with entry.Value in place of the number that was
  // read.
  if (entry.What != EntryOutcome::Refused) {
    // The Panel page's type buttons bring the polarities along.
    if (id == setting::TftStn && !control.is_null()) ChoosePanelType(ctx, entry.Value == 1);
    else ctx.SetSetting(id, entry.Value);
    if (field && field->Control == IDC_DISPLAY_BUFFER_ADDRESS) {
      // The General page: a typed buffer address is the user-defined
      // platform's, with the register block above it.
      session->UserDefined.DisplayBuffer = ctx.GetSetting(setting::DisplayBufferAddress);
      session->UserDefined.Register = session->UserDefined.DisplayBuffer + UserRegisterOffset;
      // The register address has to be set before Recompute below, so that it works on both new
      // addresses.
      ctx.SetSetting(setting::RegisterAddress, session->UserDefined.Register);
    }
    // The table pairs a control with a member of Boxes, so the session remembers the last choice
    // of just the box that was used; any value but 0 counts as ticked.
    for (const OptionalBox& box : OptionalBoxes)
      if (box.Control == controlNumber) session->Boxes.*box.Remembered = entry.Value != 0;
    Recompute(*session, id, !control.is_null());
  }
  // Indexed by entry.What, so the order must match the values of that enum.
  static const char* const outcomes[] = {"taken", "adjusted", "refused"};
  return Config(*session, "edit",
                Json{{"key", SettingKeyOf(id)},
                     {"outcome", outcomes[entry.What]},
                     {"note", WithoutLineEnd(entry.Text)}});
}

// The caller must make sure that the session has an image, since Image is used as an index, and
// that saving is allowed; Save checks both first.
bool Api::SaveInto(Session& session, const char* target, ApiAnswer* refusal) {
  const std::string& path = Served[session.Image];
  KeepReport reporter;
  bool changed = false;
  FileOptions options = Options.Files;
  options.DryRun = nullptr;
  // Read, checked and written under the save's one lock: the file must
  // still be the one the session read.
  ConfigContext scratch;
  // The image is read into scratch, not into the session, so a failed save leaves the session's
  // edits as they were. The callback compares the stamp and then puts the session's state over
  // what was read; its false calls the save off.
  const bool saved = EditConfigFile(
      scratch, path.c_str(), target, false,
      [&](ConfigContext& edited) {
        FileStamp now;
        if (!StampOf(SystemFileSystem(), path, &now) || !(now == session.Stamp)) {
          // Noted apart from the return value, so that a changed file is answered with 409 and
          // another failure with 422.
          changed = true;
          return false;
        }
        edited.State() = session.Ctx->State();
        return true;
      },
      reporter, SystemFileSystem(), options);
  if (changed)
    *refusal = ErrorAnswer(409, "The file was changed by another program since it was opened.");
  else if (!saved) *refusal = FailureAnswer(422, reporter);
  return saved && !changed;
}

ApiAnswer Api::Save(const Json& body) {
  ApiAnswer refusal;
  Session* session = FindSession(body.value("session", Json()), &refusal);
  if (!session) return refusal;
  if (Options.ReadOnly)
    return ErrorAnswer(403, "the server was started with --read-only: nothing is saved");
  if (session->Image < 0) return ErrorAnswer(400, "this session has no image to save into");
  const std::string& path = Served[session->Image];
  ApiAnswer failed;
  if (!SaveInto(*session, nullptr, &failed)) return failed;
  // The save itself altered the file, so the session takes its new stamp; with the old one the
  // next save would be refused as another program's change.
  StampOf(SystemFileSystem(), path, &session->Stamp);
  Json document = Document("save");
  document["session"] = session->Id;
  document["saved"] = FillMessage(MsgSaved, path.c_str());
  return JsonAnswer(document);
}

ApiAnswer Api::Export(const std::map<std::string, std::string>& query) {
  const auto session = query.find("session");
  ApiAnswer refusal;
  Session* found = FindSession(session == query.end() ? Json() : Json(session->second), &refusal);
  if (!found) return refusal;
  const auto kindName = query.find("kind");
  ExportKind named = ExportKind::Csv;
  // Points to named only when a kind was given and is known. The Csv above is just a starting
  // value and no default: a missing kind gets 400.
  const ExportKind* kind =
      kindName != query.end() && FindExportKindByName(kindName->second, &named) ? &named : nullptr;
  if (!kind) return ErrorAnswer(400, "kind must be appcfg, chip, wince, generic, csv or html");
  ExportLineEnds eol = ExportLineEnds::CrLf;
  if (const auto it = query.find("eol"); it != query.end()) {
    if (it->second != "lf" && it->second != "crlf")
      return ErrorAnswer(400, "eol must be lf or crlf");
    eol = it->second == "lf" ? ExportLineEnds::Lf : ExportLineEnds::CrLf;
  }
  std::uint32_t mode = 0;
  // Checked for every kind of export. WinCeModeMax itself still passes, and a missing mode stays
  // 0.
  if (const auto it = query.find("mode"); it != query.end())
    if (!Options.ParseNumber(it->second, &mode) || mode > WinCeModeMax)
      return ErrorAnswer(400, "the WinCE mode number must be 0 to 1000");
  ApiAnswer answer;
  // Composed from the session's configuration, so edits that were not saved are in the export.
  if (!ComposeExport(*found->Ctx, *kind, mode, BuildNumber, &answer.Body, eol))
    return ErrorAnswer(500, "the export text could not be composed");
  answer.ContentType = "application/octet-stream";
  answer.FileName = ExportFileName(*kind, mode);
  return answer;
}

}  // namespace qvd::serve
