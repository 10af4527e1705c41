// Configure Multiple: the file lists, folders, dropped files, the preserve
// option and one in-place save per selected file with its summary.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../imagefiles/raw_fixture.h"
#include "dialog_script.h"
#include "resource_ids.h"

namespace qvd::test {
namespace {

using qvd::testing::Filler;
using qvd::testing::Order;
using qvd::testing::PutBlock;

constexpr std::size_t BlockAt = 100;

std::string Bytes(const std::vector<std::uint8_t>& image) {
  return std::string(image.begin(), image.end());
}

// A raw image of 300 bytes with one block at BlockAt whose display buffer
// address is address (stored in the block's own order).
std::string ImageWithBlock(Order order, std::uint32_t address) {
  std::vector<std::uint8_t> image = Filler(300);
  PutBlock(image, BlockAt, order);
  HAL_STRUCT block;
  std::memcpy(&block, image.data() + BlockAt, sizeof block);
  block.DisplayBufferAddress = order == Order::Big ? __builtin_bswap32(address) : address;
  std::memcpy(image.data() + BlockAt, &block, sizeof block);
  return Bytes(image);
}

std::string RecordBytes(const HAL_STRUCT& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Sends the main window or the dialog a drop of names.
void DropFiles(HWND window, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  list += '\0';
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(memory);
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

HWND FileList(HWND dialog) { return GetDlgItem(dialog, IDC_MULTI_FILES); }
HWND SelectedList(HWND dialog) { return GetDlgItem(dialog, IDC_MULTI_SELECTED); }

// Selects the file-list entry text and double-clicks it.
void DoubleClick(HWND dialog, int list, const std::string& text) {
  HWND control = GetDlgItem(dialog, list);
  const LRESULT index = SendMessageA(control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.c_str()));
  ASSERT_NE(index, LB_ERR) << text;
  SendMessageA(control, LB_SETCURSEL, index, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_DBLCLK), reinterpret_cast<LPARAM>(control));
}

void Select(HWND dialog, int list, const std::string& text) {
  HWND control = GetDlgItem(dialog, list);
  SendMessageA(control, LB_SETCURSEL,
               SendMessageA(control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(text.c_str())),
               0);
}

// The drive entries the system's mask of present drives gives, in order.
std::vector<std::string> DriveEntries() {
  std::vector<std::string> drives;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) drives.push_back(std::string("[-") + char('A' + i) + "-]");
  return drives;
}

// The file list split into its sorted part (as a set) and the drives after it.
struct Listing {
  std::set<std::string> Entries;
  std::vector<std::string> Drives;
};
Listing ReadListing(HWND dialog) {
  const std::vector<std::string> items = ListItems(FileList(dialog));
  const std::size_t drives = DriveEntries().size();
  Listing listing;
  if (items.size() < drives) return listing;
  listing.Entries.insert(items.begin(), items.end() - static_cast<std::ptrdiff_t>(drives));
  listing.Drives.assign(items.end() - static_cast<std::ptrdiff_t>(drives), items.end());
  return listing;
}

class ConfigureMultipleTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    GetCurrentDirectoryA(sizeof SavedDirectory, SavedDirectory);
    // A listing made from a known folder: four files and a sub-folder.
    for (const char* name : {"a.exe", "b.txt", "m.S9", "d.prc"}) WriteFileBytes(Folder / name, "x");
    CreateDirectoryA((Folder / "sub").c_str(), nullptr);
    SetCurrentDirectoryA(Folder.Path.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(SavedDirectory);
    MainWindowTest::TearDown();
  }
  // Opens the dialog from the File menu (or by a drop of names on the main
  // window) and runs the steps.
  static std::vector<SeenBox> Run(std::vector<Step> steps,
                                  const std::vector<std::string>* dropped = nullptr) {
    DialogScript script(std::move(steps));
    if (dropped != nullptr) {
      DropFiles(MainWindow, *dropped);
    } else {
      SendMessageA(MainWindow, WM_COMMAND, IDM_FILE_CONFIGURE_MULTIPLE, 0);
    }
    Pump();
    EXPECT_EQ(script.StepsRun(), script.Seen.size());
    return script.Seen;
  }

  ScratchFolder Folder{"qvd_multi"};
  char SavedDirectory[MAX_PATH] = "";
};

