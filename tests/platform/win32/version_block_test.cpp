// The version block of ORNAMAIL.DLL as the system's version functions read
// it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The DLL's version block, or empty when it has none.
std::vector<char> VersionBlock(const char* path) {
  // GetFileVersionInfoSizeA wants a place for a handle that carries no information. A size of 0
  // means that there is no version data to read, and the block stays empty.
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data())) block.clear();
  return block;
}

// VerQueryValueA gives a pointer into the block, so the text is copied into the returned string.
// The query names one string table by language 0409 and code page 04b0; strings stored under
// another pair answer "(none)".
std::string StringValue(std::vector<char>& block, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(block.data(), query.c_str(), &value, &length) || length == 0) return "(none)";
  return static_cast<const char*>(value);
}

TEST(VersionBlock, CarriesTheVersionAndTheNames) {
  char path[MAX_PATH];
  HMODULE dll = LoadLibraryA("ORNAMAIL.DLL");
  ASSERT_NE(nullptr, dll);
  // The path comes from the loaded module, so the block read is that of the DLL the loader picked.
  // It is copied out before the module is released.
  ASSERT_NE(0u, GetModuleFileNameA(dll, path, sizeof path));
  FreeLibrary(dll);
  std::vector<char> block = VersionBlock(path);
  ASSERT_FALSE(block.empty()) << path;

  // `fixed` will point into `block`, which must stay unchanged while it is read.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first: 3 in the high word and 50 in the low one is 3 * 65536 + 50
  // = 196658. The second pair holds 3552 above 0, which completes 3.50.3552.
  EXPECT_EQ(MAKELONG(50, 3), fixed->dwFileVersionMS);
  EXPECT_EQ(MAKELONG(0, 3552), fixed->dwFileVersionLS);
  EXPECT_EQ(MAKELONG(50, 3), fixed->dwProductVersionMS);
  EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);

  EXPECT_EQ("Mail Message Application Library (32-bit)", StringValue(block, "FileDescription"));
  EXPECT_EQ("3.50.3552", StringValue(block, "FileVersion"));
  EXPECT_EQ("ORNAMAIL", StringValue(block, "InternalName"));
  EXPECT_EQ("ORNAMAIL.DLL", StringValue(block, "OriginalFilename"));
}

}  // namespace
