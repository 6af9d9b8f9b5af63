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
// UTF-8 writes the superscripts as this byte and the one above.
constexpr unsigned char kUtf8SuperscriptLead = 0xC2;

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

bool IsSuperscriptDigit(unsigned char byte) {
  return byte == kSuperscriptOne || byte == kSuperscriptTwo || byte == kSuperscriptThree;
}

// The length of a device number at `number` (`length` bytes left): a
// digit 1 to 9 or a superscript 1 to 3, in the ANSI code page (one byte)
// or in UTF-8 (two); 0 when there is none.
size_t DeviceNumberLength(const unsigned char* number, size_t length) {
  if (length == 1 && ((number[0] >= '1' && number[0] <= '9') || IsSuperscriptDigit(number[0]))) return 1;
  if (length == 2 && number[0] == kUtf8SuperscriptLead && IsSuperscriptDigit(number[1])) return 2;
  return 0;
}

// The number of bytes of its last character when the `length` bytes at
// `stem` are a Windows device name, else 0.
size_t WindowsDeviceNameEnd(const char* stem, size_t length) {
  for (const char* device : kWindowsDeviceNames) {
    if (length == 3 && EqualsIgnoreCaseN(stem, device, 3)) return 1;
  }
  for (const char* prefix : kWindowsNumberedDevicePrefixes) {
    if (length > 3 && EqualsIgnoreCaseN(stem, prefix, 3)) {
      return DeviceNumberLength(reinterpret_cast<const unsigned char*>(stem) + 3, length - 3);
    }
  }
  return 0;
}

// Windows ignores trailing dots and blanks, so a name ending in them would
// be created under another name: each of them becomes '_'.
void ReplaceTrailingDotsAndBlanks(char* name) {
  for (size_t end = std::strlen(name); end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '); --end) {
    name[end - 1] = kSafeReplacement;
  }
}

// A device name before the first full stop (blanks after it do not count)
// opens the device: the bytes of its last character become '_'.
void DisarmWindowsDeviceName(char* name) {
  size_t stem = std::strcspn(name, ".");
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  for (size_t last = WindowsDeviceNameEnd(name, stem); last > 0; --last) name[stem - last] = kSafeReplacement;
}

}  // namespace

const char* AttachmentNameOfPath(const char* path) {
  if (std::strchr(path, '\\') != nullptr) return AfterLastOf(path, "\\");
  return AfterLastOf(path, "/");
}

const char* UuencodeNameOfPath(const char* path) { return AfterLastOf(path, "\\"); }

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
