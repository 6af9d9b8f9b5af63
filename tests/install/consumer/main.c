/*
 * Checks that a C program can use the installed library, exiting with 1 at the first failed step.
 */
#include <stdio.h>

#include "ornamail.h"

int main(void) {
  DLLVERSIONINFO info = {sizeof(info), 0, 0, 0, 0};
  if (DllGetVersion(&info) != 0 || info.dwBuildNumber != 3552) return 1;
  if (!MimeInitializeA(NULL, NULL)) return 1;
  MessageHandle h = MimeCreateMessage();
  /* A new message already holds one part. */
  if (h == -1 || MimeGetMessagePartCount(h) != 1) return 1;
  MimeUninitialize();
  puts("installed package works");
  return 0;
}
