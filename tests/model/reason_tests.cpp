#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "model/reason.h"

namespace qvd {
namespace {

// Every reason with its key and the text the program shows for it, written
// out here as the user reads them.
struct Expected {
  Reason What;
  const char* Key;
  const char* Text;
};
// clang-format off
const Expected Reasons[] = {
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

TEST(Reason, EveryReasonHasItsTextAndKey) {
  ASSERT_EQ(ReasonCount, sizeof Reasons / sizeof Reasons[0]);
  for (const Expected& e : Reasons) {
    const ReasonRow& row = ReasonTable[static_cast<std::size_t>(e.What)];
    EXPECT_EQ(row.What, e.What) << e.Key;
    EXPECT_STREQ(ReasonKey(e.What), e.Key);
    EXPECT_STREQ(row.Key, e.Key);
    EXPECT_STREQ(ReasonText(e.What), e.Text) << e.Key;
    EXPECT_EQ(ReasonText(e.What), row.Text) << e.Key;  // the table's own text, not a copy
  }
}

// The keys stay apart and spelt for a JSON code; no two texts read alike,
// and each stays on one line. Those that the boxes show after "because:"
// are sentences of their own; the text configuration's, which only
// 62811cli shows after a colon, is written as its other lines are.
TEST(Reason, KeysAndTextsAreDistinct) {
  std::set<std::string> keys, texts;
  for (std::size_t i = 0; i < ReasonCount; ++i) {
    const ReasonRow& row = ReasonTable[i];
    ASSERT_NE(row.Key, nullptr);
    EXPECT_TRUE(keys.insert(row.Key).second) << row.Key;
    EXPECT_GT(std::strlen(row.Key), 0u);
    for (const char* c = row.Key; *c != '\0'; ++c)
      EXPECT_TRUE((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_') << row.Key;
    if (row.What == Reason::System) {
      EXPECT_EQ(row.Text, nullptr);  // the system's text of its code says why
      continue;
    }
    ASSERT_NE(row.Text, nullptr) << row.Key;
    EXPECT_TRUE(texts.insert(row.Text).second) << row.Text;
    const std::size_t length = std::strlen(row.Text);
    ASSERT_GT(length, 1u) << row.Key;
    EXPECT_EQ(std::strpbrk(row.Text, "\r\n"), nullptr) << row.Key;
    const bool sentence = row.What != Reason::TextConfigTooLarge;
    EXPECT_EQ(row.Text[0] >= 'A' && row.Text[0] <= 'Z', sentence) << row.Text;
    EXPECT_EQ(row.Text[length - 1] == '.', sentence) << row.Text;
  }
}

}  // namespace
}  // namespace qvd
