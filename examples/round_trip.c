/* A message's whole round trip through the library: compose it with a body
 * and an attachment, export it to a file, import the file into a new
 * message and extract the attachment again.
 *
 *   round_trip ATTACHMENT MESSAGE EXTRACTED
 *
 * attaches the file ATTACHMENT (base64-encoded), writes the message to the
 * file MESSAGE, reads it back and writes the attachment's content to the
 * file EXTRACTED, which then holds the same bytes as ATTACHMENT. Every call
 * is checked; a failing one is reported with the library's error text, and
 * the program exits with status 1. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ornamail.h"

static const char kBody[] =
    "Dear Bob,\r\n"
    "\r\n"
    "the file you asked for is attached.\r\n"
    "\r\n"
    "Alice\r\n";

/* Reports the failure of `what` with the calling thread's last error and
 * its text. Returns 0, so that a check can return its result. */
static int report_failure(const char* what) {
  char text[256];
  unsigned code = MimeGetLastError();
  if (MimeGetErrorStringA((int)code, text, (int)sizeof text) == 0) strcpy(text, "no text for this code");
  fprintf(stderr, "round_trip: %s failed: error %u: %s\n", what, code, text);
  return 0;
}

/* `succeeded` as it is, after reporting the failure of `what` when it is
 * 0. */
static int check(int succeeded, const char* what) { return succeeded ? 1 : report_failure(what); }

/* The same for a finding of this program rather than a failed call. */
static int expect(int holds, const char* what) {
  if (!holds) fprintf(stderr, "round_trip: %s\n", what);
  return holds;
}

static int compose_and_export(const char* attachment, const char* messageFile) {
  int ok;
  MessageHandle h = MimeCreateMessage();
  if (h == -1) return report_failure("creating the message");
  ok = check(MimeSetMessageHeaderA(h, "From", "Alice Example <alice@example.com>"), "setting From") &&
       check(MimeSetMessageHeaderA(h, "To", "Bob Example <bob@example.com>"), "setting To") &&
       check(MimeSetMessageHeaderA(h, "Subject", "The file you asked for"), "setting Subject") &&
       check(MimeSetMessageDateA(h, NULL, 1), "setting the date") &&
       check(MimeSetMessageTextA(h, -1, kBody) == (int)strlen(kBody), "storing the body") &&
       /* The body moves to part 1 and the file becomes part 2. */
       check(MimeAttachFileExA(h, attachment, MIME_ATTACH_BASE64), "attaching the file") &&
       check(MimeExportMessageA(h, messageFile), "exporting the message");
  if (!MimeDeleteMessage(h)) ok = report_failure("deleting the composed message");
  return ok;
}

/* Reads the current part's whole text into a new string of the caller's
 * (freed with free); NULL when it cannot be read. */
static char* read_text(MessageHandle h) {
  int length = MimeGetContentLength(h);
  char* text;
  int offset = 0;
  int count;
  if (length < 0) {
    report_failure("measuring the body");
    return NULL;
  }
  text = malloc((size_t)length + 1);
  if (!expect(text != NULL, "no memory for the body")) return NULL;
  text[0] = 0;
  /* Each read writes a zero after the bytes it copies. */
  while (offset < length && (count = MimeGetMessageTextA(h, offset, text + offset, length - offset)) > 0) {
    offset += count;
  }
  if (!check(offset == length, "reading the body")) {
    free(text);
    return NULL;
  }
  return text;
}

/* Makes the first part of `h` that was attached under a file name current
 * and copies the name into `name`. */
static int find_attachment(MessageHandle h, char* name, int size) {
  int count = MimeGetMessagePartCount(h);
  int index;
  if (!check(count != -1, "counting the parts")) return 0;
  for (index = 1; index < count; ++index) {
    if (!check(MimeSetMessagePart(h, index) != -1, "selecting a part")) return 0;
    if (MimeGetAttachedFileNameA(h, name, size)) {
      printf("part %d of %d is the attachment %s (%s)\n", index, count, name,
             MimeGetMessageHeaderA(h, "Content-Type"));
      return 1;
    }
    /* A part without a name is not an attachment; anything else is an error. */
    if (MimeGetLastError() != MIME_ERROR_INVALID_FILE_NAME) return report_failure("reading a file name");
  }
  return expect(0, "the imported message has no attachment");
}

static int import_and_extract(const char* messageFile, const char* extracted) {
  char name[256];
  char* body = NULL;
  int ok;
  MessageHandle h = MimeCreateMessage();
  if (h == -1) return report_failure("creating the message to import into");
  ok = check(MimeImportMessageA(h, messageFile), "importing the message") &&
       check(MimeSetMessagePart(h, 1) != -1, "selecting the body part") && (body = read_text(h)) != NULL &&
       expect(strcmp(body, kBody) == 0, "the imported body differs from the composed one") &&
       find_attachment(h, name, (int)sizeof name) &&
       check(MimeExtractFileA(h, extracted), "extracting the attachment");
  free(body);
  if (!MimeDeleteMessage(h)) ok = report_failure("deleting the imported message");
  return ok;
}

int main(int argc, char** argv) {
  int ok;
  if (argc != 4) {
    fprintf(stderr, "usage: round_trip ATTACHMENT MESSAGE EXTRACTED\n");
    return 2;
  }
  if (!MimeInitializeA(NULL, NULL)) return report_failure("initialising the library") + 1;
  ok = compose_and_export(argv[1], argv[2]) && import_and_extract(argv[2], argv[3]);
  MimeUninitialize();
  if (ok) printf("%s written, attachment extracted to %s\n", argv[2], argv[3]);
  return ok ? 0 : 1;
}
