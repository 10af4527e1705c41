// 62811CFG.exe: the configuration lives for the whole run, around the window.
#include <windows.h>

#include "model/config_context.h"
#include "ui/app_state.h"
#include "ui/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  qvd::ConfigContext config;
  qvd::SetConfig(&config);
  const int exitCode = qvd::RunProgram(instance, showCommand);
  qvd::SetConfig(nullptr);
  return exitCode;
}
