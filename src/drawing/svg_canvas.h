// The pieces the timing pictures are drawn with: escaped text, numbers in
// the forms the pictures print them, and a canvas that collects SVG
// elements with presentation attributes only (no style sheet and no style
// attribute, so a page that embeds the picture under a strict content
// policy shows it as drawn).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvd::drawing {

// text with &, <, >, " and ' written as XML entities.
std::string XmlEscape(std::string_view text);

// value / unit with three decimals, truncated: 53333 / 1000 gives "53.333".
// A unit of 0 gives "0.000".
std::string Decimal3(std::uint64_t value, std::uint64_t unit);

// A frequency in Hz as MHz with three decimals: "6.000 MHz".
std::string MegaHertz(std::uint32_t hertz);

// An offset or address in hexadecimal with 0x, at least digits digits.
std::string Hex(std::uint64_t value, int digits);

// How wide text of size is drawn, roughly, in a generic sans-serif face.
double TextWidth(std::string_view text, double size = 13);

// A drawing's own part of the picture: its height in user units, the
// texts of its title and description, and its elements.
struct SvgPart {
  double Height = 0;
  std::string Title;
  std::string Desc;
  std::string Body;
};

// Collects elements into Body; coordinates are clamped into the part's
// box (0 to Width, 0 to a large height) so that no value makes an absurd
// coordinate. Ids carry Prefix, so that parts stacked in one document keep
// their own.
class SvgCanvas {
 public:
  static constexpr double Width = 900;

  explicit SvgCanvas(std::string prefix) : Prefix(std::move(prefix)) {}

  // anchor "start", "middle" or "end"; weight "normal" or "bold".
  void Text(double x, double y, std::string_view text, const char* anchor = "start",
            double size = 13, const char* fill = "#000000", const char* weight = "normal");
  // text centred on [left, right], moved as little as needed to stay inside
  // the part (its width estimated from its length).
  void CentredText(double left, double right, double y, std::string_view text, double size = 13,
                   const char* fill = "#000000");
  void Line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
            const char* dash = nullptr);
  // fill is a colour or what Hatch returned.
  void Rect(double x, double y, double w, double h, const std::string& fill, const char* stroke,
            double strokeWidth = 1, const char* dash = nullptr);
  // A pattern of diagonal lines; returns its fill reference, url(#id).
  std::string Hatch(const char* name, const char* background, const char* lines);
  // A dimension line from left to right at y with end ticks and its label
  // centred under it.
  void Dimension(double left, double right, double y, std::string_view label);

  std::string Body;

 private:
  std::string Prefix;
};

// A standalone SVG document of one part, or of several stacked from top to
// bottom under one title and description.
std::string SvgDocument(const SvgPart& part, const std::string& prefix);
std::string SvgStack(const SvgPart* parts, std::size_t count, const std::string& title,
                     const std::string& desc);

}  // namespace qvd::drawing
