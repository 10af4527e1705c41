// Predefined panels: the definitions read from DEBUG.DEF or PANELS.DEF
// beside the program, how a panel is judged, matched and applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/reporter.h"

namespace qvd {

class ConfigContext;

// Two values with a meaning of their own in the tri-state and other fields.
constexpr std::int32_t PanelNotApplicable = -2;  // "n" in the file
constexpr std::int32_t PanelNotGiven = -4;       // missing or not recognised

// Values of the kind field.
constexpr std::int32_t PanelStn = 1;
constexpr std::int32_t PanelTft = 2;
constexpr std::int32_t PanelHrTft = 3;
constexpr std::int32_t PanelQMim = 4;

constexpr std::size_t PanelNameMax = 78;    // characters of a name
constexpr std::size_t PanelCapacity = 100;  // entries the list holds
constexpr std::int32_t PanelFileVersionRequired = 2;
constexpr std::size_t PanelReasonRoom = 256;
constexpr std::size_t PanelFileSizeMax = 1048576;  // bytes of a definition file (1 MiB)

// One predefined panel; the fields follow the 24 columns of a PANEL line
// and start with the values a line leaves unset. The columns whose meaning
// this program does not know (ColumnNN: 10, 12 to 15, 17 and 20) are read
// from the file and compared when a panel is matched, never applied.
struct PanelDef {
  std::string Name;                              // column 1
  std::int32_t Kind = 0;                         // 2
  std::int32_t Width = 0;                        // 3  PanelWidth
  std::int32_t Height = 0;                       // 4  PanelHeight
  std::int32_t El = PanelNotGiven;               // 5  needs frame repeat
  std::int32_t DataWidth = 0;                    // 6  DataWidthBits
  std::int32_t Tft2x = PanelNotGiven;            // 7
  std::int32_t Format = PanelNotGiven;           // 8  0 format 1, 1 format 2
  std::int32_t Color = PanelNotGiven;            // 9
  std::int32_t Column10 = PanelNotGiven;         // 10
  std::int32_t PixelClockKHz = 0;                // 11 0: no timing data
  std::int32_t Column12 = 0;                     // 12
  std::int32_t Column13 = 0;                     // 13
  std::int32_t Column14 = 0;                     // 14
  std::int32_t Column15 = 0;                     // 15
  std::int32_t FplineStart = 0;                  // 16 FplineStart
  std::int32_t Column17 = 0;                     // 17
  std::int32_t FplinePolarity = PanelNotGiven;   // 18 1 active high
  std::int32_t FpframeStart = 0;                 // 19 FpframeStart
  std::int32_t Column20 = 0;                     // 20
  std::int32_t FpframePolarity = PanelNotGiven;  // 21 1 active high
  std::int32_t MaskFpshift = PanelNotGiven;      // 22 MaskFpshift
  std::int32_t Hndp = 0;                         // 23 HorzNonDisplayPeriod
  std::int32_t Vndp = 0;                         // 24 VertNonDisplayPeriod

  bool Disqualified = false;
  std::string Reason;  // kept only for disqualified entries in debug mode
};

// The list of predefined panels, one for the whole run.
class PanelList {
 public:
  std::size_t Count() const { return EntryCount; }
  // Entry index (0 to Count() - 1) in file order; an index past the
  // entries gives an empty panel.
  const PanelDef& Entry(std::size_t index) const {
    static const PanelDef none;
    return index < EntryCount ? Entries[index] : none;
  }

  bool PanelDebugMode() const { return DebugMode; }
  int FileVersion() const { return Version; }
  bool Loaded() const { return FileLoaded; }
  // The path of the file ReadPanelFileAt (or a LoadPanelFile lookup) found
  // last, read or refused; empty when none was there.
  const std::string& FilePath() const { return FoundPath; }

