// POSIX backend: the shared library's load and unload notifications run the
// library's set-up and teardown.
#include "core/library.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() { ornamail::LibraryLoad(); }
__attribute__((destructor)) void OnLibraryUnload() { ornamail::LibraryUnload(); }

}  // namespace
