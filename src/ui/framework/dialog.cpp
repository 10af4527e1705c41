/*
 * Ties each dialog window to its C++ object. RunModal and Create park the object in a per-thread
 * slot, Procedure moves it into the window's DWLP_USER on the first message it can match, and
 * later messages find it there and go to the virtual OnMessage. The tie is cut at WM_NCDESTROY, so
 * the object has to stay alive until then.
 */
#include "ui/framework/dialog.h"

#include "ui/framework/program.h"

namespace qvd {

namespace {

// The object of the dialog being created on this thread, until its window's
// first message (which may come before WM_INITDIALOG) takes it. A dialog
// created from within another's messages finds the slot empty again.
thread_local Dialog* Arriving = nullptr;

}  // namespace

INT_PTR Dialog::RunModal(HWND owner, int templateId) {
  Arriving = this;
  const INT_PTR result = DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(templateId), owner,
                                         Procedure, reinterpret_cast<LPARAM>(this));
  // Needed when no window was created: nothing took the object then, and the next dialog's early
  // messages must not find it here.
  Arriving = nullptr;
  return result;
}

HWND Dialog::Create(HWND owner, int templateId) {
  Arriving = this;
  HWND window = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(templateId), owner, Procedure,
                                   reinterpret_cast<LPARAM>(this));
  Arriving = nullptr;
  return window;
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
  if (self == nullptr) {
    self = message == WM_INITDIALOG ? reinterpret_cast<Dialog*>(lParam) : Arriving;
    if (self == nullptr) return FALSE;
    Arriving = nullptr;
    self->Window = window;
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
  }
  const INT_PTR result = self->OnMessage(message, wParam, lParam);
  // This is the last message a window gets. The tie is cut after OnMessage so that handlers still
  // see Window, which also means a handler must not delete the object.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, DWLP_USER, 0);
    self->Window = nullptr;
  }
  return result;
}

INT_PTR Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
      return OnColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
      return OnClose() ? TRUE : FALSE;
    case WM_DESTROY:
      return OnDestroy() ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace qvd
