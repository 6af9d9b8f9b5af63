#include "io/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/platform.h"

namespace ornamail {
namespace {

struct Found {
  size_t run;
  bool bare;
  bool operator==(const Found& other) const { return run == other.run && bare == other.bare; }
};

Found Run(const std::string& text) {
  Found found{0, false};
  found.run = PlainLineRun(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &found.bare);
  return found;
}

// The run's length with the vector path and with the plain one, which must
// agree, as must what they say of bare line feeds.
size_t RunBothWays(const std::string& text, bool* bare = nullptr) {
  const Found vector = Run(text);
  platform::AllowVectorPaths(false);
  const Found plain = Run(text);
  platform::AllowVectorPaths(true);
  EXPECT_EQ(plain.run, vector.run) << text.substr(0, 80);
  EXPECT_EQ(plain.bare, vector.bare) << text.substr(0, 80);
  if (bare != nullptr) *bare = plain.bare;
  return plain.run;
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

TEST(PlainLineRunTest, TellsWhetherALineOfTheRunEndsInABareLineFeed) {
  const std::string filler(40, 'a');
  const struct {
    std::string text;
    bool bare;
  } cases[] = {
      {"one\r\ntwo\r\n", false},
      {"one\r\ntwo\n", true},
      {"\n", true},
      {"\r\n\r\n", false},
      {"one\r\n--B\ntwo\n", false},  // the bare LF is past the run
      {filler + "\r\n" + filler + "\n" + filler + "\r\n", true},
      {filler + "\r\n" + filler + "\r\n\n--B\n", true},
      {filler + "\r\n" + filler + "\r\n--B\n" + filler + "\n", false},
      {std::string(31, 'a') + "\r\n" + filler, false},  // a CR LF across two blocks
      {std::string(32, 'a') + "\n" + filler + "\r\n" + filler, true},
  };
  for (const auto& c : cases) {
    bool bare = false;
    RunBothWays(c.text, &bare);
    EXPECT_EQ(c.bare, bare) << c.text.substr(0, 60);
  }
}

TEST(PlainLineRunTest, VectorAndPlainFormsAgreeOnRandomText) {
  std::mt19937 random(5);
  const char alphabet[] = {'a', 'b', '-', '-', '\r', '\n', '\n', '\0', ' ', '=', '\r'};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = random() % 300;
    // Mostly ordinary lines, so the runs get long before something stops them.
    const unsigned rare = 2 + random() % 60;
    while (text.size() < length) {
      if (random() % rare == 0) {
        text += alphabet[random() % sizeof alphabet];
      } else if (random() % 40 == 0) {
        text += random() % 3 == 0 ? "\n" : "\r\n";
      } else {
        text += 'x';
      }
    }
    RunBothWays(text);
  }
}

}  // namespace
}  // namespace ornamail
