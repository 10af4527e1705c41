/*
 * Replaces the window procedure of the progress bar class so that bars created afterwards can act
 * as sliders. InstallSlider adds room for one pointer to the class's window bytes;
 * MSG_SLIDER_ATTACH stores a SliderState there, and the mouse messages use it to run a drag
 * through Track. A bar without a state behaves as an ordinary progress bar. Messages other than
 * the attach message also go on to the previous procedure.
 */
#include "ui/framework/slider.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>

namespace qvd {

namespace {
struct SliderState {
  HWND Buddy = nullptr;
  int Step = 1;
  bool Dragging = false;
};

bool Installed = false;
WNDPROC PreviousProc = nullptr;  // the class procedure before installation
int PreviousExtra = 0;           // the class's extra bytes before installation
int SlotOffset = -1;             // where bars created while installed keep their record

// Class data can only be reached through a window of the class, so this one is made for that
// purpose and never shown.
HWND MakeHiddenBar() {
  return CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

SliderState* StateOf(HWND bar) {
  if (SlotOffset < 0) return nullptr;
  return reinterpret_cast<SliderState*>(GetWindowLongPtrW(bar, SlotOffset));
}

void SetState(HWND bar, SliderState* state) {
  if (SlotOffset >= 0) SetWindowLongPtrW(bar, SlotOffset, reinterpret_cast<LONG_PTR>(state));
}

LRESULT PassOn(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PreviousProc == nullptr) return 0;
  return CallWindowProcW(PreviousProc, bar, message, wParam, lParam);
}

void Track(HWND bar, SliderState& state, LPARAM lParam) {
  RECT client;
  GetClientRect(bar, &client);
  // With the mouse captured, x may lie left of the bar. The cast to short keeps it negative
  // (0xFFFB is -5), so that the clamp below brings it to the left edge.
  int x = static_cast<short>(LOWORD(lParam));
  if (x < client.left) x = client.left;
  if (x > client.right) x = client.right;
  PBRANGE range = {};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  const int width = client.right - client.left;
  std::int64_t position = range.iLow;
  if (width > 0) {
    // Range 0 to 200 on a bar 400 wide, x = 100: 200 * 100 / 400 = 50. The product is taken in 64
    // bits because a wide range times x can exceed 32.
    position += static_cast<std::int64_t>(range.iHigh - range.iLow) * x / width;
  }
  // Rounds up to a multiple of the step: with step 5, 51 becomes 55 / 5 * 5 = 55, while 50 stays
  // 50.
  if (state.Step > 1) position = (position + state.Step - 1) / state.Step * state.Step;
  const int value = static_cast<int>(position);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  if (state.Buddy != nullptr) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetWindowTextA(state.Buddy, text);
  }
  SendMessageW(GetParent(bar), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value),
               reinterpret_cast<LPARAM>(bar));
}

LRESULT CALLBACK SliderProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  SliderState* state = (message == WM_NCCREATE) ? nullptr : StateOf(bar);
  if (state == nullptr && message != WM_NCCREATE && message != MSG_SLIDER_ATTACH) {
    return PassOn(bar, message, wParam, lParam);
  }
  switch (message) {
    case WM_NCCREATE:
      SetState(bar, nullptr);
      break;
    case MSG_SLIDER_ATTACH:
      // Attaching again reuses the record and only changes its edit and step.
      if (state == nullptr) {
        state = new SliderState;
        SetState(bar, state);
      }
      state->Buddy = reinterpret_cast<HWND>(lParam);
      state->Step = static_cast<int>(wParam);
      state->Dragging = false;
      return 1;
    case PBM_SETSTEP:
      state->Step = static_cast<int>(wParam);
      break;
    case WM_LBUTTONDOWN:
      // A capture already held means another drag is under way, so no new one starts.
      if (GetCapture() != nullptr) break;
      if (state->Buddy != nullptr) SetFocus(state->Buddy);
      SetCapture(bar);
      state->Dragging = true;
      Track(bar, *state, lParam);
      break;
    case WM_MOUSEMOVE:
      if (state->Dragging) Track(bar, *state, lParam);
      break;
    case WM_LBUTTONUP:
    // The system sends WM_CANCELMODE when something such as a message box interrupts; the drag
    // must end there too, or later moves would go on tracking.
    case WM_CANCELMODE:
      if (state->Dragging) {
        state->Dragging = false;
        if (GetCapture() == bar) ReleaseCapture();
        if (state->Buddy != nullptr) SendMessageW(state->Buddy, EM_SETSEL, 0, -1);
      }
      break;
    case WM_NCDESTROY:
      // The slot is emptied before the record is deleted so that no later message finds a dangling
      // pointer.
      SetState(bar, nullptr);
      delete state;
      break;
    default:
      break;
  }
  return PassOn(bar, message, wParam, lParam);
}
}  // namespace

bool InstallSlider() {
  if (Installed) return false;
  HWND bar = MakeHiddenBar();
  if (bar == nullptr) return false;
  PreviousExtra = static_cast<int>(GetClassLongPtrW(bar, GCL_CBWNDEXTRA));
  SlotOffset = PreviousExtra;
  // The extra bytes and the procedure apply only to windows created from now on. Existing bars,
  // this hidden one included, keep the old procedure and never look for a slot.
  SetClassLongPtrW(bar, GCL_CBWNDEXTRA, PreviousExtra + static_cast<int>(sizeof(LONG_PTR)));
  PreviousProc = reinterpret_cast<WNDPROC>(
      SetClassLongPtrW(bar, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(SliderProc)));
  DestroyWindow(bar);
  Installed = true;
  return true;
}

bool RemoveSlider() {
  if (!Installed) return false;
  HWND bar = MakeHiddenBar();
  if (bar == nullptr) return false;
  // The hidden bar was created with SliderProc and keeps it, so its destruction still passes
  // through there.
  SetClassLongPtrW(bar, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousProc));
  SetClassLongPtrW(bar, GCL_CBWNDEXTRA, PreviousExtra);
  DestroyWindow(bar);
  // Bars made while installed keep their slot and go on passing messages to
  // the procedure remembered here until they are destroyed.
  Installed = false;
  return true;
}

}  // namespace qvd
