// What the API's units share: the answer's shapes, the reporter that keeps
// an open's or a save's warning, and the session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "model/config_context.h"
#include "model/reason.h"
#include "model/reporter.h"
#include "pagedesc/general_desc.h"
#include "pagedesc/page_desc.h"
#include "pagedesc/panel_rules.h"
#include "pagedesc/register_rules.h"
#include "panels/panel_chooser.h"
#include "serve/api.h"

namespace qvd::serve {

// {"format": "62811cli serve WHAT", "version": 1}.
Json Document(const char* what);
// The document as the answer's body (text from a file need not be UTF-8:
// such bytes become U+FFFD).
ApiAnswer JsonAnswer(const Json& document, unsigned status = 200);
// The errors and warnings of the checks, one line each.
Json ChecksJson(ConfigContext& ctx);
std::string WithoutLineEnd(std::string text);

// Keeps the warning of an open or a save, its failure, and the notices
// before it.
struct KeepReport : Reporter {
  std::string Text;
  Failure Why;
  bool Failed = false;
  std::vector<std::string> Notices;
  void Report(Kind, const char* text) override { Text = text; }
  void ReportFailure(Action, const char*, const Failure& failure, const char*,
                     const char* text) override {
    Text = text;
    Why = failure;
    Failed = true;
  }
  void ReportRecovery(Recovery, const char*, const char*, const char* text) override {
    Notices.push_back(OneLineMessage(text));
  }
};

// The field a page's control is, or nullptr; and its text read as that
// field reads it (false when it cannot be).
const PageField* FieldOfControl(int control);
bool ReadFieldText(const PageField& field, const std::string& text, std::uint32_t* value);

// The refusal of an open or a save that failed: the program's warning, and
// the reason by its key (and the system's code where it says why).
ApiAnswer FailureAnswer(unsigned status, const KeepReport& reporter);

// One open configuration: its own, and which image it came from as that
// file stood when it was read (never the image's bytes).
struct Api::Session {
  Session();
  std::string Id;
  int Image = -1;  // index into the images; -1: the starting configuration
  std::unique_ptr<ConfigContext> Ctx = std::make_unique<ConfigContext>();
  FileStamp Stamp;
  bool BigEndian = false;  // the image stores the record big-endian
  // The General page's user-defined platform, which keeps the last display
  // buffer address typed, as the window keeps it for a run.
  PlatformRow UserDefined = UserDefinedAtStart;
  // The Panel page's optional boxes' last choices, and its chooser of the
  // predefined panels (made when first needed).
  PanelBoxMemory Boxes;
  // The Registers page's rows set by hand and the Modify Register dialog's base.
  RegistersPageState Registers;
  std::unique_ptr<PanelChooser> Chooser;
};

// The setting a control of one of the pages shows, or 0.
SettingId SettingOfPageControl(int control);

}  // namespace qvd::serve
