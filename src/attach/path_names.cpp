#include "attach/path_names.h"

#include <cstring>

namespace ornamail {

namespace {

// The text after the last byte of `path` that is one of `separators`, or
// the whole path.
const char* AfterLastOf(const char* path, const char* separators) {
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (std::strchr(separators, *p) != nullptr) name = p + 1;
  }
  return name;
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

const char* FinalPathComponent(const char* path) { return AfterLastOf(path, "\\/:"); }

bool IsRefusedFileName(const char* name) {
  return name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace ornamail
