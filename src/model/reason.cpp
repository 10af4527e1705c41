/*
 * Maps each failure reason to its stable key and its displayed text through one constant table. A
 * lookup uses the enumerator's value directly as the row index, so the table must follow the
 * enumeration. A compile-time check enforces that order, and the two public functions share one
 * bounds-checked row lookup.
 */
#include "model/reason.h"

namespace qvd {

// clang-format off
constexpr ReasonRow ReasonTable[] = {
    {Reason::System,             "system",                nullptr},
    {Reason::NoConfigData,       "no_config_data",        "The file does not contain any configuration data."},
    {Reason::WrongStructSize,    "wrong_struct_size",     "The configuration data structure size is incorrect."},
    {Reason::MultipleStructs,    "multiple_structs",      "The file contains multiple configuration data structures."},
    {Reason::PrcNoData,          "prc_no_data",           "The PRC file does not contain a DATA resource."},
    {Reason::PrcUndecodable,     "prc_undecodable",       "The PRC file cannot be successfully decoded."},
    {Reason::SRecordCorrupted,   "srecord_corrupted",     "This S-Record file contains corrupted information."},
    {Reason::SRecordCount,       "srecord_count",         "The file contains an invalid record count."},
    {Reason::IHexCorrupted,      "ihex_corrupted",        "This Intel HEX file contains corrupted information."},
    {Reason::RewriteTooLarge,    "rewrite_too_large",     "The rewritten file would be larger than the room reserved for saving it."},
    {Reason::OutOfMemory,        "out_of_memory",         "There is not enough memory to read this file."},
    {Reason::NotInRawFormat,     "not_in_raw_format",     "The file does not contain any configuration data in the raw format."},
    {Reason::NotInPrcFormat,     "not_in_prc_format",     "The file does not contain any configuration data in the PRC format."},
    {Reason::NotInSRecordFormat, "not_in_srecord_format", "The file does not contain any configuration data in the S-record format."},
    {Reason::NotInIHexFormat,    "not_in_ihex_format",    "The file does not contain any configuration data in the Intel HEX format."},
    {Reason::TypeNotSupported,   "type_not_supported",    "The file type is not supported."},
    {Reason::ZeroLength,         "zero_length",           "The specified file has a length of zero."},
    {Reason::NotRegularFile,     "not_regular_file",      "The specified file is not a regular file."},
    {Reason::ChangedWhileRead,   "changed_while_read",    "The file was changed by another program while it was being read."},
    {Reason::ChangedWhileSaved,  "changed_while_saved",   "The file was changed by another program while it was being saved."},
    {Reason::FileLocked,         "file_locked",           "Another program has kept the file locked for more than 10 seconds."},
    {Reason::TextConfigTooLarge, "text_config_too_large", "a text configuration is at most 1 MiB"},
};
// clang-format on
const std::size_t ReasonCount = sizeof(ReasonTable) / sizeof(ReasonTable[0]);

namespace {

// Row k is the row of the reason whose value is k.
constexpr bool InEnumOrder() {
  // Compares each row's own reason with its position. A row that is swapped, duplicated or left
  // out before another row shifts a position and makes the result false. A row left out at the
  // very end shifts nothing, so add the row together with its enumerator.
  for (std::size_t k = 0; k < sizeof(ReasonTable) / sizeof(ReasonTable[0]); ++k)
    if (static_cast<std::size_t>(ReasonTable[k].What) != k) return false;
  return true;
}
// Stops the build when the order is broken, since a lookup would otherwise silently return another
// reason's text.
static_assert(InEnumOrder(), "ReasonTable is in the order of the enumeration");

// The row of a reason: the table is in the order of the enumeration.
const ReasonRow& RowOf(Reason reason) {
  const auto index = static_cast<std::size_t>(reason);
  // A value past the last row falls back to row 0, the System row, so the array is not read out of
  // bounds. ReasonText then gives nullptr and ReasonKey gives "system".
  return ReasonTable[index < ReasonCount ? index : 0];
}

}  // namespace

// Callers must handle nullptr before printing, because the System row has no text of its own.
const char* ReasonText(Reason reason) { return RowOf(reason).Text; }

// Unlike the text, the key is present in every row, so the result is never null.
const char* ReasonKey(Reason reason) { return RowOf(reason).Key; }

}  // namespace qvd
