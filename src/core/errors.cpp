// The error table, the calling thread's last error, and the exported error
// functions.
#include "core/errors.h"

#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

#define ORNAMAIL_ERROR_ENTRY(code, name, text) {code, #name, text},
const ErrorEntry kErrorTable[] = {ORNAMAIL_ERROR_LIST(ORNAMAIL_ERROR_ENTRY)};
#undef ORNAMAIL_ERROR_ENTRY
const int kErrorTableSize = static_cast<int>(sizeof(kErrorTable) / sizeof(kErrorTable[0]));

// The public header's macros must carry the table's codes.
#define ORNAMAIL_ERROR_CHECK(code, name, text) static_assert(name == code, #name " matches the table");
ORNAMAIL_ERROR_LIST(ORNAMAIL_ERROR_CHECK)
#undef ORNAMAIL_ERROR_CHECK

const char* ErrorText(int code) {
  for (int i = 0; i < kErrorTableSize; ++i) {
    if (kErrorTable[i].code == code) return kErrorTable[i].text;
  }
  return nullptr;
}

int SetLastErrorCode(uint32_t code) {
  if (!platform::ErrorSlotPresent()) return -1;
  return platform::ErrorSlotSet(code) ? 1 : 0;
}

uint32_t LastErrorCode() { return platform::ErrorSlotGet(); }

namespace {

// Codes below this have no text for callers, whatever the platform holds.
constexpr int kFirstTextCode = 26300;

}  // namespace

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeSetLastError(unsigned code) { return SetLastErrorCode(code); }

MIME_EXTERN unsigned MIMEAPI MimeGetLastError(void) { return LastErrorCode(); }

MIME_EXTERN int MIMEAPI MimeGetErrorStringA(int code, char* buffer, int size) {
  if (code < kFirstTextCode) return 0;
  return platform::ErrorTextA(code, buffer, size);
}

MIME_EXTERN int MIMEAPI MimeGetErrorStringW(int code, MIMEWCHAR* buffer, int size) {
  if (code < kFirstTextCode) return 0;
  return platform::ErrorTextW(code, reinterpret_cast<char16_t*>(buffer), size);
}

}  // extern "C"
