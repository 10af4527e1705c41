/*
 * Reads, applies and writes a configuration as text: a header line, then setting, register, field
 * and byte order lines. ReadTextConfigFile fetches the bytes and ParseTextConfig turns them into
 * ConfigLines, stopping at the first bad line. ApplyTextConfig then enters the settings and lays
 * the raw register and field lines over them. WriteTextConfig goes the other way: it replays each
 * line it writes on a second context, so that the raw lines at the end can hold what the settings
 * did not bring about.
 */
#include "cli/text_config.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cli/quoting.h"
#include "cli/streams.h"
#include "cli/cli_common.h"
#include "imagefiles/file_system.h"
#include "model/setting_entry.h"
#include "model/setting_ids.h"

namespace qvd::cli {

namespace {

// The record fields that field lines write, in record order; Covers is the
// setting that writes the same field (0 for none).
struct RecordField {
  const char* Name;
  std::size_t Offset;
  std::size_t Size;
  // The upper bound ParseFieldLine checks; the 0 of IdString is not used, since that field is
  // parsed as text.
  std::uint32_t Largest;
  bool Hex;
  SettingId Covers;
};
// ConfigLine::Index holds a position in this table, and IdStringField must stay the position of
// the IdString row.
constexpr RecordField RecordFields[] = {
    {"IdString", offsetof(HAL_STRUCT, IdString), sizeof(HAL_STRUCT::IdString), 0, false, 0},
    {"ClkiKhz", offsetof(HAL_STRUCT, ClkiKhz), 4, 0xFFFFFFFFu, false, setting::ClkiFrequency},
    {"DisplayBufferAddress", offsetof(HAL_STRUCT, DisplayBufferAddress), 4, 0xFFFFFFFFu, true,
     setting::DisplayBufferAddress},
    {"RegisterAddress", offsetof(HAL_STRUCT, RegisterAddress), 4, 0xFFFFFFFFu, true,
     setting::RegisterAddress},
    {"FrameRate", offsetof(HAL_STRUCT, FrameRate), 2, 0xFFFF, false, setting::FrameRate},
};
constexpr int RecordFieldCount = sizeof RecordFields / sizeof RecordFields[0];
constexpr int IdStringField = 0;

// The index is not checked here; callers pass one from 0 to RecordFieldCount - 1.
const std::uint8_t* FieldBytes(const HAL_STRUCT& record, int index) {
  return reinterpret_cast<const std::uint8_t*>(&record) + RecordFields[index].Offset;
}

// For the number fields only: the 16 bytes of IdString would not fit into value. FrameRate fills
// the two low bytes and leaves the others zero.
std::uint32_t FieldNumber(const HAL_STRUCT& record, int index) {
  std::uint32_t value = 0;  // the record is little-endian in memory, as this machine is
  std::memcpy(&value, FieldBytes(record, index), RecordFields[index].Size);
  return value;
}

// A number is copied by its low Size bytes. Nothing is lost, because ParseFieldLine has refused
// anything above Largest, such as 0x10000 for the two bytes of FrameRate.
void SetField(HAL_STRUCT& record, const ConfigLine& line) {
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&record) + RecordFields[line.Index].Offset;
  if (line.Index == IdStringField) std::memcpy(bytes, line.Bytes, sizeof line.Bytes);
  else std::memcpy(bytes, &line.Number, RecordFields[line.Index].Size);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The line up to its comment: a '#' outside a quoted text.
std::string WithoutComment(const std::string& line) {
  // Inside quotes a backslash skips the character after it, so \" does not end the quoted text and
  // a '#' after it still belongs to the value.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') ++i;
    else if (line[i] == '"') quoted = !quoted;
    else if (!quoted && line[i] == '#') return line.substr(0, i);
  }
  return line;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text with \xNN (two hexadecimal digits), \" and \\ into bytes
// (zero-filled to 16); false when it is not one or is longer.
bool ParseIdText(const std::string& value, std::uint8_t bytes[16]) {
  // The length is tested first because a single quote character would be both front and back.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  std::size_t used = 0;
  std::memset(bytes, 0, 16);
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\\') {
      // The character after the backslash must come before the closing quote; otherwise the
      // backslash would be escaping that quote and the text would have no end.
      if (i + 2 >= value.size()) return false;
      const char next = value[++i];
      if (next == 'x') {
        if (i + 3 >= value.size()) return false;
        const int high = HexDigit(value[i + 1]), low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0) return false;
        c = static_cast<unsigned char>(high * 16 + low);
        i += 2;
      } else if (next == '"' || next == '\\') {
        c = static_cast<unsigned char>(next);
      } else {
        return false;
      }
    } else if (c == '"' || c < 0x20) {
      return false;
    }
    // A seventeenth byte fails the whole text. The caller's buffer is partly filled by then, so it
    // counts only when the result is true.
    if (used == 16) return false;
    bytes[used++] = c;
  }
  return true;
}

