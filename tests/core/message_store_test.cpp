// Messages and parts: creation, limits, deletion, the current part, reset,
// thread binding, boundaries and the result ring.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/message_store.h"
#include "core/text_util.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

using ornamail_test::Header;
using ornamail_test::Wide;
using ornamail_test::HeaderNames;
using ornamail_test::LibraryTest;
using ornamail_test::MessageTest;

// The header calls show what a caller sees; the record behind the handle is then read directly for
// the parser flags, the growth step and the numeric codes kept beside the header text.
TEST_F(MessageTest, NewMessageHasPartZeroWithDefaultFields) {
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ(0, MimeGetMessagePart(h));
  EXPECT_EQ((std::vector<std::string>{"MIME-Version", "Content-Type", "Content-Transfer-Encoding"}), HeaderNames(h));
  EXPECT_EQ("1.0", Header(h, "MIME-Version"));
  EXPECT_EQ("text/plain; charset=us-ascii", Header(h, "Content-Type"));
  EXPECT_EQ("7bit", Header(h, "Content-Transfer-Encoding"));
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(ornamail::PARSE_SKIP_LEADING | ornamail::PARSE_IN_HEADERS, m->parseFlags);
  EXPECT_EQ(8192, m->textGrowthStep);
  EXPECT_EQ(6, m->parts[0]->contentType);
  EXPECT_EQ(1, m->parts[0]->charset);
  EXPECT_EQ(1, m->parts[0]->transferEncoding);
}

TEST_F(LibraryTest, TableHolds256MessagesAndReusesFreedSlots) {
  std::vector<MessageHandle> handles;
  for (int i = 0; i < 256; ++i) {
    MessageHandle h = MimeCreateMessage();
    ASSERT_NE(-1, h) << i;
    handles.push_back(h);
  }
  // Handles of a filled table are consecutive, so the last is the first plus 255. With 638 as the
  // highest possible last handle, the first lies between 128 and 383; tests must not assume a
  // fixed starting value.
  EXPECT_EQ(handles.back() - handles.front(), 255);
  EXPECT_GE(handles.front(), 128);
  EXPECT_LE(handles.back(), 638);
  EXPECT_EQ(-1, MimeCreateMessage());
  EXPECT_EQ(unsigned(MIME_ERROR_CREATE_MESSAGE), MimeGetLastError());
  // This frees the only slot in a full table, so the next message must take it and receives the
  // same handle. An old handle can therefore come to name a newer message.
  ASSERT_EQ(1, MimeDeleteMessage(handles[10]));
  EXPECT_EQ(handles[10], MimeCreateMessage());
}

TEST_F(LibraryTest, InvalidHandlesFailAlike) {
  MessageHandle h = MimeCreateMessage();
  // 127 is just below the lowest handle, h + 1 names the empty slot next door, and h - 1000 is
  // negative because handles stay at or below 638.
  for (MessageHandle bad : {0, -1, 127, h + 1, h - 1000, 1 << 30}) {
    // Clearing the code first keeps an earlier round's error from satisfying the check.
    MimeSetLastError(0);
    EXPECT_EQ(-1, MimeGetMessagePartCount(bad)) << bad;
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  }
  ASSERT_EQ(1, MimeDeleteMessage(h));
  // A deleted handle fails like a made-up one, but the failure value depends on the call: 0 from
  // delete and reset, -1 from the part count and part creation.
  EXPECT_EQ(0, MimeDeleteMessage(h));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  EXPECT_EQ(-1, MimeCreateMessagePart(h));
  EXPECT_EQ(0, MimeResetMessage(h));
}

TEST_F(MessageTest, AHandleOfAnotherThreadFailsLikeAMadeUpOne) {
  int count = 0;
  unsigned code = 0;
  // The last error belongs to the calling thread, so it has to be read inside the lambda. The
  // final check shows that the owner's message still works.
  std::thread([&] {
    count = MimeGetMessagePartCount(h);
    code = MimeGetLastError();
  }).join();
  EXPECT_EQ(-1, count);
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), code);
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
}

TEST_F(MessageTest, SecondPartTurnsPartZeroIntoMultipartMixed) {
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  EXPECT_EQ(1, MimeGetMessagePart(h));
  // The new part is the current one, so these are the fields of part 1; it gets no MIME-Version,
  // unlike part 0.
  EXPECT_EQ((std::vector<std::string>{"Content-Type", "Content-Transfer-Encoding"}), HeaderNames(h));
  // MimeSetMessagePart returns the part that was current before, here 1, and further down 2.
  ASSERT_EQ(1, MimeSetMessagePart(h, 0));
  std::string contentType = Header(h, "Content-Type");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(contentType, match,
                               std::regex("multipart/mixed; boundary=\"(----=_QX3552_0001_[0-9A-F]{8}_[0-9A-F]{8})\"")))
      << contentType;
  // The prefix up to the level takes 17 characters, and two groups of an underscore and 8 hex
  // digits add 18, which makes 35.
  EXPECT_EQ(35u, match[1].length());

  ASSERT_EQ(2, MimeCreateMessagePart(h));
  ASSERT_EQ(2, MimeSetMessagePart(h, 0));
  EXPECT_EQ(contentType, Header(h, "Content-Type")) << "a third part leaves part 0 alone";
}

