// The value handlers: content description, boundary stack, attachment flag.
#include <gtest/gtest.h>

#include <string>

#include "core/message_store.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

using ornamail_test::Header;
using ornamail_test::MessageTest;

class MimeFieldsTest : public MessageTest {
 protected:
  // These two helpers look everything up again on each call. part() follows the current part, so
  // after a part is created it means the new one.
  ornamail::MessageRecord* message() { return ornamail::ValidateHandle(h); }
  ornamail::MessagePart* part() { return message()->parts[message()->currentPart]; }
  void Set(const char* name, const char* value) { ASSERT_EQ(1, MimeSetMessageHeaderA(h, name, value)); }
};

TEST_F(MimeFieldsTest, ContentTypeGivesTypeAndCharset) {
  // A text type without a charset gives 1, and one with an unknown charset gives 0. The type word
  // is compared whole and without regard to case, so "applicationx" and a leading space both give
  // type 0, while "text" needs no subtype.
  struct Case {
    const char* value;
    int type;
    int charset;
  } cases[] = {
      {"text/html; charset=ISO-8859-2", 6, 3},
      {"text/plain", 6, 1},
      {"text/plain; charset=koi8-r", 6, 0},
      {"TEXT/Plain", 6, 1},
      {" text/plain", 0, 1},
      {"text", 6, 1},
      {"text/plain;charset=\"utf-8\"", 6, 10},
      {"text/plain; charset=latin-1", 6, 2},
      {"video/mpeg", 7, 1},
      {"x-unknown/thing", 0, 1},
      {"applicationx/thing", 0, 1},
  };
  for (const Case& c : cases) {
    // Brings the part back to type 6 and charset 1 before each row. Rows with a non-text type show
    // charset 1 because they leave this value alone.
    Set("Content-Type", "text/plain; charset=us-ascii");
    Set("Content-Type", c.value);
    EXPECT_EQ(c.type, part()->contentType) << c.value;
    EXPECT_EQ(c.charset, part()->charset) << c.value;
  }
  Set("Content-Type", "text/plain; charset=utf-8");
  Set("Content-Type", "image/gif");
  EXPECT_EQ(3, part()->contentType);
  EXPECT_EQ(10, part()->charset) << "a non-text type leaves the charset";
}

TEST_F(MimeFieldsTest, TransferEncodingTakesTheWholeValue) {
  // Neither trailing space nor parameters are stripped, so "base64 " and "7bit; x=y" both give 0.
  // Case is ignored, in the value as well as in the field name.
  struct Case {
    const char* value;
    int encoding;
  } cases[] = {{"Base64", 5}, {"base64 ", 0}, {"x-uuencode", 6}, {"QUOTED-PRINTABLE", 4},
               {"8bit", 2},   {"binary", 3},  {"7bit; x=y", 0}, {"gzip", 0}};
  for (const Case& c : cases) {
    Set("content-transfer-encoding", c.value);
    EXPECT_EQ(c.encoding, part()->transferEncoding) << c.value;
  }
}

TEST_F(MimeFieldsTest, AttachmentFlagComesFromFourHeaders) {
  // Content-Disposition needs both a value starting with "attachment" and a filename. A filename
  // split into numbered pieces counts only if piece 0 is there, so filename*1* alone gives 0.
  struct Case {
    const char* name;
    const char* value;
    int flag;
  } cases[] = {
      {"Content-Type", "application/octet-stream; name=a.bin", 1},
      {"X-MS-Attachment", "anything", 1},
      {"X-Attachments", "x", 1},
      {"Content-Disposition", "attachment; filename=a.txt", 1},
      {"Content-Disposition", "attachment", 0},
      {"Content-Disposition", "inline; filename=a.txt", 0},
      {"Content-Disposition", "ATTACHMENT; FILENAME=\"a.txt\"", 1},
      {"Content-Disposition", "attachments; filename=a.txt", 1},
      {"Content-Type", "text/plain", 0},
      {"Content-Type", "image/png; name*=utf-8''%C3%A9.png", 1},
      {"Content-Disposition", "attachment; filename*0*=utf-8''a; filename*1=b", 1},
      {"Content-Disposition", "attachment; filename*1*=b", 0},
      {"Content-Disposition", "inline; filename*=utf-8''a", 0},
  };
  for (const Case& c : cases) {
    // Reset by hand because the handlers only ever set the flag, so a 1 from an earlier row would
    // carry over.
    part()->isAttachment = 0;
    Set(c.name, c.value);
    EXPECT_EQ(c.flag, part()->isAttachment) << c.name << ": " << c.value;
  }
  part()->isAttachment = 1;
  Set("Content-Type", "text/plain");
  EXPECT_EQ(1, part()->isAttachment) << "no handler clears the flag";
}

