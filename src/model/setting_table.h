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

using SettingReadFn = std::uint32_t (*)(ConfigContext&, const SettingDesc&);
using SettingWriteFn = void (*)(ConfigContext&, const SettingDesc&, std::uint32_t);
// Returns the display text of a value, or nullptr when it has none.
using SettingNameFn = const char* (*)(ConfigContext&, const SettingDesc&, std::uint32_t);

struct SettingDesc {
  SettingId Id;
  std::uint32_t Flags;
  std::uint32_t Register;  // register index of a register field, else 0
  std::uint32_t Mask;      // bits of the field in that byte, else 0
  SettingReadFn Read;
  SettingReadFn Minimum;
  SettingReadFn Maximum;
  SettingWriteFn Write;
  SettingNameFn ValueName;
  const char* Formula;
  const char* Unit;
  const char* ShortName;
  const char* LongName;
  const char* Help;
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