TEST_F(MessageTest, ApplicationMultipartKeepsItsOwnBoundary) {
  ASSERT_EQ(1, MimeSetMessageHeaderA(h, "Content-Type", "multipart/related; boundary=\"mine\""));
  // The numeric code is set by hand so that it agrees with the multipart header text before the
  // second part is created.
  ornamail::ValidateHandle(h)->parts[0]->contentType = 5;  // as the field handler sets it
  ASSERT_EQ(1, MimeCreateMessagePart(h));
  MimeSetMessagePart(h, 0);
  EXPECT_EQ("multipart/related; boundary=\"mine\"", Header(h, "Content-Type"));
}

TEST_F(MessageTest, At1024PartsCreationFailsAndChangesNothing) {
  // Part 0 exists already, so the loop adds 1 to 1023 and each call returns its new index. The
  // refused call must leave both the count and the current part as they were.
  for (int i = 1; i < 1024; ++i) ASSERT_EQ(i, MimeCreateMessagePart(h));
  EXPECT_EQ(-1, MimeCreateMessagePart(h));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
  EXPECT_EQ(1024, MimeGetMessagePartCount(h));
  EXPECT_EQ(1023, MimeGetMessagePart(h));
}

TEST_F(MessageTest, DeletingPartsClosesTheGapAndKeepsTheCurrentNumber) {
  MimeCreateMessagePart(h);
  MimeCreateMessagePart(h);
  // The part created last is current, so this names part 2.
  MimeSetMessageHeaderA(h, "X-Name", "two");
  MimeSetMessagePart(h, 1);
  MimeSetMessageHeaderA(h, "X-Name", "one");
  // Part 2 current, delete part 1: the same part stays current, now as 1.
  MimeSetMessagePart(h, 2);
  // The 1 returned means success and is not an index. With two parts left, number 2 would no
  // longer name a part, so the current number drops to 1.
  ASSERT_EQ(1, MimeDeleteMessagePart(h, 1));
  EXPECT_EQ(2, MimeGetMessagePartCount(h));
  EXPECT_EQ(1, MimeGetMessagePart(h));
  EXPECT_EQ("two", Header(h, "X-Name"));
  // Part 1 current, delete part 0: currentPart keeps its number, which now
  // names the former part 2.
  MimeCreateMessagePart(h);
  // The parts are now part 0, "two" and "three". Deleting part 0 moves "three" to index 1, the
  // number that stays current.
  MimeSetMessageHeaderA(h, "X-Name", "three");
  MimeSetMessagePart(h, 1);
  ASSERT_EQ(1, MimeDeleteMessagePart(h, 0));
  EXPECT_EQ(1, MimeGetMessagePart(h));
  EXPECT_EQ("three", Header(h, "X-Name"));
}

TEST_F(MessageTest, DeletingTheLastPartLeavesNoCurrentPart) {
  // For deletion, -1 means the current part. The message survives without parts: its handle stays
  // valid, and calls that need a part fail with MIME_ERROR_INVALID_PART instead.
  ASSERT_EQ(1, MimeDeleteMessagePart(h, -1));
  EXPECT_EQ(0, MimeGetMessagePartCount(h));
  EXPECT_EQ(-1, MimeGetMessagePart(h));
  EXPECT_EQ(0, MimeDeleteMessagePart(h, -1));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "Content-Type"));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
  // Numbering restarts at 0, and the part gets MIME-Version again as in a new message.
  ASSERT_EQ(0, MimeCreateMessagePart(h));
  EXPECT_EQ("1.0", Header(h, "MIME-Version"));
}

TEST_F(MessageTest, BadPartIndexesAreRefused) {
  MimeCreateMessagePart(h);
  MimeCreateMessagePart(h);
  // -1 is left out here because deletion accepts it as the current part; MimeSetMessagePart
  // refuses it, so it appears in the next list.
  for (int index : {-2, 3, 1023, 1024, -1000}) {
    EXPECT_EQ(0, MimeDeleteMessagePart(h, index)) << index;
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
  }
  for (int index : {-1, 3, 5, 1024}) {
    EXPECT_EQ(-1, MimeSetMessagePart(h, index)) << index;
    EXPECT_EQ(unsigned(MIME_ERROR_INVALID_PART), MimeGetLastError());
    EXPECT_EQ(2, MimeGetMessagePart(h));
  }
  // The returned 2 confirms that no refused call moved the current part.
  EXPECT_EQ(2, MimeSetMessagePart(h, 1));
  EXPECT_EQ(3, MimeGetMessagePartCount(h));
}

