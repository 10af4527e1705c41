// Where a failure is told to the user: a message box in the program
// (MessageBoxReporter), a line on standard error in the command-line
// companion (cli::StderrReporter). The operations that read and write
// files, panel definitions and exports report through it and return their
// own success.
#pragma once

#include "model/reason.h"

namespace qvd {

class Reporter {
 public:
  // How grave: the icon of the program's box.
  enum class Kind { Warning, Error };

  virtual ~Reporter() = default;

  // text is the whole message.
  virtual void Report(Kind kind, const char* text) = 0;

  // What was being done with a file that failed.
  enum class Action {
    Open,   // an image read (MsgOpenFailed)
    Save,   // an image saved, in place or into a copy (MsgSaveFailed)
    Write,  // a whole file written: an export, a text configuration
  };
  // A file that could not be opened, saved or written: path as it was
  // named, failure why, whyText the failure's text as the program gives it,
  // text the program's whole message (for Open and Save the form filled with
  // path and whyText; for Write "Failed to create file PATH", which the
  // program shows without the reason). A warning of text unless a reporter
  // does more; what it decides, it decides by failure, not by a text.
  virtual void ReportFailure(Action /*action*/, const char* /*path*/, const Failure& /*failure*/,
                             const char* /*whyText*/, const char* text) {
    Report(Kind::Warning, text);
  }

  // What opening an image did about an earlier save of it that was cut off
  // (its journal found): a notice, not a failure; the open goes on.
  enum class Recovery {
    Undone,          // the old bytes were put back into the file
    UndoneInMemory,  // read as before that save; the file may not be written here
    SetAside,        // a journal that does not fit the file was renamed, not applied
  };
  // text is the program's whole message; path the image as it was named;
  // journal, for SetAside, the journal's new name.
  virtual void ReportRecovery(Recovery /*what*/, const char* /*path*/, const char* /*journal*/,
                              const char* text) {
    Report(Kind::Warning, text);
  }
};

}  // namespace qvd
