/*
 * Makes text fit for a terminal and writes finished lines. PrintLine does no filtering, so text
 * from a message has to go through Printable first.
 */
#include "output.h"

#include <cstdio>

namespace ornamail_tool {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F take two bytes in UTF-8: C2 9B becomes one mark, and its second byte is
    // skipped.
    const bool c1Control = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += kReplacement;
    } else if (c1Control) {
      out += kReplacement;
      ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace ornamail_tool
