// The Windows answers of the per-platform expectations.
#include "support/platform_expectations.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "codec/charsets.h"

namespace ornamail_test {

// _putenv changes the C runtime's copy and the process environment both.
void SetVariable(const char* name, const std::string& value) { _putenv((std::string(name) + "=" + value).c_str()); }

// An assignment with nothing after the equals sign is how _putenv removes a variable.
void UnsetVariable(const char* name) { _putenv((std::string(name) + "=").c_str()); }

std::vector<const char*> TempDirectoryVariables() { return {"TMP", "TEMP"}; }

char EuroSignInAnsi() { return '\x80'; }

// The buffer has one unit per byte, which is enough because ANSI code pages give no more units
// than bytes. A double-byte page may give fewer, so the result is cut to the `n` units written.
// Empty input makes the call return 0 and gives an empty string.
std::u16string AnsiReadsAs(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                    static_cast<int>(text.size()));
  return std::u16string(text.begin(), text.begin() + (n > 0 ? n : 0));
}

// Only charsets of kind kSystem depend on an installed code page. A name missing from the table,
// or a charset of another kind, answers true without asking Windows, and a code page of 0 counts
// as not convertible.
bool SystemConvertsCharset(const char* name) {
  const ornamail::Charset* charset = ornamail::FindCharset(name, std::strlen(name));
  if (charset == nullptr || charset->kind != ornamail::CharsetKind::kSystem) return true;
  return charset->code.codePage != 0 && IsValidCodePage(charset->code.codePage);
}

bool FollowsTzDaylightRules() { return false; }

bool FileNamesMayHoldAnyByte() { return false; }

std::string FileNameOnlyACallerGives() { return "given name.bin"; }

bool FileNamesMayHoldQuotes() { return false; }

FILE* OpenCommandPipe(const char* command) { return _popen(command, "r"); }

int CloseCommandPipe(FILE* pipe) { return _pclose(pipe); }

namespace {

constexpr char kContentTypeValue[] = "Content Type";

// An extension's key as it was before the test touched it.
struct SavedKey {
  std::string extension;
  bool keyExisted = false;
  bool valueExisted = false;
  // The type is kept with the raw bytes so that a value of another type than REG_SZ is written
  // back as it was.
  DWORD valueType = REG_SZ;
  std::vector<BYTE> value;
};

// Reads the state Restore needs. When the key cannot be opened both flags stay false, which tells
// Restore to delete the key.
SavedKey Save(const std::string& extension) {
  SavedKey saved;
  saved.extension = extension;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return saved;
  saved.keyExisted = true;
  DWORD size = 0;
  // The first query has no buffer and only gives the size; the second fills the buffer.
  // valueExisted is set only when both succeed.
  if (RegQueryValueExA(key, kContentTypeValue, nullptr, &saved.valueType, nullptr, &size) == ERROR_SUCCESS) {
    saved.value.resize(size);
    saved.valueExisted = RegQueryValueExA(key, kContentTypeValue, nullptr, &saved.valueType, saved.value.data(),
                                          &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return saved;
}

void Restore(const SavedKey& saved) {
  if (!saved.keyExisted) {
    // After a Forget alone there may be no key to delete; the call then fails without effect and
    // its result is not used.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, saved.extension.c_str());
    return;
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, saved.extension.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  if (saved.valueExisted) {
    RegSetValueExA(key, kContentTypeValue, 0, saved.valueType, saved.value.data(),
                   static_cast<DWORD>(saved.value.size()));
  } else {
    // The key was there without a content type, so only the value is removed and the key's other
    // contents stay.
    RegDeleteValueA(key, kContentTypeValue);
  }
  RegCloseKey(key);
}

}  // namespace

// Every extension the object touched, saved before its first change and
// restored in reverse order.
struct ScopedRegistry::Entries {
  std::vector<SavedKey> saved;

  void Touch(const std::string& extension) {
    for (const SavedKey& key : saved) {
      // Registry key names ignore case, so ".TXT" after ".txt" is the same key. Saving it again
      // would record the test's own change as the old state.
      if (_stricmp(key.extension.c_str(), extension.c_str()) == 0) return;
    }
    saved.push_back(Save(extension));
  }
};

ScopedRegistry::ScopedRegistry() : entries_(std::make_unique<Entries>()) {}

ScopedRegistry::~ScopedRegistry() {
  for (auto it = entries_->saved.rbegin(); it != entries_->saved.rend(); ++it) Restore(*it);
}

void ScopedRegistry::Register(const std::string& extension, const std::string& type) {
  // Must come before the key is created, or Save would find the new key and Restore would leave it
  // behind.
  entries_->Touch(extension);
  HKEY key;
  // Opens the key when it exists and creates it otherwise, so a repeated registration just
  // overwrites the value.
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot create HKEY_CLASSES_ROOT\\" << extension;
    return;
  }
  // The size of a REG_SZ value includes its terminating zero: "text/plain" has 10 characters and
  // is stored as 11 bytes.
  if (RegSetValueExA(key, kContentTypeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                     static_cast<DWORD>(type.size() + 1)) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot set the content type of HKEY_CLASSES_ROOT\\" << extension;
  }
  RegCloseKey(key);
}

// Removes only the content type, leaving the key and its other values. A missing key or value
// needs no work, since the registry then has no content type to answer with. The destructor writes
// back what Touch saved.
void ScopedRegistry::Forget(const std::string& extension) {
  entries_->Touch(extension);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, kContentTypeValue);
  RegCloseKey(key);
}

}  // namespace ornamail_test
