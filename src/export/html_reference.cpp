// qvd%s.html: a bit diagram and a field list for every register that holds
// settings. No value is printed, so the page only varies with the build.
#include <cstdio>
#include <cstring>
#include <string>

#include "export/export_builders.h"
#include "export/text_out.h"
#include "model/config_context.h"
#include "model/register_table.h"
#include "model/setting_ids.h"

namespace qvd {

namespace {

// The first row, in table order, that lives in register index and whose
// mask includes bit b.
const SettingDesc* FieldAt(int index, int b) {
  // When the masks of two rows overlap in one register, the earlier row wins, so the order of
  // SettingTable matters.
  for (const SettingDesc& row : SettingTable) {
    // A row with mask 0 occupies no register bits and is passed over, whatever its Register says.
    if (row.Mask == 0 || row.Register != static_cast<std::uint32_t>(index)) continue;
    // A shift by 32 or more would be undefined for a 32-bit unsigned, so b is checked first.
    if (b < 32 && (row.Mask & (1u << b))) return &row;
  }
  return nullptr;
}

// Applies the same row test as FieldAt, so a register that passes has at least one field to show.
bool HasFields(int index) {
  for (const SettingDesc& row : SettingTable)
    if (row.Mask != 0 && row.Register == static_cast<std::uint32_t>(index)) return true;
  return false;
}

// The formula with its one "%s" replaced by the field's bits.
std::string FieldFormula(const char* formula, int low, int high) {
  // Example: low 4 and high 5 give "bits5:4", while low and high 3 give "bit3".
  char bits[32];
  if (low == high) std::snprintf(bits, sizeof bits, "bit%d", high);
  else std::snprintf(bits, sizeof bits, "bits%d:%d", high, low);
  // The formula is searched as plain text, not used as a format, so other percent signs in it do
  // no harm. Without a "%s" it is returned unchanged.
  std::string text = formula;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, bits);
  return text;
}

// Walks the register's bits twice with FieldAt: once for the diagram, which shows bits 7 to 0, and
// once for the field list, which covers all 32 mask bits.
void WriteSection(TextOut& out, ConfigContext& ctx, const RegisterDesc& reg) {
  const int index = reg.Index;
  out.Printf("\n<P><FONT SIZE=-1><B>REG[%02Xh] %s</B></FONT>", static_cast<unsigned>(index),
             reg.Description);
  out.Put("\n<BR><TABLE BORDER=1 BORDERCOLOR=#C0C0C0 CELLPADDING=0 CELLSPACING=0>");

  // The diagram: one cell per field, spanning its bits.
  out.Put("\n<TR>");
  // The loop header has no step, because each pass lowers b itself: by one for a free bit, by the
  // field's width otherwise.
  for (int b = 7; b >= 0;) {
    const SettingDesc* row = FieldAt(index, b);
    if (!row) {
      out.Put(
          "\n<TD BGCOLOR=WHITE WIDTH=70 HEIGHT=36><FONT SIZE=-2 FACE=Arial,Helvetica "
          "POINT-SIZE=7 STYLE=font-size:7pt>");
      out.Put("<CENTER>n/a</CENTER>");
      out.Put("</FONT></TD>");
      --b;
      continue;
    }
    int low = 0, high = 0;
    // Example: mask 0x30 gives low 4, high 5 and width 2, so the cell spans two columns, is 140
    // wide, and b goes from 5 to 3. The width counts from lowest to highest bit, so a gap inside a
    // mask would be covered by the cell.
    BitRange(row->Mask, &low, &high);
    const int width = high - low + 1;
    // A reserved field gets a grey cell and a fixed text; its own label is not asked for.
    const bool reserved = (row->Flags & SF_RESERVED) != 0;
    out.Printf(
        "\n<TD BGCOLOR=%s WIDTH=%d HEIGHT=%d COLSPAN=%d><FONT COLOR=BLACK "
        "FACE=Arial,Helvetica POINT-SIZE=7 STYLE=font-size:7pt>",
        reserved ? "#E0E0E0" : "YELLOW", 70 * width, 36, width);
    out.Printf("<CENTER>%s</CENTER>",
               reserved
                   ? "[RSVD]"
                   : ctx.GetSettingLabel(row->Id, LABEL_NAME | LABEL_ATTRIBUTES | LABEL_SHORT));
    out.Put("</FONT></TD>");
    b -= width;
  }
  out.Put("\n</TR>");

  out.Put("\n<TR>");
  // One cell per bit, each 70 wide like a single-bit cell above, so the numbers line up only while
  // the spans of the first row add up to eight.
  for (int n = 7; n >= 0; --n) {
    out.Put(
        "\n<TD BGCOLOR=#C0C0C0 WIDTH=70><FONT COLOR=#404040 FACE=Arial,Helvetica "
        "POINT-SIZE=7 STYLE=font-size:7pt>");
    out.Printf("<CENTER>%d</CENTER>", n);
    out.Put("</FONT></TD>");
  }
  out.Put("</TR></TABLE>");

  // The field list, highest field first.
  out.Put("\n<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0>");
  for (int b = 31; b >= 0;) {
    const SettingDesc* row = FieldAt(index, b);
    // Unlike the diagram, the list leaves free bits out without a mark.
    if (!row) {
      --b;
      continue;
    }
    int low = 0, high = 0;
    BitRange(row->Mask, &low, &high);
    out.Put(
        "\n<TR><TD WIDTH=65 ALIGN=RIGHT VALIGN=TOP><FONT SIZE=-2 FACE=Verdana,Arial,Helvetica>");
    if (low == high) out.Printf("Bit %d", low);
    else out.Printf("Bits %d:%d", high, low);
    out.Put(
        "</FONT></TD><TD WIDTH=5></TD><TD VALIGN=TOP><FONT SIZE=-2 FACE=Verdana,Arial,Helvetica>");
    if (row->Flags & SF_RESERVED) {
      out.Put("[RESERVED] Must be set to 0.");
    } else {
      // The long label here, without LABEL_SHORT. It goes through Put, so a percent sign in it is
      // not taken as a format.
      out.Put(ctx.GetSettingLabel(row->Id, LABEL_NAME | LABEL_ATTRIBUTES));
      if (row->Unit) out.Printf(" (in %s)", row->Unit);
      if (row->Formula) {
        out.Put(" = ");
        // The string is a temporary, but it lives until Put has copied it into the buffer.
        out.Put(FieldFormula(row->Formula, low, high).c_str());
      }
    }
    out.Put("</FONT></TD></TR>");
    // Moves below the field just listed; stepping by one would list a wide field once for each of
    // its bits.
    b -= high - low + 1;
  }
  out.Put("</TABLE>");
}

}  // namespace