TEST_F(ConfigureMultipleTest, OpensOnTheCurrentFolderShowingConfigurableFilesOnly) {
  Listing confOnly, all, back;
  std::string label, title;
  bool preserve = true, showConf = false;
  int height = 0, fontHeight = -1;
  LRESULT extents[2] = {};
  std::size_t selected = 1;
  Run({[&](HWND dialog) {
    title = WindowText(dialog);
    label = ItemText(dialog, IDC_MULTI_DIRECTORY);
    preserve = IsDlgButtonChecked(dialog, IDC_MULTI_PRESERVE) == BST_CHECKED;
    showConf = IsDlgButtonChecked(dialog, IDC_MULTI_SHOW_CONF) == BST_CHECKED;
    HDC dc = GetDC(dialog);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(dialog, dc);
    fontHeight = metrics.tmHeight;
    height = static_cast<int>(SendMessageA(FileList(dialog), LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(SendMessageA(SelectedList(dialog), LB_GETITEMHEIGHT, 0, 0), height);
    extents[0] = SendMessageA(FileList(dialog), LB_GETHORIZONTALEXTENT, 0, 0);
    extents[1] = SendMessageA(SelectedList(dialog), LB_GETHORIZONTALEXTENT, 0, 0);
    selected = ListItems(SelectedList(dialog)).size();
    confOnly = ReadListing(dialog);
    SendDlgItemMessageA(dialog, IDC_MULTI_SHOW_ALL, BM_CLICK, 0, 0);
    all = ReadListing(dialog);
    SendDlgItemMessageA(dialog, IDC_MULTI_SHOW_CONF, BM_CLICK, 0, 0);
    back = ReadListing(dialog);
    PostClick(dialog, IDCANCEL);
  }});
  EXPECT_EQ(title, "Configure Multiple");
  EXPECT_EQ(label, Folder.Path);
  EXPECT_FALSE(preserve);
  EXPECT_TRUE(showConf);
  EXPECT_EQ(height, fontHeight);
  EXPECT_EQ(extents[0], 1024);
  EXPECT_EQ(extents[1], 1024);
  EXPECT_EQ(selected, 0u);
  const std::set<std::string> configurable = {"[..]", "[sub]", "a.exe", "d.prc", "m.S9"};
  EXPECT_EQ(confOnly.Entries, configurable);
  EXPECT_EQ(confOnly.Drives, DriveEntries());
  std::set<std::string> everything = configurable;
  everything.insert("b.txt");
  EXPECT_EQ(all.Entries, everything);
  EXPECT_EQ(all.Drives, DriveEntries());
  EXPECT_EQ(back.Entries, configurable);
}

// Add, Add All, a drop in another case, Remove and Remove All: every full
// name at most once; folders and drives are never added.
TEST_F(ConfigureMultipleTest, SelectedFilesHoldEachFullNameOnce) {
  const std::string a = Folder / "a.exe", d = Folder / "d.prc", m = Folder / "m.S9";
  std::vector<std::vector<std::string>> seen;
  Run({[&](HWND dialog) {
    auto snapshot = [&] { seen.push_back(ListItems(SelectedList(dialog))); };
    Click(dialog, IDC_MULTI_ADD);  // no selection: nothing
    snapshot();
    Select(dialog, IDC_MULTI_FILES, "a.exe");
    Click(dialog, IDC_MULTI_ADD);
    Click(dialog, IDC_MULTI_ADD);
    DropFiles(dialog, {Folder / "A.EXE"});
    Select(dialog, IDC_MULTI_FILES, "[sub]");
    Click(dialog, IDC_MULTI_ADD);
    Select(dialog, IDC_MULTI_FILES, DriveEntries().front());
    Click(dialog, IDC_MULTI_ADD);
    snapshot();
    Click(dialog, IDC_MULTI_ADD_ALL);
    snapshot();
    Click(dialog, IDC_MULTI_REMOVE);  // no selection in the right list: nothing
    snapshot();
    DoubleClick(dialog, IDC_MULTI_SELECTED, d);
    snapshot();
    Select(dialog, IDC_MULTI_SELECTED, a);
    Click(dialog, IDC_MULTI_REMOVE);
    snapshot();
    Click(dialog, IDC_MULTI_REMOVE_ALL);
    snapshot();
    PostClick(dialog, IDCANCEL);
  }});
  using Names = std::vector<std::string>;
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], Names{});
  EXPECT_EQ(seen[1], Names{a});
  EXPECT_EQ(seen[2], (Names{a, d, m}));
  EXPECT_EQ(seen[3], (Names{a, d, m}));
  EXPECT_EQ(seen[4], (Names{a, m}));
  EXPECT_EQ(seen[5], Names{m});
  EXPECT_EQ(seen[6], Names{});
}

