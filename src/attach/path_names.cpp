#include "attach/path_names.h"

#include <cstring>

#include "core/text_util.h"

namespace ornamail {

namespace {

constexpr char kSafeReplacement = '_';
// Characters Windows file names may not hold (the separators among them
// never reach a final component).
constexpr char kWindowsReservedCharacters[] = "<>:\"/\\|?*";
// Device names Windows opens as devices whatever directory or extension
// they are given: the names alone, and the numbered ones by their prefix
// (with a digit 1 to 9 or a superscript 1, 2 or 3 after it).
constexpr const char* kWindowsDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
constexpr const char* kWindowsNumberedDevicePrefixes[] = {"COM", "LPT"};
constexpr unsigned char kSuperscriptOne = 0xB9;
constexpr unsigned char kSuperscriptTwo = 0xB2;
constexpr unsigned char kSuperscriptThree = 0xB3;

// The text after the last byte of `path` that is one of `separators`, or
// the whole path.
const char* AfterLastOf(const char* path, const char* separators) {
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (std::strchr(separators, *p) != nullptr) name = p + 1;
  }
  return name;
}

bool NamesNoFileOfItsOwn(const char* name) {
  return name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool IsControlByte(unsigned char byte) { return byte < 32 || byte == 127; }

bool IsWindowsReserved(unsigned char byte) {
  return byte != 0 && std::strchr(kWindowsReservedCharacters, byte) != nullptr;
}

bool IsDeviceNumber(unsigned char byte) {
  return (byte >= '1' && byte <= '9') || byte == kSuperscriptOne || byte == kSuperscriptTwo ||
         byte == kSuperscriptThree;
}

// True when the `length` bytes at `stem` are a Windows device name.
bool IsWindowsDeviceName(const char* stem, size_t length) {
  for (const char* device : kWindowsDeviceNames) {
    if (length == 3 && EqualsIgnoreCaseN(stem, device, 3)) return true;
  }
  for (const char* prefix : kWindowsNumberedDevicePrefixes) {
    if (length == 4 && EqualsIgnoreCaseN(stem, prefix, 3) && IsDeviceNumber(static_cast<unsigned char>(stem[3]))) {
      return true;
    }
  }
  return false;
}

// Windows ignores trailing dots and blanks, so a name ending in them would
// be created under another name: each of them becomes '_'.
void ReplaceTrailingDotsAndBlanks(char* name) {
  for (size_t end = std::strlen(name); end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '); --end) {
    name[end - 1] = kSafeReplacement;
  }
}

// A device name before the first full stop (blanks after it do not count)
// opens the device: its last character becomes '_'.
void DisarmWindowsDeviceName(char* name) {
  size_t stem = std::strcspn(name, ".");
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  if (IsWindowsDeviceName(name, stem)) name[stem - 1] = kSafeReplacement;
}

}  // namespace

const char* AttachmentNameOfPath(const char* path) {
  if (std::strchr(path, '\\') != nullptr) return AfterLastOf(path, "\\");
  return AfterLastOf(path, "/");
}

const char* BaseNameOfPath(const char* path) {
  const char* name = AttachmentNameOfPath(path);
  if (name == path && std::strlen(path) > 2 && path[1] == ':') return path + 2;
  return name;
}

char* ReduceToSafeFileName(char* name, platform::FileNameRules rules) {
  char* component = name + (AfterLastOf(name, "\\/:") - name);
  if (NamesNoFileOfItsOwn(component)) return nullptr;
  const bool windows = rules == platform::FileNameRules::kWindows;
  for (char* p = component; *p != 0; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (IsControlByte(byte) || (windows && IsWindowsReserved(byte))) *p = kSafeReplacement;
  }
  if (windows) {
    ReplaceTrailingDotsAndBlanks(component);
    DisarmWindowsDeviceName(component);
  }
  return component;
}

char* ReduceToSafeFileName(char* name) { return ReduceToSafeFileName(name, platform::SystemFileNameRules()); }

}  // namespace ornamail
