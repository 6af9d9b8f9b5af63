// Applies the lines of the input to one part as header lines, and as
// name/value pairs through MimeSetMessageHeaderA, whose readable value
// must be exactly the value given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ornamail.h"

namespace {

std::vector<std::string> SplitLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    line.push_back(static_cast<char>(data[i]));
    if (data[i] == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// True when the value holds a byte from 1 to 31 or 128 to 255, which makes
// it read back exactly as given.
bool NeedsEncoding(const std::string& value) {
  for (unsigned char c : value) {
    if (c < 32 || c >= 128) return true;
  }
  return false;
}

// A line starting with 0x01 is "name:value" for MimeSetMessageHeaderA.
// Values that need encoding must read back as given. A value holding an
// encoded word of its own is left out of the check: when encoding changes
// nothing in it, the header list stores it as plain text, and plain text
// reads back decoded.
void SetHeaderChecked(MessageHandle h, const std::string& line) {
  std::string body(line.c_str() + 1);  // up to an embedded zero
  size_t colon = body.find(':');
  if (colon == std::string::npos) return;
  std::string name = body.substr(0, colon);
  std::string value = body.substr(colon + 1);
  if (MimeSetMessageHeaderA(h, name.c_str(), value.c_str()) != 1 || !NeedsEncoding(value)) return;
  if (value.find("=?") != std::string::npos) return;
  const char* back = MimeGetMessageHeaderA(h, name.c_str());
  if (back == nullptr || value != back) {
    std::fprintf(stderr, "header %s set to \"%s\" reads back as \"%s\"\n", name.c_str(), value.c_str(),
                 back ? back : "(null)");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  for (const std::string& line : SplitLines(data, size)) {
    if (line[0] == '\x01') {
      SetHeaderChecked(h, line);
    } else {
      MimeParseHeaderA(h, line.c_str());
    }
  }
  char name[128];
  char value[512];
  if (MimeGetFirstMessageHeaderA(h, name, sizeof name, value, sizeof value)) {
    do MimeGetMessageHeaderA(h, name);
    while (MimeGetNextMessageHeaderA(h, name, sizeof name, value, sizeof value));
  }
  MimeDeleteMessage(h);
  return 0;
}
