/* The public header compiles as plain C with strict warnings, and the
 * library links and answers from a C program. */
#include "ornamail.h"

#include <stdio.h>

int main(void) {
  LibraryVersionInfo info;
  MessageHandle h;
  info.size = sizeof(info);
  if (MimeInitializeA(NULL, &info) != 1 || info.majorVersion != 3) {
    puts("initialisation failed");
    return 1;
  }
  h = MimeCreateMessage();
  if (h == -1 || MimeSetMessageHeaderA(h, "Subject", "From C") != 1) {
    puts("message failed");
    return 1;
  }
  MimeDeleteMessage(h);
  MimeUninitialize();
  puts("header and library usable from C");
  return 0;
}
