// The About box (IDD_ABOUT): version line, and a picture with its own palette
// that a right double click swaps for the other one.
#include "ui/dialogs/about_box.h"

#include <cstdio>
#include <cstring>

#include "resource_ids.h"
#include "ui/framework/colours.h"
#include "ui/framework/dialog.h"
#include "ui/framework/program.h"
#include "ui/framework/temp_buffer.h"

namespace qvd {

namespace {
constexpr int VersionLine = IDC_ABOUT_VERSION;
constexpr int PictureControl = IDC_ABOUT_PICTURE;
// PictureIndex selects one of these; OnSwapPicture flips it with 1 - PictureIndex, which works for
// exactly two entries.
constexpr int Pictures[2] = {IDB_ABOUT_LOGO, IDB_ABOUT_ALTERNATE};

int PictureIndex = 0;  // kept between openings

// The box and its picture control share one bitmap and palette. OnInitDialog loads them and puts
// PicturePainter in place of the control's procedure; Finish undoes both before the dialog ends.
class AboutDialog : public Dialog {
 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  bool OnCommand(int control, int notification) override;
  INT_PTR OnColourStatic(HDC dc, HWND control) override;
  void Finish();
  void OnSwapPicture();
  INT_PTR OnRealisePalette();
  void LoadPicture();
  void FreePicture();
  void Paint(HWND control);
  void Draw(HDC dc, const RECT& area);
  static LRESULT CALLBACK PicturePainter(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Picture = nullptr;
  // The picture control's own procedure, which gets the messages PicturePainter does not handle
  // and is put back by Finish.
  WNDPROC PreviousPainter = nullptr;
  HBITMAP Bitmap = nullptr;
  // Null when the bitmap's colour table came back empty or no palette could be made; Draw then
  // copies the bitmap without one.
  HPALETTE Palette = nullptr;
};

AboutDialog* OpenAbout = nullptr;  // the box being shown, for the painter

INT_PTR AboutDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONDBLCLK:
      OnSwapPicture();
      return TRUE;
    case WM_QUERYNEWPALETTE:
      // The TRUE returned below just marks the message as handled, so the real answer, whether the
      // palette changed any colours, has to go through SetResult.
      SetResult(OnRealisePalette());
      return TRUE;
    case WM_PALETTECHANGED:
      // The message also arrives for changes this box caused. Answering those by realising the
      // palette again could set off an endless round of changes.
      if (reinterpret_cast<HWND>(wParam) != Window && reinterpret_cast<HWND>(wParam) != Picture) {
        OnRealisePalette();
      }
      return FALSE;
    default:
      return Dialog::OnMessage(message, wParam, lParam);
  }
}

// OK and Cancel both go through Finish, so the picture is unhooked and freed whichever one closes
// the box.
bool AboutDialog::OnCommand(int control, int /*notification*/) {
  if (control != IDOK && control != IDCANCEL) return false;
  Finish();
  return true;
}

INT_PTR AboutDialog::OnColourStatic(HDC dc, HWND control) {
  if (GetDlgCtrlID(control) != VersionLine) return FALSE;
  return ColouredStaticText(dc, NoteTextColour);
}

INT_PTR AboutDialog::OnInitDialog() {
  char caption[64];
  std::snprintf(caption, sizeof caption, "About %sCFG", ControllerNumber);
  SetWindowTextA(Window, caption);
  Picture = GetDlgItem(Window, PictureControl);
  LoadPicture();
  // Must be set before the procedure is replaced, because PicturePainter finds its object through
  // this pointer.
  OpenAbout = this;
  if (Picture != nullptr) {
    PreviousPainter = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PicturePainter)));
  }

  char version[64] = "";
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size != 0) {
    // The version text found below lies inside this block, so it is copied into version at once.
    char* info = TempBuffer(size);
    void* value = nullptr;
    UINT length = 0;
    if (info != nullptr && GetFileVersionInfoA(path, 0, size, info) &&
        VerQueryValueA(info, "\\StringFileInfo\\040904E4\\ProductVersion", &value, &length) &&
        value != nullptr && length > 0) {
      // The precision keeps the text within its buffer: 9 characters of label and at most 40 of
      // version make 49.
      std::snprintf(version, sizeof version, " Version %.40s", static_cast<const char*>(value));
    }
  }
  char line[160];
  // With no version found the middle part is empty, and the line reads like "62811CFG  (Build
  // 10)".
  std::snprintf(line, sizeof line, "%s%s  (Build %d)", GetProgramName(), version, GetBuildNumber());
  SetDlgItemTextA(Window, VersionLine, line);
  return TRUE;
}

