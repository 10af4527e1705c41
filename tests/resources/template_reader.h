// Reading the dialog templates that this program carries, as the resource
// compiler wrote them (extended templates only): the frame, the font and
// every control with its class, text, place and style.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace qvd::test {

inline HINSTANCE Self() { return GetModuleHandleA(nullptr); }

inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c);
  return s;
}

struct Item {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int id = 0;
  std::string cls;  // ordinal classes are given their names
  std::string text;
};

struct Template {
  bool found = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string cls;
  std::string caption;
  int pointSize = 0;
  std::string font;
  std::vector<Item> items;
};

// Reads the extended dialog template `id` from this module.
inline Template ReadTemplate(int id) {
  Template t;
  HRSRC found = FindResourceA(Self(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  if (!found) return t;
  const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(Self(), found)));
  const BYTE* end = base + SizeofResource(Self(), found);
  const BYTE* p = base;
  auto word = [&]() {
    WORD v = 0;
    if (p + 2 <= end) std::memcpy(&v, p, 2);
    p += 2;
    return v;
  };
  auto dword = [&]() {
    DWORD v = 0;
    if (p + 4 <= end) std::memcpy(&v, p, 4);
    p += 4;
    return v;
  };
  auto shortv = [&]() { return static_cast<int>(static_cast<short>(word())); };
  auto str = [&]() {
    std::wstring s;
    while (p + 2 <= end) {
      WORD c = word();
      if (!c) break;
      s += static_cast<wchar_t>(c);
    }
    return Narrow(s);
  };
  auto szOrOrd = [&](bool isClass) -> std::string {
    if (p + 2 > end) return {};
    WORD first = 0;
    std::memcpy(&first, p, 2);
    if (first == 0) {
      p += 2;
      return {};
    }
    if (first == 0xFFFF) {
      p += 2;
      WORD ord = word();
      if (!isClass) return std::string("#") + std::to_string(ord);
      static const char* const names[] = {"Button",  "Edit",      "Static",
                                          "ListBox", "ScrollBar", "ComboBox"};
      return ord >= 0x80 && ord <= 0x85 ? names[ord - 0x80]
                                        : std::string("#") + std::to_string(ord);
    }
    return str();
  };
  if (word() != 1 || word() != 0xFFFF) return t;  // not an extended template
  dword();                                        // help id
  t.exStyle = dword();
  t.style = dword();
  int count = word();
  t.x = shortv();
  t.y = shortv();
  t.cx = shortv();
  t.cy = shortv();
  szOrOrd(false);  // menu
  t.cls = szOrOrd(true);
  t.caption = str();
  if (t.style & DS_SETFONT) {
    t.pointSize = word();
    word();  // weight
    word();  // italic, character set
    t.font = str();
  }
  for (int i = 0; i < count && p < end; ++i) {
    p = base + ((p - base + 3) & ~3);
    Item it;
    dword();  // help id
    it.exStyle = dword();
    it.style = dword();
    it.x = shortv();
    it.y = shortv();
    it.cx = shortv();
    it.cy = shortv();
    it.id = static_cast<int>(dword());
    it.cls = szOrOrd(true);
    it.text = szOrOrd(false);
    WORD extra = word();
    p += extra;
    t.items.push_back(it);
  }
  t.found = static_cast<int>(t.items.size()) == count;
  return t;
}

}  // namespace qvd::test