std::size_t BuildHtmlReference(ConfigContext& ctx, char* buffer, std::size_t capacity,
                               unsigned build) {
  if (!buffer) return 0;
  TextOut out(buffer, capacity);
  // The controller text is last used before the sections start asking ctx for labels.
  const char* chip = ctx.GetSettingText(setting::Controller);
  out.Put("<HTML>\n");
  out.Put("<HEAD>\n");
  out.Printf("<TITLE>ORVEL QVD%s Register Quick Reference</TITLE>", chip);
  out.Put("\n</HEAD>\n");
  out.Put("<BODY>\n");
  out.Put("<TABLE BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD WIDTH=640>\n");
  out.Put("<FONT FACE=Verdana,Arial,Helvetica SIZE=-2>\n");
  out.Put("\n");
  out.Printf("<P><FONT SIZE=+1><CENTER>ORVEL QVD%s<BR>Register Quick Reference</FONT></CENTER>",
             chip);
  out.Put("\n\n");
  out.Put(
      "<P>This is to be used as a quick reference only (USB registers are not included). "
      "Please refer to the ");
  out.Printf("QVD%s Hardware Functional Specification for details of each register.", chip);
  out.Printf("<BR><I>This reference was generated by %sCFG.EXE (Build %u).</I>", chip, build);
  out.Put("\n\n<P>");
  out.Put("<FONT FACE=Verdana,Arial,Helvetica SIZE=-1>");
  // Sections follow the order of RegisterTable, and registers without fields are left out.
  for (const RegisterDesc& reg : RegisterTable)
    if (HasFields(reg.Index)) WriteSection(out, ctx, reg);
  out.Put("</FONT>");
  out.Put("<P><HR><FONT FACE=Verdana,Arial,Helvetica SIZE=-2 POINT-SIZE=7 STYLE=font-size:7pt><I>");
  out.Put("Copyright (c) Orvel. All rights reserved.");
  out.Put("<BR><BR>");
  out.Put(
      "This quick reference may be copied and passed on unchanged. It is provided as is, "
      "for use with Orvel display controllers, without warranty of any kind; the chip's "
      "hardware manual is the authority on every register.");
  out.Put("<BR><BR>");
  out.Put("Orvel and QVD are trademarks of Orvel.");
  out.Put("</I></FONT>");
  out.Put("\n\n");
  // If the page outgrows the buffer, these closing tags are the first to be lost; ComposeExport
  // then refuses the whole text.
  out.Put("</TD></TR></TABLE>\n<FONT>\n</BODY>\n</HTML>\n\n");
  return out.Length();
}

}  // namespace qvd
