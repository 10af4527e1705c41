// A dialog window and the object behind it. The one dialog procedure of
// the program routes every message of the window to its object's
// OnMessage, which hands the common kinds to one handler each; a dialog
// overrides the handlers it needs and, for any other kind, OnMessage itself
// (calling Dialog::OnMessage for the rest). The main window, the pages,
// the register editor and every dialog of the program are such objects.
#pragma once

#include <windows.h>

namespace qvd {

class Dialog {
 public:
  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog() = default;

  // Shows the dialog of template modally over owner and returns what it
  // ended with (EndDialog), or -1 when it could not be created.
  INT_PTR RunModal(HWND owner, int templateId);
  // Creates the dialog of template modeless, as a child when the template
  // says so; nullptr when it could not be created. The object must outlive
  // the window (DestroyWindow before the object goes).
  HWND Create(HWND owner, int templateId);

  // The window, from its first message until it is destroyed.
  HWND Handle() const { return Window; }

 protected:
  // Every message of the window: the common kinds go to the handlers below;
  // what a dialog returns here is what its dialog procedure returns (FALSE:
  // the system's default handling). Messages that come before
  // WM_INITDIALOG (WM_SETFONT, WM_MEASUREITEM of owner-drawn lists) reach it
  // too, with Window already set.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // WM_INITDIALOG: TRUE lets the system set the focus.
  virtual INT_PTR OnInitDialog() { return TRUE; }
  // WM_COMMAND from control (a menu item or an accelerator with no window):
  // true when handled.
  virtual bool OnCommand(int /*control*/, int /*notification*/) { return false; }
  // WM_NOTIFY: what the notification asks to return (SetResult for a
  // result that goes through DWLP_MSGRESULT).
  virtual INT_PTR OnNotify(NMHDR* /*header*/) { return FALSE; }
  // WM_CTLCOLORSTATIC: a brush to paint control with, or FALSE.
  virtual INT_PTR OnColourStatic(HDC /*dc*/, HWND /*control*/) { return FALSE; }
  // WM_CLOSE: true when handled (else the system's default: Cancel).
  virtual bool OnClose() { return false; }
  // WM_DESTROY: true when handled.
  virtual bool OnDestroy() { return false; }

  // The result of the message being handled, for messages whose result
  // goes through DWLP_MSGRESULT.
  void SetResult(LRESULT result) const { SetWindowLongPtrA(Window, DWLP_MSGRESULT, result); }

  HWND Window = nullptr;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace qvd
