// Reading DEBUG.DEF / PANELS.DEF and judging the panels they define.
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "panels/panel_list.h"
#include "panels/program_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qvd {

namespace {

constexpr std::size_t LineRoom = 512;  // a line is read 511 characters at a time

// One blank-separated field of a line: [begin, end).
struct Field {
  const char* Begin = nullptr;
  std::size_t Size = 0;
  bool Given() const { return Size > 0; }
  char First() const { return Size > 0 ? Begin[0] : '\0'; }
};

// The next field after *cursor; an empty field once the line is used up.
Field NextField(const char** cursor) {
  const char* p = *cursor;
  while (*p == ' ') ++p;
  Field field;
  field.Begin = p;
  while (*p != '\0' && *p != ' ') ++p;
  field.Size = static_cast<std::size_t>(p - field.Begin);
  *cursor = p;
  return field;
}

// A decimal integer with optional sign, up to the first non-digit. A field
// without digits keeps *value; a number beyond 32 bits is held at the limit.
void ReadNumber(const Field& field, std::int32_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.Size && (field.Begin[i] == '+' || field.Begin[i] == '-')) {
    negative = field.Begin[i] == '-';
    ++i;
  }
  if (i >= field.Size || field.Begin[i] < '0' || field.Begin[i] > '9') return;
  std::int64_t number = 0;
  for (; i < field.Size && field.Begin[i] >= '0' && field.Begin[i] <= '9'; ++i) {
    number = number * 10 + (field.Begin[i] - '0');
    if (number > 0x80000000LL) number = 0x80000000LL;
  }
  if (negative) number = -number;
  if (number > 0x7FFFFFFFLL) number = 0x7FFFFFFFLL;
  *value = static_cast<std::int32_t>(number);
}

// Columns 13 and 15: numeric, but "n..." gives 0.
void ReadNumberOrN(const Field& field, std::int32_t* value) {
  if (field.First() == 'n') *value = 0;
  else ReadNumber(field, value);
}

// A field decided by its first character: one of ones gives 1, one of
// zeros gives 0, "n" not applicable, anything else not given. Tri-states
// take "T1" and "F0", column 8 "2" (format 2) and "1", the polarities
// "H" (active high) and "L". Letters are case-sensitive.
void ReadChoice(const Field& field, const char* ones, const char* zeros, std::int32_t* value) {
  if (!field.Given()) return;
  const char first = field.First();
  if (std::strchr(ones, first)) *value = 1;
  else if (std::strchr(zeros, first)) *value = 0;
  else if (first == 'n') *value = PanelNotApplicable;
  else *value = PanelNotGiven;
}
void ReadTriState(const Field& field, std::int32_t* value) { ReadChoice(field, "T1", "F0", value); }
void ReadFormat(const Field& field, std::int32_t* value) { ReadChoice(field, "2", "1", value); }
void ReadPolarity(const Field& field, std::int32_t* value) { ReadChoice(field, "H", "L", value); }

// Column 2: the field may be the whole keyword or a leading part of it;
// the keywords are tried in this order.
void ReadKind(const Field& field, std::int32_t* value) {
  if (!field.Given()) return;
  static const struct {
    const char* Keyword;
    std::int32_t Kind;
  } kinds[] = {{"STN", PanelStn}, {"HR-TFT", PanelHrTft}, {"Q-MIM", PanelQMim}, {"TFT", PanelTft}};
  for (const auto& k : kinds) {
    if (field.Size <= std::strlen(k.Keyword) &&
        std::strncmp(field.Begin, k.Keyword, field.Size) == 0) {
      *value = k.Kind;
      return;
    }
  }
  *value = PanelNotGiven;
}

void Append(char* text, std::size_t room, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void Append(char* text, std::size_t room, const char* format, ...) {
  const std::size_t used = std::strlen(text);
  if (used + 1 >= room) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + used, room - used, format, args);
  va_end(args);
}

// The texts of the definition-file errors.
constexpr char ReadErrorText[] = "Error reading panel DEF file";
constexpr char InvalidText[] = "Invalid PANELS.DEF";
constexpr char NotRegularText[] = "The panel DEF file is not a regular file.";
constexpr char TooLargeText[] = "The panel DEF file is larger than 1 MiB.";

