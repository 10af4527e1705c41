/*
 * Builds SVG text by appending one element at a time to the canvas's Body, and wraps finished
 * bodies in a document. Positions pass through Clamp and then Number, which bounds them and keeps
 * them short, while drawn text passes through XmlEscape. A part is drawn first and its Body moved
 * or copied into an SvgPart; SvgDocument or SvgStack then puts the opening tag, title, description
 * and white background in front of it. Since Body only grows, the order of calls is the painting
 * order: later elements cover earlier ones.
 */
#include "drawing/svg_canvas.h"

#include <algorithm>
#include <cstdio>

namespace qvd::drawing {

namespace {

// The bottom the canvas clamps to: far below any part drawn.
constexpr double MaxHeight = 4000;

// The test is negated because NaN fails every comparison: asking value < low instead would let NaN
// through to the output.
double Clamp(double value, double low, double high) {
  if (!(value >= low)) return low;  // NaN too
  return value > high ? high : value;
}

// Rounds to one decimal and drops a trailing ".0": 12.04 gives "12" and 12.25 or so keeps its one
// digit. Nothing is clamped here, so callers bound coordinates first.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string result = text;
  if (result.size() > 2 && result.compare(result.size() - 2, 2, ".0") == 0)
    result.resize(result.size() - 2);
  return result;
}

std::string X(double x) { return Number(Clamp(x, 0, SvgCanvas::Width)); }
std::string Y(double y) { return Number(Clamp(y, 0, MaxHeight)); }

// The count of characters of UTF-8 text (continuation bytes do not count).
std::size_t Characters(std::string_view text) {
  // Widths are estimated from this count, so "µs" must count as 2 although it takes 3 bytes.
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// Closes an element of a shape, dashed when dash is given ("5 4").
void EndShape(std::string& body, const char* dash) {
  // The caller leaves the tag open after its last attribute; a null dash adds no attribute and the
  // stroke is solid.
  if (dash) {
    body += " stroke-dasharray=\"";
    body += dash;
    body += '"';
  }
  body += "/>\n";
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above, so none
  // is taken for a markup character.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Decimal3(std::uint64_t value, std::uint64_t unit) {
  if (unit == 0) return "0.000";
  const std::uint64_t whole = value / unit;
  // The remainder is below unit, so the product fits 64 bits for the units used here, at most
  // 1000000. With 53333 / 1000 the remainder 333 gives 333000 / 1000 = 333.
  const std::uint64_t thousandths = (value % unit) * 1000 / unit;
  char text[48];
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(whole),
                static_cast<unsigned long long>(thousandths));
  return text;
}

std::string MegaHertz(std::uint32_t hertz) { return Decimal3(hertz, 1000000) + " MHz"; }

std::string Hex(std::uint64_t value, int digits) {
  char text[32];
  // The width counts the digits alone, not the 0x, and is a minimum: 0x1F with 4 digits gives
  // "0x001F", and a longer value is not cut.
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

void SvgCanvas::Text(double x, double y, std::string_view text, const char* anchor, double size,
                     const char* fill, const char* weight) {
  // Only the text itself is escaped. anchor, fill and weight go into the attributes as they stand,
  // so they must already be valid there.
  Body += "<text x=\"" + X(x) + "\" y=\"" + Y(y) + "\" font-size=\"" + Number(size) +
          "\" text-anchor=\"" + anchor + "\" fill=\"" + fill + "\"";
  if (std::string_view(weight) != "normal") {
    Body += " font-weight=\"";
    Body += weight;
    Body += "\"";
  }
  Body += '>';
  Body += XmlEscape(text);
  Body += "</text>\n";
}

double TextWidth(std::string_view text, double size) {
  // Takes 0.56 of the font size as the mean character width: 10 characters at size 13 give 72.8.
  return static_cast<double>(Characters(text)) * size * 0.56;
}

void SvgCanvas::CentredText(double left, double right, double y, std::string_view text, double size,
                            const char* fill) {
  const double half = TextWidth(text, size) / 2;
  double centre = (left + right) / 2;
  // Keeps 6 units free at each edge. A text 72.8 wide centred at 10 moves to 6 + 36.4 = 42.4. The
  // right edge is applied last, so it wins when a text is too wide for both.
  centre = std::max(centre, 6 + half);
  centre = std::min(centre, Width - 6 - half);
  Text(centre, y, text, "middle", size, fill);
}

void SvgCanvas::Line(double x1, double y1, double x2, double y2, const char* stroke, double width,
                     const char* dash) {
  Body += "<line x1=\"" + X(x1) + "\" y1=\"" + Y(y1) + "\" x2=\"" + X(x2) + "\" y2=\"" + Y(y2) +
          "\" stroke=\"" + stroke + "\" stroke-width=\"" + Number(width) + "\"";
  EndShape(Body, dash);
}

void SvgCanvas::Rect(double x, double y, double w, double h, const std::string& fill,
                     const char* stroke, double strokeWidth, const char* dash) {
  // The edges are clamped, not the width: x = -10 with w = 50 gives 0 to 40, a width of 40. Using
  // left and top as the lower bounds of right and bottom keeps width and height from going
  // negative.
  const double left = Clamp(x, 0, Width);
  const double right = Clamp(x + w, left, Width);
  const double top = Clamp(y, 0, MaxHeight);
  const double bottom = Clamp(y + h, top, MaxHeight);
  Body += "<rect x=\"" + Number(left) + "\" y=\"" + Number(top) + "\" width=\"" +
          Number(right - left) + "\" height=\"" + Number(bottom - top) + "\" fill=\"" + fill +
          "\" stroke=\"" + stroke + "\" stroke-width=\"" + Number(strokeWidth) + "\"";
  EndShape(Body, dash);
}

std::string SvgCanvas::Hatch(const char* name, const char* background, const char* lines) {
  // The name must differ for each pattern of one canvas, or two patterns would share an id.
  const std::string id = Prefix + "-" + name;
  Body += "<defs><pattern id=\"" + id +
          "\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" "
          "patternTransform=\"rotate(45)\"><rect width=\"8\" height=\"8\" fill=\"" +
          background + "\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"8\" stroke=\"" + lines +
          "\" stroke-width=\"3\"/></pattern></defs>\n";
  return "url(#" + id + ")";
}

void SvgCanvas::Dimension(double left, double right, double y, std::string_view label) {
  Line(left, y, right, y, "#333333");
  Line(left, y - 5, left, y + 5, "#333333");
  Line(right, y - 5, right, y + 5, "#333333");
  CentredText(left, right, y + 16, label);
}

namespace {

std::string Opening(double height, const std::string& prefix, const std::string& title,
                    const std::string& desc) {
  // At least 1, because a viewBox of height 0 turns off rendering of the whole picture.
  const std::string h = Number(std::max(height, 1.0));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " +
         Number(SvgCanvas::Width) + " " + h + "\" width=\"" + Number(SvgCanvas::Width) +
         "\" height=\"" + h + "\" role=\"img\" aria-labelledby=\"" + prefix + "-title " + prefix +
         "-desc\" font-family=\"sans-serif\">\n<title id=\"" + prefix + "-title\">" +
         XmlEscape(title) + "</title>\n<desc id=\"" + prefix + "-desc\">" + XmlEscape(desc) +
         "</desc>\n<rect x=\"0\" y=\"0\" width=\"" + Number(SvgCanvas::Width) + "\" height=\"" + h +
         "\" fill=\"#ffffff\"/>\n";
}

}  // namespace

std::string SvgDocument(const SvgPart& part, const std::string& prefix) {
  return Opening(part.Height, prefix, part.Title, part.Desc) + part.Body + "</svg>\n";
}

std::string SvgStack(const SvgPart* parts, std::size_t count, const std::string& title,
                     const std::string& desc) {
  double height = 0;
  // The total is needed before any part is written, since the opening tag carries the height.
  for (std::size_t i = 0; i < count; ++i) height += parts[i].Height;
  std::string out = Opening(height, "picture", title, desc);
  double top = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Each part keeps its own coordinates and is moved down as a group: heights 396, 396 and 320
    // put the groups at 0, 396 and 792. The parts' titles get no ids here; only the document's do.
    out += "<g transform=\"translate(0 " + Number(top) + ")\">\n<title>" +
           XmlEscape(parts[i].Title) + "</title>\n<desc>" + XmlEscape(parts[i].Desc) + "</desc>\n" +
           parts[i].Body + "</g>\n";
    top += parts[i].Height;
    // The separator lies outside the group, in document coordinates, and is left out after the
    // last part.
    if (i + 1 < count)
      out += "<line x1=\"0\" y1=\"" + Number(top) + "\" x2=\"" + Number(SvgCanvas::Width) +
             "\" y2=\"" + Number(top) + "\" stroke=\"#999999\" stroke-width=\"1\"/>\n";
  }
  return out + "</svg>\n";
}

}  // namespace qvd::drawing
