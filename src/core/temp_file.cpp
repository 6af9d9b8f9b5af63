/*
 * Makes files through MakeTempFileName alone; TemporaryFile notes success in made_, so Remove
 * deletes just the file it created and does nothing when called again.
 */
#include "core/temp_file.h"

#include "core/text_util.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

constexpr char kTempFilePrefix[] = "msg";
constexpr char kCurrentDirectory[] = ".";

}  // namespace

int MakeTempFileName(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  char directory[kTempPathSize];
  if (!platform::TempDirectory(directory, sizeof directory)) {
    CopyBounded(directory, static_cast<int>(sizeof directory), kCurrentDirectory);
  }
  return platform::CreateUniqueFile(directory, kTempFilePrefix, buffer, size) ? 1 : 0;
}

bool TemporaryFileCanBeMade() {
  TemporaryFile probe;
  return probe.Make();
}

bool TemporaryFile::Make() {
  // An earlier file of this object goes first, since path_ is about to be overwritten and its name
  // would be lost.
  Remove();
  made_ = MakeTempFileName(path_, sizeof path_) == 1;
  return made_;
}

void TemporaryFile::Remove() {
  if (!made_) return;
  platform::FileDelete(path_);
  made_ = false;
}

}  // namespace ornamail
