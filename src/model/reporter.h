// Where a failure is told to the user: a message box in the program
// (MessageBoxReporter), a line on standard error in the command-line
// companion (cli::StderrReporter). The operations that read and write
// files, panel definitions and exports report through it and return their
// own success.
#pragma once

namespace qvd {

class Reporter {
 public:
  // How grave: the icon of the program's box.
  enum class Kind { Warning, Error };

  virtual ~Reporter() = default;

  // text is the whole message.
  virtual void Report(Kind kind, const char* text) = 0;
  // A file that could not be written: the written message, and the reason
  // the system gave for a reporter that shows it too.
  virtual void ReportWriteFailure(const char* text, const char* /*reason*/) {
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