enum class DefOpen { Opened, Missing, NotRegular, TooLarge, Unreadable };

// Opens a definition file for reading in text mode, when it is a regular
// file of at most PanelFileSizeMax bytes. Opening a FIFO, a device or a
// folder never waits, and what is not a regular file is closed unread.
DefOpen OpenDefFile(const char* path, std::FILE** opened) {
  *opened = nullptr;
#ifdef _WIN32
  // Opening does not wait here; reading a device (CON) would.
  std::FILE* file = std::fopen(path, "r");
#else
  // Without O_NONBLOCK opening a FIFO waits for a writer. Once open the
  // flag goes again: only a regular file is read, and that as usual.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
  if (fd >= 0 && !file) ::close(fd);
#endif
  struct stat st;
  if (!file) {
    // A folder does not open everywhere; it is still no definition file.
    return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) ? DefOpen::NotRegular : DefOpen::Missing;
  }
  DefOpen result = DefOpen::Opened;
  if (::fstat(fileno(file), &st) != 0) result = DefOpen::Unreadable;
  else if (!S_ISREG(st.st_mode)) result = DefOpen::NotRegular;
  else if (static_cast<std::uint64_t>(st.st_size) > PanelFileSizeMax) result = DefOpen::TooLarge;
  if (result == DefOpen::Opened) *opened = file;
  else std::fclose(file);
  return result;
}

}  // namespace

PanelLineResult ParsePanelLine(const char* line, PanelDef* def) {
  // The name: from the first double quote to the next, at most 78 characters.
  const char* open = std::strchr(line, '"');
  if (!open) return PanelLineResult::InvalidName;
  const char* name = open + 1;
  std::size_t length = 0;
  while (name[length] != '"') {
    if (name[length] == '\0' || length == PanelNameMax) return PanelLineResult::InvalidName;
    ++length;
  }
  def->Name.assign(name, length);

  const char* cursor = name + length + 1;
  ReadKind(NextField(&cursor), &def->Kind);
  ReadNumber(NextField(&cursor), &def->Width);
  ReadNumber(NextField(&cursor), &def->Height);
  ReadTriState(NextField(&cursor), &def->El);
  ReadNumber(NextField(&cursor), &def->DataWidth);
  ReadTriState(NextField(&cursor), &def->Tft2x);
  ReadFormat(NextField(&cursor), &def->Format);
  ReadTriState(NextField(&cursor), &def->Color);
  ReadTriState(NextField(&cursor), &def->Column10);
  ReadNumber(NextField(&cursor), &def->PixelClockKHz);
  ReadNumber(NextField(&cursor), &def->Column12);
  ReadNumberOrN(NextField(&cursor), &def->Column13);
  ReadNumber(NextField(&cursor), &def->Column14);
  ReadNumberOrN(NextField(&cursor), &def->Column15);
  ReadNumber(NextField(&cursor), &def->FplineStart);
  ReadNumber(NextField(&cursor), &def->Column17);
  ReadPolarity(NextField(&cursor), &def->FplinePolarity);
  ReadNumber(NextField(&cursor), &def->FpframeStart);
  ReadNumber(NextField(&cursor), &def->Column20);
  ReadPolarity(NextField(&cursor), &def->FpframePolarity);
  ReadTriState(NextField(&cursor), &def->MaskFpshift);
  ReadNumber(NextField(&cursor), &def->Hndp);
  ReadNumber(NextField(&cursor), &def->Vndp);
  // Anything after the 24th field is ignored.
  return PanelLineResult::Ok;
}