// A double click on a folder enters it, [..] goes back up; a file is added.
TEST_F(ConfigureMultipleTest, DoubleClicksEnterFoldersAndAddFiles) {
  WriteFileBytes(Folder / "sub\\inner.elf", "x");
  WriteFileBytes(Folder / "sub\\notes.doc", "x");
  std::string inside, outside;
  Listing subListing;
  std::vector<std::string> selected;
  Run({[&](HWND dialog) {
    DoubleClick(dialog, IDC_MULTI_FILES, "[sub]");
    inside = ItemText(dialog, IDC_MULTI_DIRECTORY);
    subListing = ReadListing(dialog);
    DoubleClick(dialog, IDC_MULTI_FILES, "inner.elf");
    DoubleClick(dialog, IDC_MULTI_FILES, "[..]");
    outside = ItemText(dialog, IDC_MULTI_DIRECTORY);
    selected = ListItems(SelectedList(dialog));
    PostClick(dialog, IDCANCEL);
  }});
  EXPECT_EQ(inside, Folder / "sub");
  EXPECT_EQ(subListing.Entries, (std::set<std::string>{"[..]", "inner.elf"}));
  EXPECT_EQ(outside, Folder.Path);
  EXPECT_EQ(selected, std::vector<std::string>{Folder / "sub\\inner.elf"});
  char now[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), Folder.Path) << "the folder stays changed after the dialog";
}

// A folder that went away since the listing leaves the current folder as it
// was and the list refilled from it; a drive entry makes that drive current.
TEST_F(ConfigureMultipleTest, PlacesThatCannotBeEnteredAndDrives) {
  CreateDirectoryA((Folder / "gone").c_str(), nullptr);
  const char here = Folder.Path[0];
  std::string otherDrive;
  for (const std::string& entry : DriveEntries())
    if (entry[2] != here && otherDrive.empty()) otherDrive = entry;
  std::string label, drive;
  Listing listing;
  Run({[&](HWND dialog) {
    RemoveDirectoryA((Folder / "gone").c_str());
    DoubleClick(dialog, IDC_MULTI_FILES, "[gone]");
    label = ItemText(dialog, IDC_MULTI_DIRECTORY);
    listing = ReadListing(dialog);
    if (!otherDrive.empty()) {
      DoubleClick(dialog, IDC_MULTI_FILES, otherDrive);
      drive = ItemText(dialog, IDC_MULTI_DIRECTORY);
    }
    PostClick(dialog, IDCANCEL);
  }});
  EXPECT_EQ(label, Folder.Path);
  EXPECT_EQ(listing.Entries, (std::set<std::string>{"[..]", "[sub]", "a.exe", "d.prc", "m.S9"}));
  if (otherDrive.empty()) GTEST_SKIP() << "only one drive";
  EXPECT_EQ(drive.substr(0, 2), otherDrive.substr(2, 1) + ":");
  char now[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now), drive);
}

// Names dropped on the main window open the dialog with them, unchanged and
// untested; Configure without files warns and stays.
TEST_F(ConfigureMultipleTest, DroppedNamesAreListedAndAnEmptyListIsRefused) {
  const std::vector<std::string> dropped = {"C:\\nowhere\\x.exe", Folder / "b.txt",
                                            "c:\\NOWHERE\\X.EXE"};
  std::vector<std::string> selected, afterRemoveAll;
  bool openAfterWarning = false;
  const auto seen = Run({[&](HWND dialog) {
                           selected = ListItems(SelectedList(dialog));
                           Click(dialog, IDC_MULTI_REMOVE_ALL);
                           Click(dialog, IDC_MULTI_CONFIGURE);
                           openAfterWarning = IsWindowVisible(dialog) &&
                                              IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
                           PostClick(dialog, IDCANCEL);
                         },
                         PressOk},
                        &dropped);
  std::vector<std::string> expected = {dropped[0], dropped[1]};
  std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
    return lstrcmpiA(x.c_str(), y.c_str()) < 0;
  });
  EXPECT_EQ(selected, expected);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Text, "ERROR: No files selected!");
  EXPECT_STREQ(seen[1].Icon, "warning");
  EXPECT_EQ(seen[1].Title, "62811CFG");
  EXPECT_TRUE(openAfterWarning);
}