// "NAME:LINE: reason"; false.
bool Bad(std::string* error, const std::string& where, const std::string& reason) {
  *error = where + ": " + reason;
  return false;
}

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Fills the line from "reg REG = VALUE", where the mask stays 0xFF, or from the form with "bits".
// The line's fields are set only after all checks have passed.
bool ParseRegisterLine(const std::vector<std::string>& words, const std::string& value,
                       ConfigLine* line, std::string* error) {
  std::uint32_t number = 0, mask = 0xFF, byte = 0;
  if (words.size() != 2 && !(words.size() == 4 && words[2] == "bits"))
    return Bad(error, line->Where, "expected \"reg REG = VALUE\" or \"reg REG bits MASK = VALUE\"");
  if (!ParseRegisterNumber(words[1], &number) || number >= RegisterCount)
    return Bad(error, line->Where,
               "there is no register " + Cut(words[1]) + " (the registers are 0x00 to " +
                   Hex(RegisterCount - 1, 2) + ")");
  if (words.size() == 4 && (!ParseRegisterNumber(words[3], &mask) || mask == 0 || mask > 0xFF))
    return Bad(error, line->Where, "the mask " + Cut(words[3]) + " is not 0x01 to 0xFF");
  if (!ParseRegisterNumber(value, &byte) || byte > 0xFF)
    return Bad(error, line->Where, "a register holds 0x00 to 0xFF, not " + Quoted(value));
  // With the mask 0x0F the value 0x13 leaves 0x10 and is refused. ApplyRawLine relies on this: it
  // ORs the number in without masking it again.
  if (byte & ~mask)
    return Bad(error, line->Where,
               "the value " + Cut(value) + " has bits outside the mask " + Hex(mask, 2));
  line->What = ConfigLine::Register;
  line->Index = static_cast<int>(number);
  line->Mask = mask;
  line->Number = byte;
  return true;
}

bool ParseFieldLine(const std::vector<std::string>& words, const std::string& value,
                    ConfigLine* line, std::string* error) {
  std::string names;
  for (const RecordField& field : RecordFields)
    names += std::string(names.empty() ? "" : ", ") + field.Name;
  if (words.size() != 2) return Bad(error, line->Where, "expected \"field NAME = VALUE\"");
  int index = -1;
  for (int i = 0; i < RecordFieldCount; ++i)
    if (words[1] == RecordFields[i].Name) index = i;
  if (index < 0)
    return Bad(error, line->Where,
               "no record field is called " + Quoted(words[1]) + " (the fields are " + names + ")");
  line->What = ConfigLine::Field;
  line->Index = index;
  if (index == IdStringField) {
    // ParseIdText fills the buffer with zeros first, so a text shorter than the identifier can
    // still be compared over its full length.
    if (!ParseIdText(value, line->Bytes) || std::memcmp(line->Bytes, HalIdString, HalIdLength) != 0)
      return Bad(error, line->Where,
                 std::string("IdString is a quoted text of at most 16 bytes that begins \"") +
                     HalIdString + "\" and a zero byte, not " + Cut(value));
    return true;
  }
  if (!ParseNumber(value, &line->Number) || line->Number > RecordFields[index].Largest)
    return Bad(error, line->Where,
               words[1] + " holds a number from 0 to " +
                   std::to_string(RecordFields[index].Largest) + ", not " + Quoted(value));
  return true;
}