bool QualifyPanel(const PanelDef& entry, char* out, std::size_t outRoom) {
  // Composed here (a 78-character name and every reason fit), then copied
  // into the caller's room.
  char text[PanelReasonRoom] = "";
  const std::size_t room = sizeof text;
  bool disqualified = false;
  if (entry.PixelClockKHz == 0) {
    Append(text, room, "There is no information on %s in DEBUG.DEF.", entry.Name.c_str());
    disqualified = true;
  } else {
    Append(text, room, "%s is disqualified:", entry.Name.c_str());
    const auto reason = [&](bool applies, const char* words) {
      if (!applies) return;
      Append(text, room, "%s", words);
      disqualified = true;
    };
    reason(entry.Kind == PanelQMim, " it is a Q-MIM;");
    reason(static_cast<std::int64_t>(entry.Width) * entry.Height / 8 > 81920,
           " requires more than 80K;");
    reason(entry.El == 1, " it is an EL;");
    reason(entry.Tft2x == 1, " needs support for TFT 2x;");
    reason(entry.Kind == PanelTft && entry.FplineStart < 16, " FPLINEStart < 16;");
    reason(entry.Hndp < 32, " HNDP < 32;");
  }
  // The last character becomes a full stop, and a line end follows.
  const std::size_t used = std::strlen(text);
  if (used > 0) text[used - 1] = '.';
  if (used + 1 < room) {
    text[used] = '\n';
    text[used + 1] = '\0';
  }
  if (out && outRoom > 0) std::snprintf(out, outRoom, "%s", text);
  return disqualified;
}

bool MatchesPanel(const PanelDef& entry, const PanelDef& probe) {
  const auto agree = [](std::int32_t a, std::int32_t b) { return a == b || a < 0 || b < 0; };
  if (entry.Kind != probe.Kind || entry.Width != probe.Width || entry.Height != probe.Height ||
      entry.DataWidth != probe.DataWidth || entry.PixelClockKHz != probe.PixelClockKHz)
    return false;
  if (!agree(entry.El, probe.El) || !agree(entry.Format, probe.Format) ||
      !agree(entry.Color, probe.Color) || !agree(entry.Column10, probe.Column10) ||
      !agree(entry.Column12, probe.Column12) || !agree(entry.Column14, probe.Column14) ||
      !agree(entry.FplinePolarity, probe.FplinePolarity) ||
      !agree(entry.FpframePolarity, probe.FpframePolarity) ||
      !agree(entry.MaskFpshift, probe.MaskFpshift) || !agree(entry.Hndp, probe.Hndp) ||
      !agree(entry.Vndp, probe.Vndp))
    return false;
  if (entry.Kind > PanelStn) {
    if (!agree(entry.Tft2x, probe.Tft2x) || entry.FplineStart != probe.FplineStart ||
        entry.Column17 != probe.Column17 || entry.FpframeStart != probe.FpframeStart ||
        entry.Column20 != probe.Column20)
      return false;
  }
  return entry.Column13 == probe.Column13 && entry.Column15 == probe.Column15;
}

void PanelList::Clear() {
  for (std::size_t i = 0; i < EntryCount; ++i) Entries[i] = PanelDef{};
  EntryCount = 0;
  DebugMode = false;
  Version = 1;
  FileLoaded = false;
  FoundPath.clear();
}

void PanelList::Refuse(bool debugMode, Reporter& reporter, const char* text) {
  Clear();
  DebugMode = debugMode;  // the file that was found still decides the mode
  reporter.Report(Reporter::Kind::Error, text);
}