// Three files, the middle one without a block: its own warning while the
// loop runs, the summary in list order, the middle file untouched.
TEST_F(ConfigureMultipleTest, ConfigureSavesEveryFileAndSumsUp) {
  Config->Record.Regs[4] = 0x5A;
  Config->Record.DisplayBufferAddress = 0x00123400;
  const std::string first = Folder / "f1.exe", middle = Folder / "f2 100%s.exe",
                    last = Folder / "f3.s9";
  const std::string plain = Bytes(Filler(300));
  // An S-record name with raw contents: the contents decide.
  for (const std::string& name : {first, last})
    WriteFileBytes(name, ImageWithBlock(Order::Little, 7));
  WriteFileBytes(middle, plain);
  const std::string early = Folder / "e0.exe";
  const std::string earlyBytes = ImageWithBlock(Order::Little, 7);
  WriteFileBytes(early, earlyBytes);
  const std::vector<std::string> dropped = {last, middle, first};
  std::vector<bool> greyed;
  const auto seen =
      Run({[&](HWND dialog) { PostClick(dialog, IDC_MULTI_CONFIGURE); },
           [&](HWND box) {
             HWND dialog = GetWindow(box, GW_OWNER);
             if (!HasWindowClass(dialog, "#32770") || dialog == MainWindow)
               dialog = FindWindowA("#32770", "Configure Multiple");
             for (int id :
                  {IDC_MULTI_FILES, IDC_MULTI_SELECTED, IDC_MULTI_ADD, IDC_MULTI_ADD_ALL,
                   IDC_MULTI_REMOVE, IDC_MULTI_REMOVE_ALL, IDC_MULTI_SHOW_ALL, IDC_MULTI_SHOW_CONF,
                   IDC_MULTI_FILES_ONLY, IDC_MULTI_PRESERVE, IDC_MULTI_CONFIGURE, IDCANCEL})
               greyed.push_back(!IsWindowEnabled(GetDlgItem(dialog, id)));
             // A name dropped meanwhile sorts first: the loop goes on
             // with the names it started with.
             DropFiles(dialog, {early});
             PressOk(box);
           },
           PressOk},
          &dropped);
  ASSERT_EQ(seen.size(), 3u);
  const std::string reason = "File \"" + middle + "\" could not be saved because:\n\n";
  EXPECT_EQ(seen[1].Text.rfind(reason, 0), 0u) << seen[1].Text;
  EXPECT_STREQ(seen[1].Icon, "warning");
  EXPECT_EQ(greyed, std::vector<bool>(12, true));
  EXPECT_EQ(seen[2].Text, "Summary of configured files:\n\nOK\t" + first + "\nError\t" + middle +
                              "\nOK\t" + last + "\n");
  EXPECT_STREQ(seen[2].Icon, "information");
  EXPECT_EQ(seen[2].Title, "62811CFG");
  EXPECT_FALSE(IsWindow(FindWindowA("#32770", "Configure Multiple"))) << "Configure closes";
  EXPECT_EQ(ReadFileBytes(middle), plain);
  EXPECT_EQ(ReadFileBytes(early), earlyBytes);
  for (const std::string& name : {first, last}) {
    const std::string bytes = ReadFileBytes(name);
    ASSERT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes.substr(BlockAt, HalStructSize), RecordBytes(Config->Record)) << name;
  }
}

// With the preserve box ticked every file keeps its own display buffer
// address, stored as it was, and the rest of its block takes the
// configuration in the file's own byte order; without it all of it does.
TEST_F(ConfigureMultipleTest, PreserveKeepsEachFilesDisplayBufferAddress) {
  Config->Record.Regs[4] = 0x5A;
  Config->Record.DisplayBufferAddress = 0x00123400;
  Config->Record.RegisterAddress = 0x00ABCDEF;
  for (bool preserve : {true, false}) {
    SCOPED_TRACE(preserve);
    const std::string little = Folder / "little.exe", big = Folder / "big.elf";
    WriteFileBytes(little, ImageWithBlock(Order::Little, 0x11223344));
    WriteFileBytes(big, ImageWithBlock(Order::Big, 0x55667788));
    const std::vector<std::string> dropped = {little, big};
    Run({[&](HWND dialog) {
           CheckDlgButton(dialog, IDC_MULTI_PRESERVE, preserve ? BST_CHECKED : BST_UNCHECKED);
           PostClick(dialog, IDC_MULTI_CONFIGURE);
         },
         PressOk},
        &dropped);
    HAL_STRUCT expectLittle = Config->Record;
    HAL_STRUCT expectBig = Config->Record;
    SwapRecordOrder(expectBig);
    std::string littleBlock = RecordBytes(expectLittle), bigBlock = RecordBytes(expectBig);
    if (preserve) {
      littleBlock.replace(56, 4, "\x44\x33\x22\x11", 4);
      bigBlock.replace(56, 4, "\x55\x66\x77\x88", 4);
    }
    EXPECT_EQ(ReadFileBytes(little).substr(BlockAt, HalStructSize), littleBlock);
    EXPECT_EQ(ReadFileBytes(big).substr(BlockAt, HalStructSize), bigBlock);
  }
}

