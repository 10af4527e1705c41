// 62811cli serve: a web server on this machine for a page that edits the
// configuration of the images named, with a JSON API under /api/.
//
// Who may use it: the one who holds the token the start line prints (or
// the cookie its first visit sets). Every request must name this machine in
// its Host header, so that a page of another site that a name server points
// at 127.0.0.1 reaches nothing; every POST must come from the served page
// itself (its Origin) with a JSON body. Only the images named are served,
// by the ids the list gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefiles/config_file.h"
#include "model/config_context.h"
#include "model/setting_table.h"
#include "panels/panel_list.h"

namespace qvd::serve {

struct ServeOptions {
  std::vector<std::string> Images;  // the files served, in the order listed
  std::string Bind = "127.0.0.1";   // the address listened on
  unsigned short Port = 0;          // 0: a free port
  bool ReadOnly = false;            // every save refused, nothing undone on opening
  bool OpenBrowser = true;          // where there is a desktop
  FileOptions Files;                // how the images are read and saved
  // How the command line reads what the API is sent, so that both take the
  // same texts: the unit of a setting's value (nullptr for none), the
  // setting a key or id names (0 for none), a decimal or 0x number, and a
  // setting's value as -s reads it (hexadecimal for one shown so).
  const char* (*Unit)(SettingId) = nullptr;
  SettingId (*FindSettingByName)(const std::string& text) = nullptr;
  bool (*ParseNumber)(const std::string& text, std::uint32_t* value) = nullptr;
  bool (*ParseSettingNumber)(SettingId id, const std::string& text, std::uint32_t* value) = nullptr;
  // The text configurations as save-config writes them and -c reads them
  // (false with the one-line reason when the text is refused).
  std::string (*WriteTextConfig)(ConfigContext& ctx, bool minimal, bool bigEndian) = nullptr;
  // (bigEndian: the record is, or goes into, a big-endian image, for the
  // register address a byte_order line names.)
  bool (*ApplyTextConfig)(ConfigContext& ctx, const std::string& name, const std::string& text,
                          bool bigEndian, std::string* error) = nullptr;
  // The predefined panels, as --panel finds them; nullptr for none.
  const PanelList* Panels = nullptr;
};

// Whether address (numeric, IPv4 or IPv6 with or without brackets) is one of
// this machine's loopback addresses; false for a malformed one.
bool IsLoopbackAddress(const std::string& address);

// Serves until SIGINT or SIGTERM (a request being answered, a save among
// them, is finished first). Prints the start line on standard output and
// failures on standard error; returns 0, or 3 when the server could not
// start.
int Serve(const ServeOptions& options);

}  // namespace qvd::serve