TEST_F(MimeFieldsTest, MultipartContentTypesPushTheirBoundaries) {
  Set("Content-Type", "multipart/mixed; boundary=b1");
  EXPECT_EQ(5, part()->contentType);
  EXPECT_STREQ("b1", message()->boundaries[0]);
  // The depth is the index of the top slot, not a count, so it is 0 with one boundary on the
  // stack.
  EXPECT_EQ(0, message()->boundaryDepth);
  Set("Content-Type", "multipart/alternative; boundary=\"b2\"");
  EXPECT_STREQ("b2", message()->boundaries[1]);
  EXPECT_EQ(1, message()->boundaryDepth);
  Set("Content-Type", "multipart/alternative; boundary=\"b2\"");
  EXPECT_EQ(2, message()->boundaryDepth) << "an equal boundary is pushed again";
  Set("Content-Type", "multipart/mixed");
  EXPECT_EQ(2, message()->boundaryDepth) << "no boundary parameter, no push";
}

TEST_F(MimeFieldsTest, APushBeyondTheLastSlotIsIgnored) {
  // The values b0 to b31 fill slots 0 to 31. The remaining eight are dropped and do not overwrite
  // the top slot.
  for (int i = 0; i < 40; ++i) {
    std::string value = "multipart/mixed; boundary=b" + std::to_string(i);
    Set("Content-Type", value.c_str());
  }
  EXPECT_EQ(31, message()->boundaryDepth);
  EXPECT_STREQ("b31", message()->boundaries[31]);
}

TEST_F(MimeFieldsTest, AContinuedFieldReplacesItsOwnPush) {
  Set("Content-Type", "multipart/mixed; boundary=outer");
  // This value has no boundary parameter yet, so nothing is pushed and "outer" remains on top.
  Set("Content-Type", "multipart/related;");
  // While this is set, a new value counts as a longer version of the same field. The first one
  // pushes "inner" into slot 1, and the second replaces that slot instead of filling slot 2.
  message()->continuingHeader = 1;
  Set("Content-Type", "multipart/related; boundary=\"inner\"");
  Set("Content-Type", "multipart/related; boundary=\"inner\"; type=\"text/html\"");
  message()->continuingHeader = 0;
  EXPECT_EQ(1, message()->boundaryDepth);
  EXPECT_STREQ("outer", message()->boundaries[0]);
  EXPECT_STREQ("inner", message()->boundaries[1]);
  EXPECT_EQ(nullptr, message()->boundaries[2]);
}

// A field is stored with its handler's effects or, when memory runs out at
// any allocation, with none of them: the content description, the
// boundary stack and the field stay as they were.
TEST_F(MimeFieldsTest, AFieldThatCannotBeStoredChangesNothing) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"Content-Type", "multipart/related; boundary=inner; name=a.bin"}, {"X-Attachments", "a.bin"}};
  for (const auto& c : cases) {
    // Starts each case from a fresh message, since the previous case ended with a successful store
    // that set the attachment flag.
    ASSERT_EQ(1, MimeResetMessage(h));
    Set("Content-Type", "multipart/mixed; boundary=outer");
    // Round n makes the nth allocation fail. The loop ends once n exceeds the number of
    // allocations the call needs, so every one of them has failed once by then.
    for (int n = 1;; ++n) {
      ornamail::platform::SetAllocationFailureCountdown(n);
      const int stored = MimeSetMessageHeaderA(h, c.name, c.value);
      // Switched off before the checks, so that reading the headers back cannot fail for lack of
      // memory.
      ornamail::platform::SetAllocationFailureCountdown(0);
      if (stored == 1) break;
      EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError()) << c.name << " " << n;
      EXPECT_EQ(5, part()->contentType) << c.name << " " << n;
      EXPECT_EQ(0, part()->isAttachment) << c.name << " " << n;
      EXPECT_EQ(0, message()->boundaryDepth) << c.name << " " << n;
      EXPECT_EQ(nullptr, message()->boundaries[1]) << c.name << " " << n;
      EXPECT_EQ("", Header(h, "X-Attachments")) << n;
      EXPECT_EQ("multipart/mixed; boundary=outer", Header(h, "Content-Type")) << c.name << " " << n;
    }
    EXPECT_EQ(1, part()->isAttachment) << c.name;
    EXPECT_EQ(c.value, Header(h, c.name));
  }
  EXPECT_STREQ("outer", message()->boundaries[0]);
}

TEST_F(MimeFieldsTest, DeletingAHeaderRunsNoHandler) {
  Set("Content-Transfer-Encoding", "base64");
  // Setting an empty value deletes the field. The encoding of 5 stays, because the description is
  // not recomputed on deletion.
  Set("Content-Transfer-Encoding", "");
  EXPECT_EQ(5, part()->transferEncoding);
}

TEST_F(MimeFieldsTest, NewPartsGetTheDefaultDescription) {
  // Gives part 0 a type that is neither the default nor multipart. Creating the second part then
  // has to turn part 0 into a multipart, while the new part starts from the defaults.
  Set("Content-Type", "image/png");
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  EXPECT_EQ(6, part()->contentType);
  EXPECT_EQ(1, part()->charset);
  EXPECT_EQ(1, part()->transferEncoding);
  EXPECT_EQ(0, part()->boundaryLevel);
  EXPECT_EQ(5, message()->parts[0]->contentType);
  // Needed before the next check, because EXPECT_STREQ treats two null pointers as equal.
  EXPECT_NE(nullptr, message()->boundaries[0]);
  EXPECT_STREQ(message()->boundaries[0], part()->creationBoundary);
}

}  // namespace