void AboutDialog::LoadPicture() {
  // LR_CREATEDIBSECTION keeps the bitmap's own format and colour table, which GetObjectA and
  // GetDIBColorTable below depend on.
  Bitmap = static_cast<HBITMAP>(LoadImageA(AppInstance, MAKEINTRESOURCEA(Pictures[PictureIndex]),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (Bitmap == nullptr) return;
  DIBSECTION section = {};
  GetObjectA(Bitmap, sizeof section, &section);
  // Above 8 bits per pixel a bitmap has no colour table to build from, so a halftone palette
  // stands in.
  if (section.dsBm.bmBitsPixel > 8) {
    HDC screen = GetDC(nullptr);
    Palette = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    return;
  }
  RGBQUAD table[256];
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, Bitmap);
  UINT count = GetDIBColorTable(memory, 0, 256, table);
  // A bitmap can be selected into one device context at a time; without this Draw could not select
  // it later.
  SelectObject(memory, old);
  DeleteDC(memory);
  if (count == 0) return;
  // Laid out like LOGPALETTE, which declares a single entry, but with room for the 256 an 8-bit
  // picture can have.
  struct {
    WORD Version;
    WORD Count;
    PALETTEENTRY Entries[256];
  } log = {0x300, static_cast<WORD>(count), {}};
  for (UINT i = 0; i < count; ++i) {
    log.Entries[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  Palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
}

// Clears both handles after deleting, so a second call does nothing and Draw sees that there is no
// picture.
void AboutDialog::FreePicture() {
  if (Palette != nullptr) DeleteObject(Palette);
  if (Bitmap != nullptr) DeleteObject(Bitmap);
  Palette = nullptr;
  Bitmap = nullptr;
}

// Copies area of the picture to the same place of dc, in the picture's palette.
void AboutDialog::Draw(HDC dc, const RECT& area) {
  if (Bitmap == nullptr) return;
  HPALETTE oldPalette = nullptr;
  if (Palette != nullptr) {
    // TRUE selects the palette in the background, so painting settles for the system colours in
    // place; OnRealisePalette is the one that claims them with FALSE.
    oldPalette = SelectPalette(dc, Palette, TRUE);
    RealizePalette(dc);
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, Bitmap);
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left,
         area.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  // The old palette goes back because FreePicture may delete ours later, and a palette should not
  // be deleted while selected.
  if (oldPalette != nullptr) SelectPalette(dc, oldPalette, TRUE);
}

void AboutDialog::Paint(HWND control) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(control, &paint);
  // Only the invalid part is copied; Draw uses the same coordinates in the bitmap and on the
  // screen, so the picture is neither moved nor scaled.
  Draw(dc, paint.rcPaint);
  EndPaint(control, &paint);
}

LRESULT CALLBACK AboutDialog::PicturePainter(HWND control, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  AboutDialog* self = OpenAbout;
  if (self == nullptr) return DefWindowProcA(control, message, wParam, lParam);
  if (message == WM_PAINT) {
    self->Paint(control);
    return 0;
  }
  if (message == WM_PRINTCLIENT) {
    // The same picture for a print of the window (screenshots).
    RECT all;
    GetClientRect(control, &all);
    self->Draw(reinterpret_cast<HDC>(wParam), all);
    return 0;
  }
  return CallWindowProcA(self->PreviousPainter, control, message, wParam, lParam);
}

void AboutDialog::OnSwapPicture() {
  // The old handles must be freed first, because LoadPicture overwrites them.
  FreePicture();
  PictureIndex = 1 - PictureIndex;
  LoadPicture();
  // Erases the background too, since the other picture may not cover the same area.
  if (Picture != nullptr) InvalidateRect(Picture, nullptr, TRUE);
}

INT_PTR AboutDialog::OnRealisePalette() {
  if (Picture == nullptr || Palette == nullptr) return FALSE;
  HDC dc = GetDC(Picture);
  HPALETTE old = SelectPalette(dc, Palette, FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(Picture, dc);
  // RealizePalette returns how many entries were mapped anew; with none changed, the picture on
  // screen still has the right colours and needs no repaint.
  if (changed == 0) return FALSE;
  InvalidateRect(Picture, nullptr, FALSE);
  return TRUE;
}

void AboutDialog::Finish() {
  // The control gets its own procedure back while OpenAbout is still set, so no message reaches
  // PicturePainter without its object.
  if (Picture != nullptr && PreviousPainter != nullptr) {
    SetWindowLongPtrA(Picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviousPainter));
  }
  OpenAbout = nullptr;
  FreePicture();
  EndDialog(Window, IDOK);
}
}  // namespace

void ShowAbout(HWND owner) {
  AboutDialog dialog;
  dialog.RunModal(owner, IDD_ABOUT);
}

}  // namespace qvd
