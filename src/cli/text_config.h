// Text configurations: the configuration as lines of text that a person can
// read, edit and keep under version control, and that 62811cli applies
// again (-c FILE) to give back the same 66 bytes of the record.
//
//   # 62811cli configuration 1          the first line: format and version
//   byte_order = big                    the image's order (only when big)
//   tft_stn = 0  # STN                  a setting by key, checked as -s is
//   reg 0x0B = 0x00                     a register byte, applied verbatim
//   reg 0x02 bits 0x2B = 0x20           only the bits of the mask
//   field ClkiKhz = 6000                a record field, applied verbatim
//
// A file's setting lines are applied first, in file order; then its reg and
// field lines, in file order. Nothing is derived from a file by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/config_context.h"
#include "model/reason.h"

namespace qvd::cli {

// The first line, up to the version number.
inline constexpr char TextConfigHeader[] = "# 62811cli configuration ";
constexpr int TextConfigVersion = 1;
// The largest text configuration read.
constexpr std::size_t TextConfigSizeMax = 1048576;

// One line of a file that sets something.
struct ConfigLine {
  enum Kind { Setting, Register, Field, ByteOrder } What = Setting;
  std::string Where;            // "FILE:LINE"
  std::string Target;           // the left side as written ("tft_stn", "reg 0x02 bits 0x2B")
  std::string Value;            // the right side as written
  SettingId Id = 0;             // Setting: the setting named
  int Index = 0;                // Register: its number; Field: its place in the record fields
  std::uint32_t Mask = 0xFF;    // Register: the bits written
  std::uint32_t Number = 0;     // Register and Field: the value; ByteOrder: 1 little, 2 big
  std::uint8_t Bytes[16] = {};  // Field IdString: its 16 bytes
};

// A parsed file: its lines that set something, in file order.
struct TextConfig {
  std::string Name;
  std::vector<ConfigLine> Lines;
  int ByteOrder = 0;  // of its last byte_order line: 0 none, 1 little, 2 big
};

// Whether bytes begin with the first line of a text configuration (any
// version): how a file is told from an image.
bool IsTextConfig(const char* bytes, std::size_t length);

// Parses text, the contents of the file called name. A setting line names
// a setting by key or id; one that no page writes is refused unless clamp
// (--clamp: every edit as the model takes it). False with "NAME:LINE:
// reason" in *error at the first bad line; the values of the setting lines
// are judged when they are applied.
bool ParseTextConfig(const std::string& name, const std::string& text, bool clamp,
                     TextConfig* config, std::string* error);

// Whether the file at path begins as a text configuration does; false also
// when it cannot be read (an image's reader then says why).
bool StartsAsTextConfig(const std::string& path);

// Reads the whole file at path (a regular file of at most TextConfigSizeMax
// bytes) into *text; false with *failure saying why (FailureText gives its
// text).
bool ReadTextConfigFile(const std::string& path, std::string* text, Failure* failure);

// Applies config to ctx: the setting lines in order, each taken as -s takes
// it (with clamp as --clamp does), then the reg and field lines verbatim.
// The register address a file with a byte_order line sets is meant in that
// order: it is turned into the order ctx holds it in (bigEndian: ctx's
// record is, or goes into, a big-endian image); without the line it is
// taken as ctx's own. Returns ExitOk, or ExitUsage after the one line on
// standard error that names the line refused (ctx is then not to be used).
int ApplyTextConfig(ConfigContext& ctx, const TextConfig& config, bool clamp, bool bigEndian);

// Whether config sets the register address (a setting line or a field
// line) in a byte order of its own (a byte_order line).
bool SetsOrderedRegisterAddress(const TextConfig& config);

// The text configuration of ctx, LF line ends. Applied to the configuration
// 62811cli starts with, it gives back ctx's record byte for byte and the
// power delays (those the pages take). minimal: only the lines that differ
// from that starting configuration. bigEndian: the record came from a
// big-endian image; the byte_order line says which order the record's
// register address is in, always. ctx's record is unchanged.
std::string WriteTextConfig(ConfigContext& ctx, bool minimal, bool bigEndian);

// The name of record field index (0 IdString, 1 ClkiKhz, 2 DisplayBufferAddress,
// 3 RegisterAddress, 4 FrameRate), or nullptr past them.
const char* RecordFieldName(int index);
// The setting that writes the same field, or 0 (IdString).
SettingId RecordFieldSetting(int index);
// The field's value as a field line writes it ("6000", "0x000D0000", a
// quoted text for IdString).
std::string RecordFieldText(const HAL_STRUCT& record, int index);
// Whether the field differs between the two records.
bool RecordFieldDiffers(const HAL_STRUCT& a, const HAL_STRUCT& b, int index);

}  // namespace qvd::cli
