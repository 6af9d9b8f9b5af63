// ORNAMAIL.DLL as applications load it: every export of the module
// definition file at its ordinal and under its undecorated name, no other
// ordinal taken, and functions called through their ordinals with the
// standard calling convention.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "ornamail.h"
#include "support/test_support.h"

namespace {

// The first ordinal after the low block. Ordinals 1 to 73 and the single 501 together make the 74
// exports the first test counts.
constexpr int kFirstFreeOrdinal = 74;
constexpr int kLastFreeOrdinal = 500;
constexpr int kDllGetVersionOrdinal = 501;

// One line of the module definition file: the undecorated name and the number after its @ sign.
struct Export {
  std::string name;
  int ordinal;
};

// The exports listed in res/ornamail.def.
std::vector<Export> ListedExports() {
  const std::string def = ornamail_test::ReadFile(std::string(ORNAMAIL_SOURCE_DIR) + "/res/ornamail.def");
  // A match starts at a line break and needs an indented name of letters only, so "\n
  // MimeCreateMessage @6" gives that name and 6. Section headings at the margin do not match, nor
  // would a name with a digit or an underscore. The match ends with the digits, which leaves the
  // next line break for the next match.
  static const std::regex kLine("\\n[ \\t]+([A-Za-z]+)[ \\t]+@([0-9]+)");
  std::vector<Export> exports;
  for (std::sregex_iterator it(def.begin(), def.end(), kLine), end; it != end; ++it) {
    exports.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
  }
  return exports;
}

class DllExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_ = LoadLibraryA("ORNAMAIL.DLL");  // beside the test program
    ASSERT_NE(nullptr, dll_) << "error " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, so the handle can still be null here.
    if (dll_ != nullptr) FreeLibrary(dll_);
  }
  // MAKEINTRESOURCEA puts the number where a name pointer is expected, and GetProcAddress takes a
  // value below 65536 as an ordinal. Null means that nothing is exported there.
  FARPROC ByOrdinal(int ordinal) const { return GetProcAddress(dll_, MAKEINTRESOURCEA(ordinal)); }
  // Nothing checks Function against the real export. Under __stdcall in 32-bit code the callee
  // removes its arguments from the stack, so a wrong parameter list would unbalance it. The result
  // is not tested for null either, so the ordinal must exist.
  template <typename Function>
  Function Call(int ordinal) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(ByOrdinal(ordinal)));
  }

  HMODULE dll_ = nullptr;
};

TEST_F(DllExportsTest, EveryExportHasItsOrdinalAndItsUndecoratedName) {
  const std::vector<Export> exports = ListedExports();
  // The exact count catches a definition file the pattern no longer reads, which would otherwise
  // leave the loop with nothing to check. It also ensures that back() below has an element.
  ASSERT_EQ(74u, exports.size());
  for (const Export& e : exports) {
    const FARPROC byOrdinal = ByOrdinal(e.ordinal);
    EXPECT_NE(nullptr, byOrdinal) << e.name;
    // Equal addresses show that name and ordinal lead to the same function. Two nulls would be
    // equal as well, hence the separate check above.
    EXPECT_EQ(byOrdinal, GetProcAddress(dll_, e.name.c_str())) << e.name;
  }
  EXPECT_EQ(kDllGetVersionOrdinal, exports.back().ordinal);
}

TEST_F(DllExportsTest, TheOrdinalsBetweenCarryNoFunction) {
  for (int ordinal = kFirstFreeOrdinal; ordinal <= kLastFreeOrdinal; ++ordinal) {
    EXPECT_EQ(nullptr, ByOrdinal(ordinal)) << ordinal;
  }
  EXPECT_EQ(nullptr, ByOrdinal(kDllGetVersionOrdinal + 1));
  // The 32-bit __stdcall decoration is a leading underscore and, after the @, the bytes of
  // arguments, here 0.
  EXPECT_EQ(nullptr, GetProcAddress(dll_, "_MimeCreateMessage@0")) << "names are undecorated";
}

TEST_F(DllExportsTest, FunctionsCalledByOrdinalWork) {
  using Initialize = int(__stdcall*)(const char*, LibraryVersionInfo*);
  using Create = MessageHandle(__stdcall*)();
  using SetHeader = int(__stdcall*)(MessageHandle, const char*, const char*);
  using GetHeader = const char*(__stdcall*)(MessageHandle, const char*);
  using Delete = int(__stdcall*)(MessageHandle);
  using Uninitialize = void(__stdcall*)();
  using GetVersion = HRESULT(__stdcall*)(DLLVERSIONINFO*);
  using ErrorStringW = int(__stdcall*)(int, MIMEWCHAR*, int);
  using SetError = int(__stdcall*)(unsigned);
  using GetError = unsigned(__stdcall*)();

  // DllMain's load gave the DLL its per-thread error slot.
  EXPECT_NE(-1, Call<SetError>(43)(MIME_ERROR_INVALID_PART));
  // The code is kept per thread, so it is read back on the thread that set it, and this works
  // before the library is initialized.
  EXPECT_EQ(static_cast<unsigned>(MIME_ERROR_INVALID_PART), Call<GetError>(20)());

  LibraryVersionInfo info;
  // The size is filled in before the call, as cbSize is for DllGetVersion below.
  info.size = sizeof info;
  ASSERT_EQ(1, Call<Initialize>(36)(nullptr, &info));
  EXPECT_STREQ("Orvalstrand Mail Message Library", info.description);
  const MessageHandle h = Call<Create>(6)();
  ASSERT_NE(-1, h);
  EXPECT_GE(h, 128);
  EXPECT_LE(h, 383 + 255) << "HandleBase plus a slot";
  ASSERT_EQ(1, Call<SetHeader>(46)(h, "Subject", "by ordinal"));
  // The header was set as "Subject" and is found as "subject". The returned text is compared
  // before the message it was asked of is deleted.
  EXPECT_STREQ("by ordinal", Call<GetHeader>(26)(h, "subject"));
  EXPECT_EQ(1, Call<Delete>(8)(h));
  Call<Uninitialize>(53)();

  // The version and error text calls come after Uninitialize, so they must work without an
  // initialized library.
  DLLVERSIONINFO version = {};
  version.cbSize = sizeof version;
  ASSERT_EQ(S_OK, Call<GetVersion>(kDllGetVersionOrdinal)(&version));
  EXPECT_EQ(3u, version.dwMajorVersion);
  EXPECT_EQ(50u, version.dwMinorVersion);
  EXPECT_EQ(3552u, version.dwBuildNumber);
  EXPECT_EQ(1u, version.dwPlatformID);

  MIMEWCHAR text[64];
  // The result counts characters without the terminator, and the last argument is the room in
  // characters, not bytes.
  EXPECT_EQ(33, Call<ErrorStringW>(19)(MIME_ERROR_INVALID_HANDLE, text, 64));
  EXPECT_EQ("Invalid handle passed to function", ornamail_test::Narrow(text));
}

}  // namespace
