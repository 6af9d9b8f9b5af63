#include "headers/parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ornamail {
namespace {

struct ParameterCase {
  const char* value;
  const char* name;
  int size;
  const char* expected;  // null: not found
};

TEST(GetHeaderParameter, SegmentsQuotingAndLimits) {
  const ParameterCase cases[] = {
      {"text/plain; charset=us-ascii", "charset", 64, "us-ascii"},
      {"text/plain; CHARSET=us-ascii", "charset", 64, "us-ascii"},
      {"text/plain; charset = us-ascii", "charset", 64, nullptr},  // blank before '='
      {"text/plain;charset=\"us-ascii\"", "charset", 64, "us-ascii"},
      // A quoted string holds semicolons, and escapes its quotes and
      // backslashes; other backslashes stay.
      {"a; name=\"x;y\"; b=1", "name", 128, "x;y"},
      {"a; name=\"x;y\"; b=1", "b", 128, "1"},
      {"a; name=\"b\\\"; filename=\\\"other.exe\"", "name", 128, "b\"; filename=\"other.exe"},
      {"a; name=\"b\\\"; filename=\\\"other.exe\"", "filename", 128, nullptr},
      {"a; name=\"a\\\\b\"", "name", 128, "a\\b"},
      {"a; name=\"C:\\dir\\file.txt\"", "name", 128, "C:\\dir\\file.txt"},
      {"a; name=\"v\" x", "name", 128, "v"},  // text after the closing quote
      // A quote never closed runs to the end of the value; it is dropped,
      // and the value cut at the last remaining quote.
      {"a; name=\"open", "name", 128, "open"},
      {"a; name=\"open; b=1", "b", 128, nullptr},
      {"a; name=\"C:\\dir\\\"", "name", 128, "C:\\dir\\"},
      {"a; name=\"", "name", 128, ""},
      {"a; name=", "name", 128, ""},
      {"a; name=  v \t ", "name", 128, "v"},
      {"a;; \t ;name=v", "name", 128, "v"},             // run of ';' and blanks skipped
      {"name=first", "name", 128, "first"},             // the first segment counts
      {" name=v", "name", 128, nullptr},                // ...but is not trimmed
      {"a; names=v", "name", 128, nullptr},
      {"a; nam=v", "name", 128, nullptr},
      {"a; name", "name", 128, nullptr},                // no '=': never matches
      {"a; x=1=2", "x", 128, "1=2"},                    // name ends at the first '='
      {"a; name=abcd", "name", 4, nullptr},             // raw value must be shorter than size
      {"a; name=abcd", "name", 5, "abcd"},
      {"a; name=\"ab\"", "name", 4, nullptr},           // measured before trimming
      {"a; name=abcdef; name=xy", "name", 4, "xy"},     // a too-long match is passed over
      {"a; name=1; name=2", "name", 128, "1"},
      {"a; name=", "name", 1, ""},
      {"a; name*=utf-8''x", "name", 128, nullptr},      // only the plain form
  };
  for (const ParameterCase& c : cases) {
    char out[128];
    std::memset(out, '#', sizeof out);
    bool found = GetHeaderParameter(c.value, c.name, out, c.size);
    SCOPED_TRACE(std::string(c.value) + " / " + c.name);
    ASSERT_EQ(c.expected != nullptr, found);
    if (found) {
      EXPECT_STREQ(c.expected, out);
    } else {
      EXPECT_EQ('#', out[0]) << "output changed without a match";
    }
  }
}

TEST(GetHeaderParameter, BadArgumentsFindNothing) {
  char out[16] = "untouched";
  EXPECT_FALSE(GetHeaderParameter(nullptr, "name", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("", "name", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", nullptr, out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "", out, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", nullptr, sizeof out));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", out, 0));
  EXPECT_FALSE(GetHeaderParameter("a; name=v", "name", out, -5));
  EXPECT_STREQ("untouched", out);
}

TEST(GetHeaderParameter, ReadsValuesOfAnyLength) {
  std::string value = "multipart/mixed";
  for (int i = 0; i < 20000; ++i) value += "; p" + std::to_string(i) + "=some value";
  std::string longValue(300000, 'b');
  value += "; boundary=\"" + longValue + "\"";
  std::string out(longValue.size() + 8, '#');
  ASSERT_TRUE(GetHeaderParameter(value.c_str(), "boundary", &out[0], static_cast<int>(out.size())));
  EXPECT_EQ(longValue, std::string(out.c_str()));
  char small[128];
  EXPECT_FALSE(GetHeaderParameter(value.c_str(), "boundary", small, sizeof small));
  ASSERT_TRUE(GetHeaderParameter(value.c_str(), "p19999", small, sizeof small));
  EXPECT_STREQ("some value", small);
}

// A value of many unclosed and escaped quotes is split in one pass.
TEST(GetHeaderParameter, HostileQuotingStaysLinear) {
  std::string value = "a; x=1";
  for (int i = 0; i < 200000; ++i) value += "\\\"";
  char out[16];
  EXPECT_FALSE(GetHeaderParameter(value.c_str(), "name", out, sizeof out));
}

struct AnyFormCase {
  const char* value;
  const char* expected;  // null: not found
  ParameterForm form;
};

TEST(GetParameterAnyForm, ExtendedAndContinuedForms) {
  const ParameterForm P = ParameterForm::kPlain;
  const ParameterForm X = ParameterForm::kExtended;
  const AnyFormCase cases[] = {
      {"attachment; filename=\"a b.txt\"", "a b.txt", P},
      {"attachment; filename*=iso-8859-1''Gr%FC%DFe.png", "Gr\xFC\xDF" "e.png", X},
      {"attachment; filename*=UTF-8'de'%C3%A9", "\xC3\xA9", X},
      {"attachment; FILENAME*=''plain", "plain", X},
      {"attachment; filename*=no-quotes%41", "no-quotesA", X},
      {"attachment; filename*=\"utf-8''quoted%41\"", "quotedA", X},
      // The extended form wins over the plain one, wherever it stands.
      {"attachment; filename=old.txt; filename*=utf-8''new.txt", "new.txt", X},
      // Sections in any order, joined in number order; only section 0
      // carries the charset; plain sections are read as plain values.
      {"attachment; filename*1*=%DFe; filename*0*=iso-8859-1''Gr%FC; filename*2=\".png\"", "Gr\xFC\xDF" "e.png", X},
      {"attachment; filename*0=\"a b\"; filename*1=\" c\"", "a b c", X},
      {"attachment; filename*0*=utf-8''a; filename*2*=c", "a", X},  // stops at the first gap
      {"attachment; filename*1*=b; filename=plain", "plain", P},       // no section 0
      {"attachment; filename*0*=utf-8''a; filename*=utf-8''x", "a", X},
      // Escapes that are not escapes, and the zero byte, stay as written.
      {"attachment; filename*=utf-8''100%25%zz%4%00", "100%%zz%4%00", X},
      {"attachment; filename*x=1; filenames*=a; filename*0x=b", nullptr, P},
      {"inline", nullptr, P},
  };
  for (const AnyFormCase& c : cases) {
    char out[64];
    std::memset(out, '#', sizeof out);
    ParameterForm form = GetParameterAnyForm(c.value, "filename", out, sizeof out, sizeof out);
    SCOPED_TRACE(c.value);
    if (c.expected == nullptr) {
      EXPECT_EQ(ParameterForm::kNone, form);
      EXPECT_EQ('#', out[0]);
      EXPECT_FALSE(HasParameterAnyForm(c.value, "filename", 64));
      continue;
    }
    EXPECT_EQ(c.form, form);
    EXPECT_STREQ(c.expected, out);
    EXPECT_TRUE(HasParameterAnyForm(c.value, "filename", 64));
  }
}

TEST(GetParameterAnyForm, ResultsAreCutToTheBufferAndPlainValuesToTheLimit) {
  char out[6];
  EXPECT_EQ(ParameterForm::kExtended, GetParameterAnyForm("a; n*0*=''abc; n*1=defgh", "n", out, sizeof out, 128));
  EXPECT_STREQ("abcde", out);
  EXPECT_EQ(ParameterForm::kNone, GetParameterAnyForm("a; n=abcdef", "n", out, sizeof out, 6));
  EXPECT_EQ(ParameterForm::kPlain, GetParameterAnyForm("a; n=abcdef", "n", out, sizeof out, 128));
  EXPECT_STREQ("abcde", out);
  EXPECT_FALSE(HasParameterAnyForm("a; n=abcdef", "n", 6));
  EXPECT_TRUE(HasParameterAnyForm("a; n*=''abcdef", "n", 6));
  EXPECT_EQ(ParameterForm::kNone, GetParameterAnyForm(nullptr, "n", out, sizeof out, 128));
  EXPECT_EQ(ParameterForm::kNone, GetParameterAnyForm("a; n=1", "n", out, 0, 128));
}

}  // namespace
}  // namespace ornamail
