// The Win32 backend's registry: the "Content Type" value under the
// extension's key in HKEY_CLASSES_ROOT, whatever its registry type.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/platform_expectations.h"

namespace {

using ornamail::platform::RegistryContentType;

// Writes a value of any type under HKEY_CLASSES_ROOT\.ortest and removes
// the key afterwards.
class RawValueTest : public ::testing::Test {
 protected:
  static constexpr const char* kExtension = ".ortest";
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, kExtension, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             &key_, nullptr));
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kExtension);
  }
  void Set(DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, "Content Type", 0, type, static_cast<const BYTE*>(data), size));
  }
  std::string Lookup(size_t size = 64) {
    char buffer[256] = "untouched";
    const int length = RegistryContentType(kExtension, buffer, size);
    return length < 0 ? "(none)" : std::string(buffer, static_cast<size_t>(length));
  }

  HKEY key_ = nullptr;
};

TEST_F(RawValueTest, TheValueTypeIsNotExamined) {
  Set(REG_BINARY, "image/x-binary", 15);
  EXPECT_EQ("image/x-binary", Lookup());
  Set(REG_SZ, "text/x-unterminated", 19);  // stored without its zero
  EXPECT_EQ("text/x-unterminated", Lookup());
  EXPECT_EQ("(none)", Lookup(19)) << "no room left for the terminator";
  Set(REG_EXPAND_SZ, "text/x-expand\0tail", 19);
  EXPECT_EQ("text/x-expand", Lookup()) << "the type ends at the first zero byte";
}

TEST_F(RawValueTest, AKeyWithoutTheValueAnswersNothing) { EXPECT_EQ("(none)", Lookup()); }

TEST(Registry, AnExtensionNamesOneKeyDirectlyBelowTheRoot) {
  ornamail_test::ScopedRegistry registry;
  registry.Register(".ortest", "text/x-top");
  char buffer[64];
  // A subkey path would reach another key than the extension's own.
  EXPECT_EQ(-1, RegistryContentType(".ortest\\sub", buffer, sizeof buffer));
  EXPECT_EQ(-1, RegistryContentType("\\.ortest", buffer, sizeof buffer));
  EXPECT_EQ(10, RegistryContentType(".ORTEST", buffer, sizeof buffer)) << "keys ignore case";
}

TEST(Registry, WinesOwnRegistrationsAnswer) {
  char buffer[64];
  ASSERT_EQ(10, RegistryContentType(".txt", buffer, sizeof buffer));
  EXPECT_STREQ("text/plain", buffer);
}

}  // namespace
