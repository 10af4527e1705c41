/*
 * Checks the number and text formatting behind the SVG drawings against exact strings, and the
 * canvas by drawing on it and searching its Body for forbidden or expected fragments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "drawing/svg_canvas.h"

namespace qvd::drawing {
namespace {

TEST(SvgCanvas, TextIsEscaped) {
  EXPECT_EQ("&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;", XmlEscape("<a & 'b' \"c\">"));
  SvgCanvas canvas("t");
  canvas.Text(1, 2, "x</text><script>");
  EXPECT_EQ(std::string::npos, canvas.Body.find("<script>")) << canvas.Body;
}

TEST(SvgCanvas, Numbers) {
  struct Case {
    std::uint64_t Value, Unit;
    const char* Text;
  } const cases[] = {
      {53333, 1000, "53.333"},
      {14197333, 1000000, "14.197"},
      {999, 1000, "0.999"},
      {5, 0, "0.000"},  // no unit: no division
      {UINT64_MAX, 1000, "18446744073709551.615"},
      {UINT64_MAX, 1000000, "18446744073709.551"},
  };
  // The thousandths are cut, not rounded: 14197333 by 1000000 is 14.197, and the last row ends in
  // .551 although the next digit is 6.
  for (const Case& c : cases) EXPECT_EQ(c.Text, Decimal3(c.Value, c.Unit)) << c.Value;
  EXPECT_EQ("25.175 MHz", MegaHertz(25175000));
  EXPECT_EQ("0.000 MHz", MegaHertz(0));
  EXPECT_EQ("4294.967 MHz", MegaHertz(UINT32_MAX));
  EXPECT_EQ("0x0000", Hex(0, 4));
  // The second argument is a least digit count, so five digits survive a request for four.
  EXPECT_EQ("0x12C7F", Hex(0x12C7F, 4));
  EXPECT_EQ("0x000D0000", Hex(0xD0000, 8));
}

// Whatever a caller asks for, the shapes stay inside the part: no
// coordinate beyond its width, none negative, no NaN or infinity.
TEST(SvgCanvas, ShapesAreClamped) {
  SvgCanvas canvas("t");
  canvas.Rect(-1e300, -5, 1e308, 1e308, "#fff", "#000");
  canvas.Line(std::nan(""), 1e30, -1e30, 5, "#000");
  canvas.Text(1e12, -1e12, "far");
  canvas.Dimension(1e9, -1e9, 10, "label");
  // The first pattern is an attribute value that starts with a minus sign; e+ would be exponent
  // notation.
  for (const char* bad : {"=\"-", "nan", "inf", "e+"})
    EXPECT_EQ(std::string::npos, canvas.Body.find(bad)) << bad << "\n" << canvas.Body;
  EXPECT_NE(std::string::npos, canvas.Body.find("width=\"900\"")) << canvas.Body;
}

}  // namespace
}  // namespace qvd::drawing
