// Safe file names from a message, under both rule sets whatever system the
// tests run on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attach/path_names.h"

namespace {

using ornamail::ReduceToSafeFileName;
using ornamail::platform::FileNameRules;

constexpr const char* kRefused = "<refused>";

std::string Reduced(const std::string& name, FileNameRules rules) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  const char* reduced = ReduceToSafeFileName(buffer.data(), rules);
  return reduced == nullptr ? kRefused : reduced;
}

struct NameCase {
  const char* name;
  const char* posix;
  const char* windows;
};

TEST(PathNamesTest, NamesFromAMessageBecomeOneHarmlessFile) {
  const NameCase cases[] = {
      // Control bytes, as a decoded encoded word may hold them.
      {"a\r\nB", "a__B", "a__B"},
      {"\x01x\x1f\x7fy", "_x__y", "_x__y"},
      {"caf\xe9 \x80.txt", "caf\xe9 \x80.txt", "caf\xe9 \x80.txt"},
      // Only the final component stays.
      {"..\\..\\evil.txt", "evil.txt", "evil.txt"},
      {"/etc/cron.d/job", "job", "job"},
      {"C:boot.ini", "boot.ini", "boot.ini"},
      // Characters, trailing dots and blanks Windows does not keep.
      {"a<b>\"c|d?e*f", "a<b>\"c|d?e*f", "a_b__c_d_e_f"},
      {"report.pdf.", "report.pdf.", "report.pdf_"},
      {"name . ", "name . ", "name___"},
      {"...", "...", "___"},
      {" ", " ", "_"},
      // Device names, with or without an extension, in any case.
      {"CON", "CON", "CO_"},
      {"con.txt", "con.txt", "co_.txt"},
      {"Com1.tar.gz", "Com1.tar.gz", "Com_.tar.gz"},
      {"lpt9", "lpt9", "lpt_"},
      {"nul .txt", "nul .txt", "nu_ .txt"},
      {"AUX.", "AUX.", "AUX_"},
      {"prn:", kRefused, kRefused},
      {"dir\\PRN", "PRN", "PR_"},
      {"COM\xb9", "COM\xb9", "COM_"},
      {"lpt\xc2\xb2.log", "lpt\xc2\xb2.log", "lpt__.log"},
      // Names that only resemble devices.
      {"CONSOLE", "CONSOLE", "CONSOLE"},
      {"COM0", "COM0", "COM0"},
      {"LPT10.txt", "LPT10.txt", "LPT10.txt"},
      {"xnul", "xnul", "xnul"},
      {".con", ".con", ".con"},
      // Names that are no file of their own.
      {"", kRefused, kRefused},
      {".", kRefused, kRefused},
      {"..", kRefused, kRefused},
      {"dir/..", kRefused, kRefused},
      {"..\\..", kRefused, kRefused},
      {"x/", kRefused, kRefused},
      {"C:", kRefused, kRefused},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(c.posix, Reduced(c.name, FileNameRules::kPosix)) << c.name;
    EXPECT_EQ(c.windows, Reduced(c.name, FileNameRules::kWindows)) << c.name;
  }
}

}  // namespace