  // Looks for DEBUG.DEF, then PANELS.DEF in the program's folder and reads
  // the first that is there (ReadPanelFileAt). Neither: an empty list and
  // no message.
  void LoadPanelFile(Reporter& reporter);
  // As LoadPanelFile, and where neither file lies beside the program, the
  // same in the installed data folder (InstalledDataFolder): the lookup of
  // the command-line companion, which an installation keeps apart from its
  // data. The program's own lookup stays LoadPanelFile.
  void LoadInstalledPanelFile(Reporter& reporter);
  // The same in the given folder (no separator at its end needed); true
  // when one of the two files was there, read or refused.
  bool LoadPanelFileFrom(const std::string& folder, Reporter& reporter);
  // Opens the definition file at path and reads it (ReadPanelFile). Only a
  // regular file of at most PanelFileSizeMax bytes is read: a FIFO, a
  // device or a folder (opened without waiting for a writer) or a larger
  // file empties the list and shows the error. False, with the list empty
  // and nothing shown, when there is no file to open.
  bool ReadPanelFileAt(const std::string& path, bool debugMode, Reporter& reporter);
  // Reads an open definition file to its end; debugMode keeps disqualified
  // entries (marked, with their reason) instead of dropping them. On an
  // invalid name, a read error or more than PanelFileSizeMax bytes (reading
  // stops there) the list is emptied (not loaded) and the error shown; the
  // debug mode stays that of the file found.
  void ReadPanelFile(std::FILE* file, bool debugMode, Reporter& reporter);

  // Appends the version error line when a loaded file is not version 2;
  // returns its length (cut to room), else 0.
  std::size_t CheckPanelFileVersion(char* buffer, std::size_t room) const;

  // Empties the list (count 0, not loaded, version 1, not debug mode, no
  // file path).
  void Clear();

 private:
  // Empties the list, keeps the file's debug mode and shows text.
  void Refuse(bool debugMode, Reporter& reporter, const char* text);

  PanelDef Entries[PanelCapacity];
  std::size_t EntryCount = 0;
  bool DebugMode = false;
  int Version = 1;
  bool FileLoaded = false;
  std::string FoundPath;
};

// The installed data folder of a program in programFolder: share/62811cfg
// beside that folder (/usr/bin: /usr/share/62811cfg), so that an
// installation moved as a whole still finds its data. Either separator is
// taken in programFolder; the platform's own joins the rest. Empty when
// programFolder is empty or has no parent folder.
std::string InstalledDataFolder(const std::string& programFolder);

// How one PANEL line parsed.
enum class PanelLineResult { Ok, InvalidName };

// Parses the text of a PANEL line (the keyword included) into def, which
// holds the initial values. Fields the line does not give keep them.
PanelLineResult ParsePanelLine(const char* line, PanelDef* def);

// True when the panel cannot be used with this controller; text (room
// bytes, PanelReasonRoom holds every reason; may be nullptr) receives the
// reason, ending in ".\n", cut to the room.
bool QualifyPanel(const PanelDef& entry, char* text, std::size_t room);

// True when entry fits the probe built from the configuration.
bool MatchesPanel(const PanelDef& entry, const PanelDef& probe);

// The probe: the configuration's values in panel fields, -2 where the
// configuration cannot tell.
PanelDef BuildPanelProbe(ConfigContext& ctx);

// The first entry that matches the configuration: the one at selected
// first (index 0 when selected is -1), then every entry from 0 upwards;
// disqualified entries are skipped. -1 when none matches.
int FindMatchingPanel(const PanelList& list, ConfigContext& ctx, int selected);

// Writes the panel into the configuration in the fixed order, recomputes
// the line byte count, and puts in message (room bytes) the note for the
// pixel clock, "Pixel clock should be set to %s MHz.\n", or an empty text
// when the configuration's clock already matches. Disqualified entries are
// the caller's business (their reason is shown instead).
void ApplyPanel(ConfigContext& ctx, const PanelDef& entry, char* message, std::size_t room);

}  // namespace qvd
