// POSIX backend: the error texts, from a constant table made from the
// library's error list (Windows reads the same texts from the string-table
// resource). The texts are ASCII, so the wide form widens each character.
#include "platform/platform.h"
#include "res/error_list.h"

namespace ornamail {
namespace platform {

namespace {

struct ErrorTextRow {
  int code;
  const char* text;
};

#define ORNAMAIL_ERROR_TEXT_ROW(code, name, text) {code, text},
constexpr ErrorTextRow kErrorTexts[] = {ORNAMAIL_ERROR_LIST(ORNAMAIL_ERROR_TEXT_ROW)};
#undef ORNAMAIL_ERROR_TEXT_ROW

const char* FindErrorText(int code) {
  for (const ErrorTextRow& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

// Copies the text of `code` into `buffer` as characters of type Char, cut
// to size - 1 and terminated; the number copied, or 0 writing nothing.
template <typename Char>
int CopyErrorText(int code, Char* buffer, int size) {
  const char* text = FindErrorText(code);
  if (text == nullptr || buffer == nullptr || size < 1) return 0;
  int n = 0;
  for (; n < size - 1 && text[n] != 0; ++n) buffer[n] = static_cast<Char>(static_cast<unsigned char>(text[n]));
  buffer[n] = 0;
  return n;
}

}  // namespace

int ErrorTextA(int code, char* buffer, int size) { return CopyErrorText(code, buffer, size); }

int ErrorTextW(int code, char16_t* buffer, int size) { return CopyErrorText(code, buffer, size); }

}  // namespace platform
}  // namespace ornamail
