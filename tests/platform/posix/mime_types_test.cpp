// The POSIX backend's registry: a mime.types file (ORNAMAIL_MIME_TYPES,
// else /etc/mime.types) read afresh at every lookup.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/test_support.h"

namespace ornamail {
namespace {

using ornamail_test::ScopedEnvironment;
using ornamail_test::ScratchDir;
using ornamail_test::WriteFile;

constexpr char kMimeTypes[] =
    "# comment line naming gif and pdb\n"
    "image/x-custom-gif\t\tgif GIF87\r\n"
    "message/rfc822 eml mht\n"
    "chemical/x-pdb PDB xyz   # a trailing comment: wrl\n"
    "   application/x-indented   ind\n"
    "audio/first dup\n"
    "video/second dup\n"
    "x-none/thing\n"
    "text/no-final-newline last";

// A mime.types file of the test's own, named by ORNAMAIL_MIME_TYPES.
class MimeTypesTest : public ::testing::Test {
 protected:
  void Use(const std::string& contents) { WriteFile(path_, contents); }
  // The registry's answer for `extension`, "" when there is none.
  std::string TypeOf(const char* extension) {
    char buffer[128];
    return platform::RegistryContentType(extension, buffer, sizeof buffer) < 0 ? "" : buffer;
  }

  ScratchDir dir_;
  std::string path_ = dir_.File("mime.types");
  ScopedEnvironment variable_{"ORNAMAIL_MIME_TYPES", path_};
};

TEST_F(MimeTypesTest, ReadsTypesWordsAndComments) {
  Use(kMimeTypes);
  const struct {
    const char* extension;
    const char* type;
  } cases[] = {
      {".gif", "image/x-custom-gif"},  // after tabs, before CR LF
      {".GiF87", "image/x-custom-gif"},
      {".mht", "message/rfc822"},
      {".pdb", "chemical/x-pdb"},
      {".XYZ", "chemical/x-pdb"},
      {".wrl", ""},  // only named in a comment
      {".ind", "application/x-indented"},
      {".dup", "audio/first"},  // the first line wins
      {".last", "text/no-final-newline"},
      {".thing", ""},  // a type without extensions lists nothing
      {".comment", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type, TypeOf(c.extension)) << c.extension;
}

TEST_F(MimeTypesTest, ChangesOfTheFileOrTheVariableCountAtTheNextLookup) {
  Use("image/one gif\n");
  EXPECT_EQ("image/one", TypeOf(".gif"));
  Use("image/two gif\n");  // same path, same size
  EXPECT_EQ("image/two", TypeOf(".gif"));
  {
    ScopedEnvironment none("ORNAMAIL_MIME_TYPES", "");
    EXPECT_EQ("", TypeOf(".gif"));
  }
  {
    ScopedEnvironment missing("ORNAMAIL_MIME_TYPES", dir_.File("no-such-file"));
    EXPECT_EQ("", TypeOf(".gif"));
  }
  EXPECT_EQ("image/two", TypeOf(".gif"));
}

TEST_F(MimeTypesTest, ReadsLongLinesAndFiles) {
  std::string contents;
  for (int i = 0; i < 5000; ++i) contents += "application/x-filler-" + std::to_string(i) + " f" + std::to_string(i) + "\n";
  std::string longLine = "text/long";
  for (int i = 0; i < 3000; ++i) longLine += " e" + std::to_string(i);
  contents += longLine + " wanted\n";
  Use(contents);
  EXPECT_EQ("text/long", TypeOf(".wanted"));
  EXPECT_EQ("application/x-filler-4999", TypeOf(".f4999"));
  EXPECT_EQ("text/long", TypeOf(".e2999"));
}

}  // namespace
}  // namespace ornamail
