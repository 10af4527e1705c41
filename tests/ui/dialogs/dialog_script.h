// Scripts the modal dialogs and message boxes a command opens: every window
// the dialog driver hands over is given, in order, to the next step of a
// script, which inspects it and ends it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace qvd::test {

inline std::string ItemText(HWND window, int id) { return WindowText(GetDlgItem(window, id)); }

inline std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[1024] = "";
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// A step of a script; it must end the window it is given (PostClick).
using Step = std::function<void(HWND window)>;

// Answers a message box or closes a dialog with its default choice.
inline void PressOk(HWND window) {
  PostClick(window, GetDlgItem(window, IDOK) != nullptr ? IDOK : IDCANCEL);
}

class DialogScript {
 public:
  explicit DialogScript(std::vector<Step> steps) : Steps(std::move(steps)) {}

  // Every window handed to a step (or, past the script, closed), in order.
  std::vector<SeenBox> Seen;
  std::size_t StepsRun() const { return Next; }

 private:
  void Take(HWND window) {
    Seen.push_back(DescribeBox(window));
    if (Next < Steps.size()) {
      Step step = Steps[Next++];
      step(window);
    } else {
      ADD_FAILURE() << "a window the script does not expect: " << Seen.back().Title << " / "
                    << Seen.back().Text;
      PressOk(window);
    }
  }

  std::vector<Step> Steps;
  std::size_t Next = 0;
  DialogDriver Driver{[this](HWND window) { Take(window); }};
};

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name) {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    Path = std::string(temp) + name + "_" + std::to_string(GetCurrentProcessId());
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string operator/(const std::string& name) const { return Path + "\\" + name; }
  std::string Path;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qvd::test
