/*
 * Make deletes the object's earlier file before creating another, so one object owns at most one.
 */
#include "attach/temp_file.h"

#include "platform/platform.h"

namespace ornamail {

bool TemporaryFile::Make() {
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
