/* Composes a small message and prints its parts and header fields. */
#include <stdio.h>

#include "ornamail.h"

/* Builds a two-part message in memory, then lists the header fields of each part. The header calls
   act on the current part, so main fills in one part before creating the next, and print_part
   selects its part before walking the fields. The walk leaves that part current. */
static void print_part(MessageHandle h, int index) {
  char name[128];
  char value[512];
  int more;
  MimeSetMessagePart(h, index);
  printf("part %d\n", index);
  for (more = MimeGetFirstMessageHeaderA(h, name, sizeof(name), value, sizeof(value)); more == 1;
       more = MimeGetNextMessageHeaderA(h, name, sizeof(name), value, sizeof(value))) {
    printf("  %s: %s\n", name, value);
  }
}

int main(void) {
  MessageHandle h;
  int part, count;
  char error[128];

  if (!MimeInitializeA(NULL, NULL)) return 1;
  h = MimeCreateMessage();
  if (h == -1) {
    MimeGetErrorStringA((int)MimeGetLastError(), error, sizeof(error));
    fprintf(stderr, "cannot create a message: %s\n", error);
    return 1;
  }
  MimeSetMessageHeaderA(h, "From", "Alice Example <alice@example.com>");
  MimeSetMessageHeaderA(h, "To", "Bob Example <bob@example.com>");
  MimeSetMessageHeaderA(h, "Subject", "Menu for Friday");
  MimeSetMessageHeaderA(h, "X-Mailer", "compose example");

  /* A second part turns the message into a multipart/mixed container. */
  part = MimeCreateMessagePart(h);
  /* The new part is now current, so these fields go to part 1 and not beside the Subject in part
     0. */
  MimeSetMessageHeaderA(h, "Content-Type", "text/plain; charset=iso-8859-1");
  MimeSetMessageHeaderA(h, "Content-Description", "the menu");

  count = MimeGetMessagePartCount(h);
  printf("%d parts, last created: %d\n", count, part);
  /* The loop reuses part, so the created index has to be printed first. */
  for (part = 0; part < count; ++part) print_part(h, part);

  MimeDeleteMessage(h);
  MimeUninitialize();
  return 0;
}
