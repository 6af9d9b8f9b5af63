// A process in which the library was loaded but never initialised: this
// executable must never call MimeInitializeA/W.
#include <gtest/gtest.h>

#include "ornamail.h"

namespace {

TEST(Uninitialised, CreatingAMessageFailsWithACode) {
  MimeSetLastError(0);
  EXPECT_EQ(-1, MimeCreateMessage());
  EXPECT_EQ(unsigned(MIME_ERROR_CREATE_MESSAGE), MimeGetLastError());
}

TEST(Uninitialised, OtherFunctionsWorkWithNoValidHandles) {
  EXPECT_EQ(-1, MimeGetMessagePartCount(200));
  EXPECT_EQ(unsigned(MIME_ERROR_INVALID_HANDLE), MimeGetLastError());
  char text[64];
  EXPECT_GT(MimeGetErrorStringA(26309, text, sizeof(text)), 0);
  MimeUninitialize();  // without a matching initialisation: nothing happens
  EXPECT_EQ(-1, MimeCreateMessage());
}

}  // namespace