// The summary holds one line per file however many there are; the program's
// box would stop at 1024 characters.
TEST_F(ConfigureMultipleTest, ALongSummaryIsShownWhole) {
  std::vector<std::string> names;
  std::string expected = "Summary of configured files:\n\n";
  for (int i = 10; i < 40; ++i) {
    names.push_back(Folder /
                    ("image_with_a_rather_long_name_number_" + std::to_string(i) + ".exe"));
    WriteFileBytes(names.back(), ImageWithBlock(Order::Little, 1));
    expected += "OK\t" + names.back() + "\n";
  }
  ASSERT_GT(expected.size(), 1024u);
  const auto seen =
      Run({[](HWND dialog) { PostClick(dialog, IDC_MULTI_CONFIGURE); }, PressOk}, &names);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Text, expected);
  EXPECT_STREQ(seen[1].Icon, "information");
  EXPECT_EQ(seen[1].Title, "62811CFG");
}

// Items are drawn only for a full redraw or a change of selection, in the
// system's colours for disabled, selected and other items, over the whole
// item rectangle, the text two pixels right of its left edge.
TEST_F(ConfigureMultipleTest, ItemsAreDrawnInTheStateColours) {
  constexpr COLORREF Marker = RGB(1, 2, 3);
  const struct {
    UINT Action;
    UINT State;
    int Text;  // -1: nothing drawn
    int Back;
  } cases[] = {
      {ODA_FOCUS, ODS_FOCUS, -1, -1},
      {ODA_DRAWENTIRE, 0, COLOR_WINDOWTEXT, COLOR_WINDOW},
      {ODA_SELECT, ODS_SELECTED, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT},
      {ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT},
      {ODA_DRAWENTIRE, ODS_DISABLED | ODS_SELECTED, COLOR_GRAYTEXT, COLOR_WINDOW},
  };
  struct Drawn {
    COLORREF Edge, Corner, Outside;
    bool HasText;
    int FirstTextColumn;
  };
  std::vector<Drawn> drawn;
  Run({[&](HWND dialog) {
    HWND list = FileList(dialog);
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("a.exe"));
    HDC screen = GetDC(dialog);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 60);
    ReleaseDC(dialog, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const auto& c : cases) {
      const RECT all = {0, 0, 200, 60};
      HBRUSH marker = CreateSolidBrush(Marker);
      FillRect(dc, &all, marker);
      DeleteObject(marker);
      DRAWITEMSTRUCT item = {};
      item.CtlType = ODT_LISTBOX;
      item.CtlID = IDC_MULTI_FILES;
      item.itemID = static_cast<UINT>(index);
      item.itemAction = c.Action;
      item.itemState = c.State;
      item.hwndItem = list;
      item.hDC = dc;
      item.rcItem = {10, 10, 150, 10 + height};
      SendMessageA(dialog, WM_DRAWITEM, IDC_MULTI_FILES, reinterpret_cast<LPARAM>(&item));
      Drawn d = {GetPixel(dc, 10, 10), GetPixel(dc, 149, 9 + height), GetPixel(dc, 150, 10), false,
                 -1};
      const COLORREF text = c.Text >= 0 ? GetSysColor(c.Text) : Marker;
      for (int x = 10; x < 150 && d.FirstTextColumn < 0; ++x)
        for (int y = 10; y < 10 + height; ++y)
          if (GetPixel(dc, x, y) == text &&
              text != GetSysColor(c.Back < 0 ? COLOR_WINDOW : c.Back)) {
            d.HasText = true;
            d.FirstTextColumn = x;
            break;
          }
      drawn.push_back(d);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    PostClick(dialog, IDCANCEL);
  }});
  ASSERT_EQ(drawn.size(), std::size(cases));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    const COLORREF back = c.Back >= 0 ? GetSysColor(c.Back) : Marker;
    EXPECT_EQ(drawn[i].Edge, back);
    EXPECT_EQ(drawn[i].Corner, back);
    EXPECT_EQ(drawn[i].Outside, Marker) << "clipped to the item";
    if (c.Text >= 0) {
      EXPECT_TRUE(drawn[i].HasText);
      EXPECT_GE(drawn[i].FirstTextColumn, 12) << "the text starts two pixels in";
    }
  }
}

}  // namespace
}  // namespace qvd::test