TEST_F(MessageTest, ResetFreesEverythingAndKeepsTheHandle) {
  MimeCreateMessagePart(h);
  MimeSetMessageHeaderA(h, "Subject", "gone");
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  // A boundary is planted by hand beyond the first level, so the reset has a deeper entry to
  // clear.
  m->boundaries[1] = ornamail::CopyString("extra");
  m->boundaryDepth = 1;
  // The wide read fills a slot of the result ring, giving the reset a buffer to release. The
  // pointer must not be used after the reset.
  const MIMEWCHAR* wide = MimeGetMessageHeaderW(h, Wide(u"Subject").c_str());
  ASSERT_NE(nullptr, wide);
  // A stale code is set so that the 0 below proves a successful reset clears it.
  MimeSetLastError(5);
  ASSERT_EQ(1, MimeResetMessage(h));
  EXPECT_EQ(0u, MimeGetLastError());
  EXPECT_EQ(1, MimeGetMessagePartCount(h));
  EXPECT_EQ(nullptr, MimeGetMessageHeaderA(h, "Subject"));
  EXPECT_EQ(0, m->boundaryDepth);
  for (char* b : m->boundaries) EXPECT_EQ(nullptr, b);
  for (void* r : m->resultBuffers) EXPECT_EQ(nullptr, r);
  EXPECT_EQ(0, m->ringIndex);
  EXPECT_EQ(ornamail::PARSE_SKIP_LEADING | ornamail::PARSE_IN_HEADERS, m->parseFlags);
  // The append position must point into the new part 0, not at a field of the parts that were
  // dropped.
  EXPECT_EQ(m->parts[0]->headerTail, m->lastHeader);
}

TEST_F(MessageTest, GeneratedBoundariesFollowTheFormat) {
  char buffer[64];
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  ornamail::GenerateBoundary(m, buffer);
  EXPECT_TRUE(std::regex_match(buffer, std::regex("----=_QX3552_0001_[0-9A-F]{8}_[0-9A-F]{8}"))) << buffer;
  m->boundaryDepth = 3;  // the level written is the depth + 1
  ornamail::GenerateBoundary(m, buffer);
  // The depth goes back to 0 because no boundaries were stored for those levels.
  m->boundaryDepth = 0;
  EXPECT_TRUE(std::regex_match(buffer, std::regex("----=_QX3552_0004_[0-9A-F]{8}_[0-9A-F]{8}"))) << buffer;
}

TEST_F(MessageTest, ResultRingHands128DistinctBuffersThenReuses) {
  std::set<const MIMEWCHAR*> seen;
  std::vector<const MIMEWCHAR*> order;
  for (int i = 0; i < 128; ++i) {
    const MIMEWCHAR* w = MimeGetMessageHeaderW(h, Wide(u"Content-Type").c_str());
    ASSERT_NE(nullptr, w);
    seen.insert(w);
    order.push_back(w);
  }
  EXPECT_EQ(128u, seen.size());
  // The texts are compared only after all 128 calls, which shows that no later result overwrote an
  // earlier one.
  for (const MIMEWCHAR* w : order) EXPECT_EQ("text/plain; charset=us-ascii", ornamail_test::Narrow(w));
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  EXPECT_EQ(0, m->ringIndex) << "the first buffer of a new message is slot 1, so the 128th is slot 0";
  void* firstSlot = m->resultBuffers[1];
  // The index advances before a slot is used, so the calls filled slots 1 to 127 and then 0. This
  // 129th call takes slot 1 again, and the pointer in order[0] must not be read any more.
  MimeGetMessageHeaderW(h, Wide(u"Content-Type").c_str());
  EXPECT_EQ(1, m->ringIndex);
  EXPECT_NE(nullptr, m->resultBuffers[1]);
  (void)firstSlot;
}

TEST_F(MessageTest, RingBufferFailureReportsOutOfMemory) {
  // A negative size is refused with null before the allocation failure is tried.
  EXPECT_EQ(nullptr, ornamail::TakeResultBuffer(h, -1));
  // A countdown of 1 makes the next allocation fail, and 0 switches the failures off again.
  ornamail::platform::SetAllocationFailureCountdown(1);
  const MIMEWCHAR* w = MimeGetMessageHeaderW(h, Wide(u"MIME-Version").c_str());
  ornamail::platform::SetAllocationFailureCountdown(0);
  EXPECT_EQ(nullptr, w);
  EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError());
}

TEST_F(LibraryTest, CreationFailsCleanlyWhenMemoryRunsOut) {
  // Each round fails a later allocation. Once n exceeds the number that creation needs, the call
  // succeeds, so both outcomes are accepted; a failure must report exhausted memory, not the code
  // for a full table.
  for (int n = 1; n <= 12; ++n) {
    ornamail::platform::SetAllocationFailureCountdown(n);
    MessageHandle h = MimeCreateMessage();
    ornamail::platform::SetAllocationFailureCountdown(0);
    if (h == -1) {
      EXPECT_EQ(unsigned(MIME_ERROR_OUT_OF_MEMORY), MimeGetLastError()) << n;
    } else {
      EXPECT_EQ(1, MimeGetMessagePartCount(h));
      MimeDeleteMessage(h);
    }
  }
}

}  // namespace
