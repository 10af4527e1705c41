// 62811CFG.exe: the configuration and the predefined panels live for the
// whole run, around the window.
#include <windows.h>

#include <memory>

#include "model/config_context.h"
#include "ui/app/main_window.h"
#include "ui/framework/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  qvd::ConfigContext config;
  qvd::SetConfig(&config);
  auto panels = std::make_unique<qvd::PanelList>();
  qvd::LoadPanels(*panels);
  qvd::SetPanels(panels.get());
  const int exitCode = qvd::RunProgram(instance, showCommand);
  qvd::SetPanels(nullptr);
  panels.reset();
  qvd::SetConfig(nullptr);
  return exitCode;
}
