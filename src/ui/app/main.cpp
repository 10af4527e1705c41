// 62811CFG.exe: the configuration and the predefined panels live for the
// whole run, around the window. An image named on the command line
// ("Open with", or the launcher's file argument) is opened as File > Open
// opens a chosen one.
#include <windows.h>

#include <memory>
#include <string>

#include "model/config_context.h"
#include "ui/app/main_window.h"
#include "ui/framework/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  qvd::ConfigContext config;
  qvd::SetConfig(&config);
  auto panels = std::make_unique<qvd::PanelList>();
  qvd::LoadPanels(*panels);
  qvd::SetPanels(panels.get());
  const std::string image = qvd::CommandLineImage(GetCommandLineA());
  const int exitCode = qvd::RunProgram(instance, showCommand, image.c_str());
  qvd::SetPanels(nullptr);
  panels.reset();
  qvd::SetConfig(nullptr);
  return exitCode;
}