// Checks only the key. The value stays text in the line until ApplyTextConfig passes it to
// ApplySettingEntry, so a value out of range is not found while parsing.
bool ParseSettingLine(const std::string& key, bool clamp, ConfigLine* line, std::string* error) {
  line->What = ConfigLine::Setting;
  line->Id = FindSettingByName(key);
  if (line->Id == 0)
    return Bad(error, line->Where,
               "no setting is called " + Quoted(key) + " (62811cli list shows the keys)");
  // With clamp a setting that no page writes is let through here; without it the error below says
  // which line to use instead, or that the setting is derived.
  if (clamp || EntryKindOf(line->Id) != EntryKind::NotWritable) return true;
  const SettingDesc* row = FindSetting(line->Id);
  if (row->Flags & SF_REGISTER)
    return Bad(error, line->Where,
               "no page writes " + std::string(SettingKeyOf(line->Id)) + ": a \"reg " +
                   Hex(row->Register, 2) + "\" line writes its register");
  return Bad(error, line->Where,
             "no page writes " + std::string(SettingKeyOf(line->Id)) +
                 ": it follows from the other settings");
}

bool ParseLine(const std::string& where, const std::string& text, bool clamp, ConfigLine* line,
               std::string* error) {
  line->Where = where;
  // The first '=' divides the line, so a later one, as in a quoted IdString, stays in the value.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos)
    return Bad(error, where, "expected KEY = VALUE, a reg line or a field line");
  line->Target = Trimmed(text.substr(0, equals));
  line->Value = Trimmed(text.substr(equals + 1));
  const std::vector<std::string> words = Words(line->Target);
  if (words.empty()) return Bad(error, where, "nothing before the '='");
  if (line->Value.empty()) return Bad(error, where, "no value after the '='");
  // The first word chooses the kind of line, so "reg", "field" and "byte_order" are taken before
  // any setting key is looked up.
  if (words[0] == "reg") return ParseRegisterLine(words, line->Value, line, error);
  if (words[0] == "field") return ParseFieldLine(words, line->Value, line, error);
  if (words.size() != 1) return Bad(error, where, Quoted(line->Target) + " is not one key");
  if (words[0] == "byte_order") {
    if (line->Value != "little" && line->Value != "big")
      return Bad(error, where, "byte_order is little or big, not " + Quoted(line->Value));
    line->What = ConfigLine::ByteOrder;
    // 1 is little and 2 is big, because 0 in TextConfig::ByteOrder means that no line gave an
    // order.
    line->Number = line->Value == "big" ? 2 : 1;
    return true;
  }
  return ParseSettingLine(words[0], clamp, line, error);
}

// Writes register and field lines without the checks of a setting entry; lines of other kinds are
// passed over, so callers may hand it every line.
void ApplyRawLine(ConfigContext& ctx, const ConfigLine& line) {
  if (line.What == ConfigLine::Register) {
    // Bits outside the mask keep their value: a register at 0xA5 with mask 0x0F and number 0x03
    // keeps 0xA0 and becomes 0xA3.
    const std::uint32_t kept = ctx.GetRegister(line.Index, -1) & ~line.Mask;
    ctx.SetRegister(line.Index, kept | line.Number, -1);
  } else if (line.What == ConfigLine::Field) {
    SetField(ctx.Record, line);
  }
}

// --- Writing ------------------------------------------------------------

// The setting's value as a setting line writes it.
std::string NumberText(SettingId id, std::uint32_t value) {
  // FindSetting's result is used unchecked here, so id must be one from the setting table.
  if (FindSetting(id)->Flags & SF_HEX) return Hex(value, 8);
  return std::to_string(value);
}

// The value text and unit of the setting in ctx, for a line's comment.
std::string ValueComment(ConfigContext& ctx, SettingId id) {
  std::string text = ctx.GetSettingText(id);
  if (const char* unit = ValueUnit(id)) text += std::string(" ") + unit;
  return text;
}

