#include "io/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/platform.h"

namespace ornamail {
namespace {

size_t Run(const std::string& text) {
  return PlainLineRun(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The run's length with the vector path and with the plain one, which must
// agree.
size_t RunBothWays(const std::string& text) {
  const size_t vector = Run(text);
  platform::AllowVectorPaths(false);
  const size_t plain = Run(text);
  platform::AllowVectorPaths(true);
  EXPECT_EQ(plain, vector) << text.substr(0, 80);
  return plain;
}

TEST(PlainLineRunTest, StopsBeforeTheFirstLineThatNeedsTheParser) {
  const std::string filler(40, 'a');  // pushes the stop into the vector blocks
  const struct {
    std::string text;
    size_t run;
  } cases[] = {
      {"", 0},
      {"no line end", 0},
      {"one\r\ntwo\ncut", 9},
      {"one\r\n--B\r\nthree\r\n", 5},                  // a delimiter line starts
      {"--B\r\n", 0},
      {"-\r\n-x\r\n- -\r\n", 12},                       // one hyphen is text
      {"one\r\n-", 5},                                  // can't tell yet
      {"one\r\ntw\ro\r\n", 5},                          // a stray CR
      {"one\r\r\n", 0},
      {"one\r", 0},
      {std::string("on\0e\r\nx\r\n", 9), 0},            // a zero byte
      {"\r\n\n\r\n", 5},                                // empty lines
      {filler + "\r\n" + filler + "\r\n--B\r\n", 84},
      {filler + "\r\n" + filler + "x\ry\r\n" + filler, 42},
      {filler + "\n" + filler + std::string(1, '\0') + "\n" + filler, 41},
      {filler + filler + filler + "\r\n" + filler, 122},
      {filler + "\r\n-" , 42},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run, RunBothWays(c.text)) << c.text.substr(0, 60);
}

TEST(PlainLineRunTest, VectorAndPlainFormsAgreeOnRandomText) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'b', '-', '-', '\r', '\n', '\n', '\0', ' ', '='};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = random() % 300;
    // Mostly ordinary lines, so the runs get long before something stops them.
    const unsigned rare = 2 + random() % 60;
    for (size_t i = 0; i < length; ++i) {
      text += random() % rare == 0 ? alphabet[random() % sizeof alphabet] : (random() % 40 == 0 ? '\n' : 'x');
    }
    RunBothWays(text);
  }
}

}  // namespace
}  // namespace ornamail
