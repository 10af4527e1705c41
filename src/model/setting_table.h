// The 67 settings: where each value lives, how it is named and explained.
#pragma once

#include <cstdint>

namespace qvd {

class ConfigContext;
struct SettingDesc;

using SettingId = std::int32_t;
constexpr int SettingCount = 67;

// Flag bits that the operations consult.
constexpr std::uint32_t SF_REGISTER = 0x001;
constexpr std::uint32_t SF_RESERVED = 0x010;
constexpr std::uint32_t SF_READONLY = 0x020;
constexpr std::uint32_t SF_WRITEONLY = 0x040;
constexpr std::uint32_t SF_NAMED = 0x080;
constexpr std::uint32_t SF_HEX = 0x100;

// Bits the rows have always carried and no operation consults; they stay
// so that the table reads as it was written. 0x002: settings 1 to 5;
// 0x004: setting 1; 0x008: settings 6 to 12, 35, 44, 47, 51; 0x200: the
// panel geometry and layout settings 17, 23, 34, 35, 38, 39, 40, 42, 50,
// 63, 64, 67.
constexpr std::uint32_t SF_TAG_002 = 0x002;
constexpr std::uint32_t SF_TAG_004 = 0x004;
constexpr std::uint32_t SF_TAG_008 = 0x008;
constexpr std::uint32_t SF_TAG_200 = 0x200;

using SettingReadFn = std::uint32_t (*)(ConfigContext&, const SettingDesc&);
using SettingWriteFn = void (*)(ConfigContext&, const SettingDesc&, std::uint32_t);
// Returns the display text of a value, or nullptr when it has none.
using SettingNameFn = const char* (*)(ConfigContext&, const SettingDesc&, std::uint32_t);

// A row names only what it has; every other field is 0 or nullptr.
struct SettingDesc {
  SettingId Id = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Register = 0;  // register index of a register field, else 0
  std::uint32_t Mask = 0;      // bits of the field in that byte, else 0
  SettingReadFn Read = nullptr;
  SettingReadFn Minimum = nullptr;
  SettingReadFn Maximum = nullptr;
  SettingWriteFn Write = nullptr;
  SettingNameFn ValueName = nullptr;
  const char* Formula = nullptr;
  const char* Unit = nullptr;
  const char* ShortName = nullptr;
  const char* LongName = nullptr;
  const char* Help = nullptr;
};

// Rows in id order; every lookup still goes by the Id field.
extern const SettingDesc SettingTable[SettingCount];

// The first row whose Id equals id, or nullptr.
const SettingDesc* FindSetting(SettingId id);

// low := lowest set bit of mask, high := last bit of the run that starts
// there; both -1 for mask 0. Either output may be nullptr.
void BitRange(std::uint32_t mask, int* low, int* high);

// Largest value the field of mask holds (mask shifted down by its low bit).
std::uint32_t FieldMax(std::uint32_t mask);

}  // namespace qvd