// The value of id as ctx stands, read from a copy: reading some settings
// changes the context (the panel data format its pending request), and the
// configuration being built must change only as its lines change it.
std::uint32_t ValueOf(const ConfigContext& ctx, SettingId id) {
  ConfigContext copy;
  copy.State() = ctx.State();
  return copy.GetSetting(id);
}

// The bits of each register and the record fields that a setting line for
// id writes.
void NoteCovered(SettingId id, std::uint8_t covered[RegisterCount], bool fields[]) {
  // Bits are added to what covered and fields already hold, so one pair of arrays can collect the
  // reach of many settings; the caller clears them before the first call.
  const SettingDesc* row = FindSetting(id);
  if (row->Flags & SF_REGISTER) covered[row->Register] |= static_cast<std::uint8_t>(row->Mask);
  // The height is one entry whose value lies in two register settings, so the bits of both halves
  // count as written by it.
  if (id == setting::PanelHeight) {
    for (SettingId part : {setting::PanelHeightLsb, setting::PanelHeightMsb}) {
      const SettingDesc* half = FindSetting(part);
      covered[half->Register] |= static_cast<std::uint8_t>(half->Mask);
    }
  }
  for (int i = 0; i < RecordFieldCount; ++i)
    if (RecordFields[i].Covers == id) fields[i] = true;
}

// "key=value" of each setting in register index whose bits meet mask.
std::string RegisterComment(ConfigContext& ctx, int index, std::uint32_t mask) {
  std::string text;
  for (const SettingDesc& row : SettingTable) {
    // Keeps the settings whose bits overlap the mask, even in part, so a setting may be named
    // though the register line writes only some of its bits.
    if (!(row.Flags & SF_REGISTER) || row.Register != static_cast<std::uint32_t>(index) ||
        !(row.Mask & mask))
      continue;
    // A field of two settings (the data width as bits and as a choice) by
    // the one with named values, as the register breakdown shows it.
    bool shared = false;
    for (const SettingDesc& other : SettingTable)
      shared = shared || (&other != &row && other.Register == row.Register &&
                          other.Mask == row.Mask && (other.Flags & SF_NAMED));
    if (shared && !(row.Flags & SF_NAMED)) continue;
    if (!text.empty()) text += " ";
    text += std::string(SettingKeyOf(row.Id)) + "=" + std::to_string(ctx.GetSetting(row.Id));
  }
  return text.empty() ? "no setting" : text;
}

std::string IdText(const std::uint8_t bytes[16]) {
  // Zeros at the end are left out, since ParseIdText puts them back when it fills the 16 bytes.
  std::size_t last = 16;
  while (last > 0 && bytes[last - 1] == 0) --last;
  std::string text = "\"";
  bool escaped = false;  // from the first zero on, every byte as \xNN
  for (std::size_t i = 0; i < last; ++i) {
    const unsigned char c = bytes[i];
    // The bytes 41 42 00 43 followed by zeros become "AB\x00\x43": the last one is printable but
    // comes after a zero.
    if (c == 0) escaped = true;
    if (!escaped && c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      text += code;
    }
  }
  return text + "\"";
}

}  // namespace

// An index outside the table gives a null pointer, so a caller can count up from 0 until it gets
// one.
const char* RecordFieldName(int index) {
  return index >= 0 && index < RecordFieldCount ? RecordFields[index].Name : nullptr;
}

SettingId RecordFieldSetting(int index) {
  return index >= 0 && index < RecordFieldCount ? RecordFields[index].Covers : 0;
}

// Gives the value in the form a field line accepts, which WriteTextConfig depends on. The index
// must be in the table; unlike the two functions above, this one does not check it.
std::string RecordFieldText(const HAL_STRUCT& record, int index) {
  if (index == IdStringField) return IdText(FieldBytes(record, index));
  const std::uint32_t value = FieldNumber(record, index);
  return RecordFields[index].Hex ? Hex(value, 8) : std::to_string(value);
}