void PanelList::ReadPanelFile(std::FILE* file, bool debugMode, Reporter& reporter) {
  Clear();
  DebugMode = debugMode;

  // The whole text first, one byte past the limit at most: a stream that
  // never ends stops there.
  std::string text;
  char chunk[4096];
  while (text.size() <= PanelFileSizeMax) {
    const std::size_t want = std::min(sizeof chunk, PanelFileSizeMax + 1 - text.size());
    const std::size_t got = std::fread(chunk, 1, want, file);
    text.append(chunk, got);
    if (got < want) break;
  }
  if (text.size() > PanelFileSizeMax) return Refuse(debugMode, reporter, TooLargeText);
  // Reading stopped before the end of the file: a read error.
  if (std::ferror(file) || !std::feof(file)) return Refuse(debugMode, reporter, ReadErrorText);

  char line[LineRoom];
  char reason[PanelReasonRoom];
  PanelDef beyond;  // a panel past the 100th is parsed (its name checked), not kept
  for (std::size_t at = 0; at < text.size();) {
    // A line is taken 511 characters at a time: a piece of a longer line
    // is a line of its own. The line end is not part of the last field,
    // and a NUL ends the line's text.
    std::size_t size = std::min(LineRoom - 1, text.size() - at);
    if (const void* end = std::memchr(text.data() + at, '\n', size))
      size = static_cast<std::size_t>(static_cast<const char*>(end) - (text.data() + at)) + 1;
    std::memcpy(line, text.data() + at, size);
    line[size] = '\0';
    at += size;
    size = std::strlen(line);
    while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) line[--size] = '\0';

    if (std::strncmp(line, "VERSION ", 8) == 0) {
      std::int32_t version = Version;
      const char* cursor = line + 8;
      ReadNumber(NextField(&cursor), &version);
      Version = version;
      continue;
    }
    if (std::strncmp(line, "PANEL ", 6) != 0) continue;

    const bool room = EntryCount < PanelCapacity;
    PanelDef& def = room ? Entries[EntryCount] : beyond;
    def = PanelDef{};
    if (ParsePanelLine(line + 5, &def) != PanelLineResult::Ok) {
      def = PanelDef{};
      return Refuse(debugMode, reporter, InvalidText);
    }
    if (!room) continue;
    if (!QualifyPanel(def, reason, sizeof reason)) {
      def.Disqualified = false;
      ++EntryCount;
    } else if (DebugMode) {
      def.Disqualified = true;
      def.Reason = reason;
      ++EntryCount;
    } else {
      def = PanelDef{};  // dropped: the next PANEL line reuses its place
    }
  }
  FileLoaded = true;
}

bool PanelList::ReadPanelFileAt(const std::string& path, bool debugMode, Reporter& reporter) {
  Clear();
  std::FILE* file = nullptr;
  switch (OpenDefFile(path.c_str(), &file)) {
    case DefOpen::Missing:
      return false;
    case DefOpen::NotRegular:
      Refuse(debugMode, reporter, NotRegularText);
      break;
    case DefOpen::TooLarge:
      Refuse(debugMode, reporter, TooLargeText);
      break;
    case DefOpen::Unreadable:
      Refuse(debugMode, reporter, ReadErrorText);
      break;
    case DefOpen::Opened:
      ReadPanelFile(file, debugMode, reporter);
      std::fclose(file);
      break;
  }
  FoundPath = path;
  return true;
}

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

}  // namespace

bool PanelList::LoadPanelFileFrom(const std::string& folder, Reporter& reporter) {
  Clear();
  if (folder.empty()) return false;
  std::string base = folder;
  if (base.back() != '/' && base.back() != '\\') base += Separator;
  static const struct {
    const char* Name;
    bool Debug;
  } files[] = {{"DEBUG.DEF", true}, {"PANELS.DEF", false}};
  // A file that does not open counts as not there; one that is refused
  // (not a regular file, too large, unreadable) still decides.
  for (const auto& f : files)
    if (ReadPanelFileAt(base + f.Name, f.Debug, reporter)) return true;
  return false;
}

void PanelList::LoadPanelFile(Reporter& reporter) { LoadPanelFileFrom(ProgramFolder(), reporter); }

void PanelList::LoadInstalledPanelFile(Reporter& reporter) {
  const std::string folder = ProgramFolder();
  if (!LoadPanelFileFrom(folder, reporter))
    LoadPanelFileFrom(InstalledDataFolder(folder), reporter);
}

std::string InstalledDataFolder(const std::string& programFolder) {
  std::string folder = programFolder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::size_t cut = folder.find_last_of("/\\");
  if (cut == std::string::npos || cut + 1 == folder.size()) return {};  // no parent
  return folder.substr(0, cut) + Separator + "share" + Separator + "62811cfg";
}

std::size_t PanelList::CheckPanelFileVersion(char* buffer, std::size_t room) const {
  if (!FileLoaded || Version == PanelFileVersionRequired || !buffer || room == 0) return 0;
  const int written =
      std::snprintf(buffer, room,
                    "ERROR: Version %d of %s is required (you are currently using "
                    "version %d).\n",
                    PanelFileVersionRequired, DebugMode ? "DEBUG.DEF" : "PANELS.DEF", Version);
  if (written < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
}

}  // namespace qvd
