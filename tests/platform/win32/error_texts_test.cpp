// Error texts read from the string table: through the backend in this
// program (which carries the same resources) and through ORNAMAIL.DLL.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ornamail.h"
#include "platform/platform.h"
#include "res/error_list.h"
#include "support/test_support.h"

namespace {

// One row of the shared error list, kept as a code and the exact text the string table must give
// for it.
struct ListedText {
  int code;
  const char* text;
};

// ORNAMAIL_ERROR_LIST applies the macro it is given to its entries, and each use becomes one
// initializer with its trailing comma. A code added to the list is therefore tested without a
// change here; the name argument is not used.
#define ORNAMAIL_LISTED_TEXT(code, name, text) {code, text},
constexpr ListedText kListedTexts[] = {ORNAMAIL_ERROR_LIST(ORNAMAIL_LISTED_TEXT)};
#undef ORNAMAIL_LISTED_TEXT

TEST(StringTable, AnswersEveryListedCodeInBothForms) {
  for (const ListedText& listed : kListedTexts) {
    char ansi[128];
    char16_t wide[128];
    // Both forms answer the length without the terminating zero, in characters, so the narrow and
    // the wide result must be the same number.
    EXPECT_EQ(static_cast<int>(std::string(listed.text).size()), ornamail::platform::ErrorTextA(listed.code, ansi, 128));
    EXPECT_STREQ(listed.text, ansi);
    EXPECT_EQ(static_cast<int>(std::string(listed.text).size()), ornamail::platform::ErrorTextW(listed.code, wide, 128));
    EXPECT_EQ(listed.text, ornamail_test::Narrow(reinterpret_cast<const MIMEWCHAR*>(wide)));
  }
}

TEST(StringTable, CutsToTheBufferAndAnswersNothingForOtherCodes) {
  char ansi[10];
  char16_t wide[10];
  // Ten places hold nine characters and the zero, so the text is cut after "Invalid h" and the
  // answer is the cut length, 9.
  EXPECT_EQ(9, ornamail::platform::ErrorTextA(MIME_ERROR_INVALID_HANDLE, ansi, 10));
  EXPECT_STREQ("Invalid h", ansi);
  EXPECT_EQ(9, ornamail::platform::ErrorTextW(MIME_ERROR_INVALID_HANDLE, wide, 10));
  EXPECT_EQ(0, wide[9]);
  // Room for the terminator alone gives an empty text and 0. The buffer is still written, unlike
  // for an unknown code, which also answers 0.
  EXPECT_EQ(0, ornamail::platform::ErrorTextA(MIME_ERROR_INVALID_HANDLE, ansi, 1));
  EXPECT_EQ(0, ansi[0]);
  // Another resource string, or one whose low 16 bits name a listed code,
  // is no error text; nothing is written.
  for (int code : {1, 26301, 26321, 26304 + 65536}) {
    // The marks show that a refused code leaves both buffers alone. String ids have 16 bits, so
    // 26304 + 65536 would be looked up as 26304 unless the whole code is checked first.
    ansi[0] = 'x';
    wide[0] = u'x';
    EXPECT_EQ(0, ornamail::platform::ErrorTextA(code, ansi, 10)) << code;
    EXPECT_EQ(0, ornamail::platform::ErrorTextW(code, wide, 10)) << code;
    EXPECT_EQ('x', ansi[0]) << code;
    EXPECT_EQ(u'x', wide[0]) << code;
  }
}

TEST(StringTable, TheDllReadsItsOwn) {
  // LoadStringA searches the module it is given, so this handle selects the table of the DLL and
  // not the copy in the test program.
  HMODULE dll = LoadLibraryA("ORNAMAIL.DLL");
  ASSERT_NE(nullptr, dll);
  for (const ListedText& listed : kListedTexts) {
    char text[128];
    ASSERT_GT(LoadStringA(dll, static_cast<UINT>(listed.code), text, sizeof text), 0) << listed.code;
    EXPECT_STREQ(listed.text, text);
  }
  using ErrorStringA = int(__stdcall*)(int, char*, int);
  // The function is fetched from the loaded DLL, because a direct call could reach code linked
  // into this program. The pointer is valid only until FreeLibrary.
  const auto errorString = reinterpret_cast<ErrorStringA>(reinterpret_cast<void*>(GetProcAddress(dll, "MimeGetErrorStringA")));
  ASSERT_NE(nullptr, errorString);
  char text[128];
  EXPECT_EQ(24, errorString(MIME_ERROR_OUT_OF_MEMORY, text, sizeof text));
  EXPECT_STREQ("Memory allocation failed", text);
  FreeLibrary(dll);
}

}  // namespace