bool RecordFieldDiffers(const HAL_STRUCT& a, const HAL_STRUCT& b, int index) {
  return std::memcmp(FieldBytes(a, index), FieldBytes(b, index), RecordFields[index].Size) != 0;
}

namespace {

// The byte-order mark that editors on Windows put before UTF-8 text.
constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
// Three bytes, without the zero that ends the literal.
constexpr std::size_t Utf8MarkSize = sizeof Utf8Mark - 1;

bool StartsWithMark(const char* bytes, std::size_t length) {
  return length >= Utf8MarkSize && std::memcmp(bytes, Utf8Mark, Utf8MarkSize) == 0;
}

}  // namespace

// Looks at the fixed part of the header only, after a byte-order mark if there is one. The version
// that follows it is checked by ParseTextConfig, so a text of another version still counts as a
// text configuration.
bool IsTextConfig(const char* bytes, std::size_t length) {
  if (StartsWithMark(bytes, length)) bytes += Utf8MarkSize, length -= Utf8MarkSize;
  const std::size_t header = sizeof TextConfigHeader - 1;
  return length >= header && std::memcmp(bytes, TextConfigHeader, header) == 0;
}

// Replaces what config held. On failure the lines before the bad one remain in it, so the caller
// must go by the result.
bool ParseTextConfig(const std::string& name, const std::string& text, bool clamp,
                     TextConfig* config, std::string* error) {
  config->Name = name;
  config->Lines.clear();
  config->ByteOrder = 0;
  std::size_t start = 0;
  for (int number = 1; start < text.size() || number == 1; ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Lines ended by CR LF read like those ended by LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(number);
    if (line.find('\0') != std::string::npos)
      return Bad(error, where, "not a text configuration (the line holds a NUL byte)");
    if (number == 1) {
      // The mark goes first, because the version is cut out below at a fixed distance from the
      // start of the line.
      if (StartsWithMark(line.data(), line.size())) line.erase(0, Utf8MarkSize);
      const std::string want = TextConfigHeader + std::to_string(TextConfigVersion);
      if (!IsTextConfig(line.data(), line.size()))
        return Bad(error, where,
                   "not a text configuration (its first line is not \"" + want + "\")");
      // The header line may end in a comment of its own, as every line may.
      const std::string version = Trimmed(WithoutComment(line.substr(sizeof TextConfigHeader - 1)));
      if (version != std::to_string(TextConfigVersion))
        return Bad(error, where,
                   "a configuration of version " + Quoted(version) + "; this 62811cli reads " +
                       std::to_string(TextConfigVersion));
      continue;
    }
    const std::string content = Trimmed(WithoutComment(line));
    if (content.empty()) continue;
    ConfigLine parsed;
    if (!ParseLine(where, content, clamp, &parsed, error)) return false;
    // The last byte_order line wins, and it holds for the whole configuration wherever it stands.
    if (parsed.What == ConfigLine::ByteOrder) config->ByteOrder = static_cast<int>(parsed.Number);
    config->Lines.push_back(parsed);
  }
  return true;
}

bool StartsAsTextConfig(const std::string& path) {
  FileSystem& files = SystemFileSystem();
  FileSystem::File* file = files.Open(path.c_str(), false);
  if (!file) return false;
  // The size of the header literal includes its ending zero, so the read below, one byte less than
  // the buffer, takes just enough for a mark and the header.
  char start[sizeof TextConfigHeader + Utf8MarkSize] = {};
  std::size_t got = 0;
  const bool read = files.Lock(file, false, LockWaitMilliseconds) &&
                    files.Read(file, 0, start, sizeof start - 1, &got);
  files.Close(file);
  // A file that cannot be opened, locked or read counts as no text configuration, without a
  // message. A shorter file is compared by the bytes got.
  return read && IsTextConfig(start, got);
}

// Tries standard input, then a pipe, then a regular file, and holds each to TextConfigSizeMax.
// Except for an empty read, *failure is what tells the caller why the result is false.
bool ReadTextConfigFile(const std::string& path, std::string* text, Failure* failure) {
  bool longer = false, isPipe = false;
  if (IsStandardInput(path)) {
    const std::string* bytes = nullptr;
    if (!StandardInputBytes(&bytes, failure)) return false;
    if (bytes->size() > TextConfigSizeMax) return *failure = {Reason::TextConfigTooLarge}, false;
    *text = *bytes;
    return true;
  }
  // A pipe (<(command)) is read as it comes; any other file as a regular one.
  if (ReadPipe(path, TextConfigSizeMax, text, &longer, &isPipe, failure)) {
    if (!longer) return true;
    return *failure = {Reason::TextConfigTooLarge}, false;
  }
  // The pipe was opened but reading it failed, and ReadPipe has set *failure; opening it again as
  // a file would hide that.
  if (isPipe) return false;
  FileSystem& files = SystemFileSystem();
  FileSystem::File* file = files.Open(path.c_str(), false);
  if (!file) return *failure = LastFailure(files), false;
  std::uint64_t size = 0;
  bool read = files.Lock(file, false, LockWaitMilliseconds) && files.Size(file, &size);
  if (!read) {
    *failure = LastFailure(files);
  } else if (size > TextConfigSizeMax) {
    *failure = {Reason::TextConfigTooLarge};
    read = false;
  } else {
    // The size was checked before this allocation. If the file has shrunk since, got is smaller
    // and the text is cut to what was read.
    text->assign(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    read = size == 0 || files.Read(file, 0, text->data(), text->size(), &got);
    if (!read) *failure = LastFailure(files);
    else text->resize(got);
  }
  files.Close(file);
  return read;
}

// The byte order matters only to the register address, so a configuration that gives an order but
// sets no address, by a setting or a field line, needs no swap.
bool SetsOrderedRegisterAddress(const TextConfig& config) {
  if (config.ByteOrder == 0) return false;
  for (const ConfigLine& line : config.Lines)
    if ((line.What == ConfigLine::Setting && line.Id == setting::RegisterAddress) ||
        (line.What == ConfigLine::Field &&
         RecordFields[line.Index].Covers == setting::RegisterAddress))
      return true;
  return false;
}

// Goes through the lines twice, settings first, so a raw line has the last word even when it
// stands above the setting in the file. A setting that is refused ends the work with its status
// and leaves ctx with the earlier ones applied.
int ApplyTextConfig(ConfigContext& ctx, const TextConfig& config, bool clamp, bool bigEndian) {
  for (const ConfigLine& line : config.Lines) {
    if (line.What != ConfigLine::Setting) continue;
    const std::string label = line.Where + ": " + Cut(line.Target) + " = " + Cut(line.Value);
    if (const int status = ApplySettingEntry(ctx, label, line.Target, line.Value, clamp))
      return status;
  }
  for (const ConfigLine& line : config.Lines) ApplyRawLine(ctx, line);
  // The record holds the register address as the image stores it.
  if (SetsOrderedRegisterAddress(config) && (config.ByteOrder == 2) != bigEndian)
    ctx.Record.RegisterAddress = __builtin_bswap32(ctx.Record.RegisterAddress);
  return ExitOk;
}

std::string WriteTextConfig(ConfigContext& ctx, bool minimal, bool bigEndian) {
  // What the lines give, built as the reader will build it.
  ConfigContext built;
  // The reader's starting point, with default arguments. Each line written below is also applied
  // to built, so built shows at any moment what the text so far gives.
  PrepareConfig(built, Args());
  std::string out = TextConfigHeader + std::to_string(TextConfigVersion) + "\n";
  out += bigEndian ? "byte_order = big\n" : "byte_order = little\n";

  // What the setting lines actually written cover. Settings that are skipped or only noted in a
  // comment add nothing here, so the raw lines still see their bits as open.
  std::uint8_t covered[RegisterCount] = {};
  bool fields[RecordFieldCount] = {};
  std::string settings;
  for (const SettingDesc& row : SettingTable) {
    const SettingId id = row.Id;
    if (EntryKindOf(id) == EntryKind::NotWritable) continue;
    const std::uint32_t value = ValueOf(ctx, id);
    // Compared with built as it stands now, not with its start: a setting that an earlier line has
    // already brought to its value needs no line of its own.
    if (minimal && value == ValueOf(built, id)) continue;
    const std::string key = SettingKeyOf(id);
    const std::string number = NumberText(id, value);
    const EntryOutcome entry = TakeSettingEntry(built, id, value, number.c_str());
    // A clock in kHz beyond what the setting in Hz holds reads cut: its
    // line would not say what the record holds.
    const bool cut = id == setting::ClkiFrequency && ctx.Record.ClkiKhz > 0xFFFFFFFFu / 1000;
    // An entry that would be refused or come out as another value becomes a comment, which the
    // reader skips. As for the clock, 0xFFFFFFFF / 1000 is 4294967, so a ClkiKhz of 4294968 is the
    // first to count as cut.
    if (entry.What != EntryOutcome::Taken || entry.Value != value || cut) {
      // Not an entry the pages take as it is: the lines at the end keep it
      // (the power delays are not in the record: nothing keeps those).
      const bool kept = id != setting::LcdPowerOffDelay && id != setting::LcdPowerOnDelay;
      settings += "# " + key + " = " + number + "  (" + ValueComment(ctx, id) +
                  (kept ? "): not an entry the pages take; kept by the lines at the end\n"
                        : "): more than the pages take; not kept\n");
      continue;
    }
    settings += key + " = " + number + "  # " + ValueComment(ctx, id) + "\n";
    // Replayed on built so that the settings after it, and the raw lines, are measured against its
    // effects.
    ApplySettingEntry(built, key, key, number, false);
    NoteCovered(id, covered, fields);
  }
  if (!settings.empty())
    out += "# Each setting, checked as the page that shows it checks an entry:\n" + settings;

  // A register line writes the bits that differ and those no setting
  // writes: with --minimal only where a bit differs, else always.
  std::uint8_t writable[RegisterCount] = {};
  bool unused[RecordFieldCount] = {};
  for (const SettingDesc& row : SettingTable)
    if (EntryKindOf(row.Id) != EntryKind::NotWritable) NoteCovered(row.Id, writable, unused);
  std::string raw;
  for (int index = 0; index < static_cast<int>(RegisterCount); ++index) {
    const std::uint32_t want = ctx.GetRegister(index, -1);
    std::uint32_t mask = want ^ built.GetRegister(index, -1);
    // Without minimal, if want is 0x5A, built holds 0x58 and covered is 0x0F, the difference 0x02
    // grows by the uncovered 0xF0 to the mask 0xF2, and the line writes 0x52.
    if (mask != 0 || !minimal) mask |= ~(minimal ? writable : covered)[index] & 0xFFu;
    if (mask == 0) continue;
    ConfigLine line;
    line.What = ConfigLine::Register;
    line.Index = index;
    line.Mask = mask;
    line.Number = want & mask;
    raw += "reg " + Hex(index, 2) + (mask == 0xFF ? "" : " bits " + Hex(mask, 2)) + " = " +
           Hex(line.Number, 2) + "  # " + RegisterComment(ctx, index, mask) + "\n";
    ApplyRawLine(built, line);
  }
  for (int index = 0; index < RecordFieldCount; ++index) {
    // An equal field is left out with minimal, or when a setting line has written it. So the full
    // form names each field that no setting line covers, IdString among them.
    if (!RecordFieldDiffers(ctx.Record, built.Record, index) && (minimal || fields[index]))
      continue;
    ConfigLine line;
    line.What = ConfigLine::Field;
    line.Index = index;
    if (index == IdStringField) std::memcpy(line.Bytes, FieldBytes(ctx.Record, index), 16);
    else line.Number = FieldNumber(ctx.Record, index);
    raw += std::string("field ") + RecordFields[index].Name + " = " +
           RecordFieldText(ctx.Record, index) + "\n";
    // Keeps built in step with the text, as for the register lines.
    ApplyRawLine(built, line);
  }
  if (!raw.empty())
    out += "# What the settings do not determine, applied verbatim after them:\n" + raw;
  return out;
}

}  // namespace qvd::cli
