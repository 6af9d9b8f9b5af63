// Messages that other mail software reads right, and that read right from
// other mail software: messages composed here are read by Python's email
// package (policy.default), messages Python writes are read here. The
// tests run python3 when it is on the PATH and skip, saying so, when it
// is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "attach/attach_fixture.h"
#include "platform/utf8.h"
#include "support/message_dump.h"
#include "support/platform_expectations.h"
#include "ornamail.h"
#include "support/test_support.h"

namespace ornamail_test {
namespace {

const std::string kScripts = std::string(ORNAMAIL_SOURCE_DIR) + "/tests/io/python/";

bool PythonEmailAvailable() {
  bool ok = false;
  RunShellCommand("python3 -c \"import email.policy\" 2>&1", &ok);
  return ok;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs one of the Python scripts with its arguments; its output.
std::string RunScript(const std::string& script, const std::vector<std::string>& arguments) {
  std::string command = "python3 " + Quoted(kScripts + script);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  bool ok = false;
  std::string output = RunShellCommand(command + " 2>&1", &ok);
  EXPECT_TRUE(ok) << command << "\n" << output;
  return output;
}

// Latin-1 text as read_message.py prints it: in square brackets, the
// backslash and every byte outside printable ASCII escaped.
std::string Printed(const std::string& latin1) {
  std::string out = "[";
  for (unsigned char c : latin1) {
    char escape[8];
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "]";
}

// UTF-16 text as read_message.py prints it: each character outside
// printable ASCII as \xNN below 256, else as \u and its code point in at
// least four hexadecimal digits.
std::string PrintedWide(const std::u16string& text) {
  std::string out = "[";
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
    }
    char escape[16];
    if (code == '\\') {
      out += "\\\\";
    } else if (code >= 32 && code < 127) {
      out += static_cast<char>(code);
    } else {
      std::snprintf(escape, sizeof escape, code < 256 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(code));
      out += escape;
    }
  }
  return out + "]";
}

// UTF-8 bytes as UTF-16.
std::u16string FromUtf8(const std::string& bytes) {
  std::u16string text(bytes.size(), u'\0');
  text.resize(ornamail::platform::Utf8ToUtf16(bytes.data(), bytes.size(), &text[0], text.size(), true).written);
  return text;
}

std::u16string WideHeader(MessageHandle h, const char* name) {
  const MIMEWCHAR* value = MimeGetMessageHeaderW(h, Wide(name).c_str());
  return value == nullptr ? u"<none>" : std::u16string(reinterpret_cast<const char16_t*>(value));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Text with CR LF line ends made LF, as Python hands out text parts.
std::string WithLfLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

class InteropTest : public AttachTest {
 protected:
  void SetUp() override {
    AttachTest::SetUp();
    if (!PythonEmailAvailable()) GTEST_SKIP() << "python3 with its email package not found: interoperability not tested";
  }

  void Set(const char* name, const std::string& value) {
    ASSERT_EQ(1, MimeSetMessageHeaderA(h, name, value.c_str())) << name;
  }
};

// ---------------------------------------------------------------------------
// Composed here, read by Python

struct Attached {
  std::string name;   // Latin-1
  std::string bytes;
};

// A message with non-ASCII names holding commas, quotes and parentheses in
// From, To and Cc, a long non-ASCII Subject, a quoted-printable Latin-1
// body and attachments with ASCII, Latin-1 and long names, text and
// binary: Python reads the same addresses and names, the same bytes, and
// finds no defect.
TEST_F(InteropTest, ComposedMessagesReadTheSameInPython) {
  Set("From", "\"M\xfcller, J\xfcrgen\" <j@example.org>");
  Set("To", "Jos\xe9 M\xfcller <jose@example.org>, \"Zo\xeb \\\"Z\\\" \xdcnal\" <zoe@example.org>, plain@example.org");
  Set("Cc", "\"B\xfcro (Z\xfcrich)\" <office@example.org>, \"Smith, John\" <john@example.org>, "
            "Ren\xe9 <rene@example.org> (Gesch\xe4" "ftsf\xfchrer)");
  const std::string subject =
      "Gr\xfc\xdf" "e aus M\xfcnchen: \xc4rger mit Umlauten, (Klammern) und einem langen Betreff, der gefaltet wird";
  Set("Subject", subject);
  Set("Content-Type", "text/plain; charset=iso-8859-1");
  Set("Content-Transfer-Encoding", "quoted-printable");
  const std::string body = "Gr\xfc\xdf" "e,\r\neine Zeile mit = und \xe4\xf6\xfc, " + std::string(90, 'x') + "\r\nEnde.\r\n";
  ASSERT_GT(MimeSetMessageTextA(h, -1, body.c_str()), 0);
  const Attached attachments[] = {
      {"notes.txt", "plain ASCII notes\r\nsecond line\r\n"},
      {"Bild_Gr\xfc\xdf" "e.png", AllByteValues()},
      {std::string(40, 'n') + "\xe4" + std::string(50, 'm') + "_\xfc" "berlang.bin", RandomBytes(3000, 5)},
      {FileNamesMayHoldQuotes() ? "say \"hi\".txt" : "say hi.txt", "quoted"},
  };
  for (const Attached& attached : attachments) {
    ASSERT_EQ(1, MimeAttachFileA(h, MakeFile(attached.name, attached.bytes).c_str())) << attached.name;
  }
  const std::string message = files.File("composed.eml");
  ASSERT_EQ(1, MimeExportMessageA(h, message.c_str()));
  ScratchDir out;
  const std::string read = RunScript("read_message.py", {message, out.path()});

  std::string expected =
      "address From " + Printed("M\xfcller, J\xfcrgen") + " j@example.org\n"
      "address To " + Printed("Jos\xe9 M\xfcller") + " jose@example.org\n"
      "address To " + Printed("Zo\xeb \"Z\" \xdcnal") + " zoe@example.org\n"
      "address To [] plain@example.org\n"
      "address Cc " + Printed("B\xfcro (Z\xfcrich)") + " office@example.org\n"
      "address Cc [Smith, John] john@example.org\n"
      "address Cc " + Printed("Ren\xe9") + " rene@example.org\n"
      "subject " + Printed(subject) + "\n"
      "part 0 multipart/mixed -\n"
      "part 1 text/plain -\n";
  int index = 2;
  for (const Attached& attached : attachments) {
    const std::string type = attached.name.size() > 4 && attached.name.substr(attached.name.size() - 4) == ".txt"
                                 ? "text/plain"
                                 : attached.name.substr(attached.name.size() - 4) == ".png" ? "image/png"
                                                                                              : "application/octet-stream";
    expected += "part " + std::to_string(index++) + " " + type + " " + Printed(attached.name) + "\n";
  }
  // Python's only complaint is about the form older readers need: encoded
  // words inside the quoted name of a Content-Type, which it reads anyway.
  EXPECT_EQ(expected, read) << ReadFile(message);

  EXPECT_EQ(body, ReadFile(out.File("part-1.bin")));
  index = 2;
  for (const Attached& attached : attachments) {
    const std::string payload = ReadFile(out.File("part-" + std::to_string(index++) + ".bin"));
    EXPECT_TRUE(payload == attached.bytes) << attached.name << " " << Hex(payload);
  }
}

// ---------------------------------------------------------------------------
// Written by Python, read here

// A message Python writes: multipart/mixed holding a multipart/alternative
// (quoted-printable text, base64 HTML) and attachments whose names it
// writes in the RFC 2231 forms, continued when long, or quoted. The parts
// come in the same order and nesting, with the right names (as the UTF-8
// bytes Python labels them with) and the right bytes, also when the name
// is taken from the message for extraction.
TEST_F(InteropTest, MessagesWrittenByPythonReadRightHere) {
  ScratchDir out;
  const std::vector<std::string> written = Lines(RunScript("write_messages.py", {out.path()}));
  ASSERT_EQ(8u, written.size());
  ASSERT_EQ(1, MimeImportMessageA(h, out.File("message.eml").c_str()));
  ASSERT_EQ(8, MimeGetMessagePartCount(h));
  EXPECT_EQ("J\xc3\xbcrgen M\xc3\xbcller <j@example.org>", (MimeSetMessagePart(h, 0), Header(h, "From")));
  EXPECT_EQ("\"Smith, John\" <john@example.org>", Header(h, "To"));
  EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e aus Python", Header(h, "Subject"));
  EXPECT_EQ(u"J\u00fcrgen M\u00fcller <j@example.org>", WideHeader(h, "From"));
  EXPECT_EQ(u"Gr\u00fc\u00dfe aus Python", WideHeader(h, "Subject"));
  const int levels[] = {0, 0, 1, 1, 0, 0, 0, 0};
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  ScopedCurrentDirectory here(files.path());
  for (int index = 0; index < 8; ++index) {
    SCOPED_TRACE(written[static_cast<size_t>(index)]);
    std::istringstream fields(written[static_cast<size_t>(index)]);
    std::string word, type, name;
    int number = -1;
    fields >> word >> number >> type >> name;
    ASSERT_EQ(index, number);
    EXPECT_EQ(levels[index], m->parts[index]->boundaryLevel);
    ASSERT_NE(-1, MimeSetMessagePart(h, index));
    EXPECT_EQ(0u, Header(h, "Content-Type").find(type)) << Header(h, "Content-Type");
    if (type.compare(0, 10, "multipart/") == 0) continue;
    const std::string expected = ReadFile(out.File("expected-" + std::to_string(index) + ".bin"));
    const std::string target = files.File("extracted");
    ASSERT_EQ(1, MimeExtractFileA(h, target.c_str()));
    std::string extracted = ReadFile(target);
    if (type.compare(0, 5, "text/") == 0 && Header(h, "Content-Transfer-Encoding") != "base64") {
      extracted = WithLfLineEnds(extracted);
    }
    EXPECT_TRUE(extracted == expected) << Hex(extracted) << "\n" << Hex(expected);
    if (name == "-") continue;
    char found[256];
    ASSERT_EQ(1, MimeGetAttachedFileNameA(h, found, sizeof found));
    EXPECT_EQ(name, Hex(found));
    ASSERT_EQ(1, MimeExtractFileA(h, nullptr));
    EXPECT_TRUE(FileExists(files.File(found))) << found;
    MIMEWCHAR wideName[256];
    ASSERT_EQ(1, MimeGetAttachedFileNameW(h, wideName, 256));
    EXPECT_EQ(FromUtf8(found), std::u16string(reinterpret_cast<const char16_t*>(wideName)));
  }
}

// ---------------------------------------------------------------------------
// W text outside Latin-1, through set, export, import and read

// Cyrillic, Greek, CJK and emoji set through the W functions come back
// exactly after export and import, and Python reads the same characters:
// header text, addresses with phrases, a UTF-8 body, and attachments with
// such names, attached and extracted through W paths. (Each phrase fits in
// one encoded word: Python puts a blank between two adjacent encoded words
// of an address phrase, where RFC 2047 has readers drop the white space.)
TEST_F(InteropTest, WideTextSurvivesExportImportAndReadsTheSameInPython) {
  const std::u16string subject = u"\u041f\u0440\u0438\u0432\u0435\u0442, \u0391\u03b8\u03ae\u03bd\u03b1, "
                                 u"\u4f60\u597d, \u3053\u3093\u306b\u3061\u306f \U0001F600";
  const std::u16string from = u"\"\u0418\u0432\u0430\u043d\u043e\u0432, \u042f\u043d\" <d@example.org>";
  const std::u16string to = u"\u5c71\u7530 \u592a\u90ce <y@example.org>, M\u00fcller <m@example.org>";
  const std::u16string body = u"\u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5 \U0001F600\r\n\u4f60\u597d\r\n";
  const std::u16string names[] = {u"\u041e\u0442\u0447\u0451\u0442.txt", u"\u5199\u771f \U0001F4F7.png"};
  const std::string contents[] = {"report\r\n", AllByteValues()};
  auto set = [&](const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(1, MimeSetMessageHeaderW(h, Wide(name).c_str(), Wide(value.c_str()).c_str())) << Narrow(Wide(name).c_str());
  };
  set(u"Subject", subject);
  set(u"From", from);
  set(u"To", to);
  set(u"Content-Type", u"text/plain; charset=utf-8");
  set(u"Content-Transfer-Encoding", u"8bit");
  ASSERT_GT(MimeSetMessageTextW(h, -1, Wide(body.c_str()).c_str()), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(1, MimeAttachFileW(h, MakeWideFile(names[i], contents[i]).c_str()));
  ScratchDir out;
  const WideString message = Wide(out.path()) + Wide(u"/\u0441\u043e\u043e\u0431\u0449\u0435\u043d\u0438\u0435.eml");
  ASSERT_EQ(1, MimeExportMessageW(h, message.c_str()));

  MessageHandle read = MimeCreateMessage();
  ASSERT_EQ(1, MimeImportMessageW(read, message.c_str()));
  ASSERT_EQ(4, MimeGetMessagePartCount(read));
  EXPECT_EQ(subject, WideHeader(read, "Subject"));
  EXPECT_EQ(from, WideHeader(read, "From"));
  EXPECT_EQ(to, WideHeader(read, "To"));
  ASSERT_EQ(0, MimeSetMessagePart(read, 1));
  MIMEWCHAR text[128];
  EXPECT_GT(MimeGetMessageTextW(read, 0, text, 127), 0);
  EXPECT_EQ(body, std::u16string(reinterpret_cast<const char16_t*>(text)));
  ScopedCurrentDirectory here(files.path());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(PrintedWide(names[i]));
    ASSERT_NE(-1, MimeSetMessagePart(read, 2 + i));
    MIMEWCHAR name[64];
    ASSERT_EQ(1, MimeGetAttachedFileNameW(read, name, 64));
    EXPECT_EQ(names[i], std::u16string(reinterpret_cast<const char16_t*>(name)));
    std::filesystem::remove(WidePath(names[i]));
    ASSERT_EQ(1, MimeExtractFileW(read, nullptr));
    EXPECT_TRUE(ReadWideFile(names[i]) == contents[i]);
  }
  MimeDeleteMessage(read);

  // Python reads the file by a name it can give; copy it to one.
  std::filesystem::copy_file(std::filesystem::path(out.path()) /
                                 std::filesystem::path(u"\u0441\u043e\u043e\u0431\u0449\u0435\u043d\u0438\u0435.eml"),
                             out.File("message.eml"));
  ScratchDir parts;
  const std::string printed = RunScript("read_message.py", {out.File("message.eml"), parts.path()});
  const std::string expected = "address From " + PrintedWide(u"\u0418\u0432\u0430\u043d\u043e\u0432, \u042f\u043d") +
                               " d@example.org\n"
                               "address To " + PrintedWide(u"\u5c71\u7530 \u592a\u90ce") + " y@example.org\n"
                               "address To " + PrintedWide(u"M\u00fcller") + " m@example.org\n"
                               "subject " + PrintedWide(subject) + "\n"
                               "part 0 multipart/mixed -\n"
                               "part 1 text/plain -\n"
                               "part 2 text/plain " + PrintedWide(names[0]) + "\n"
                               "part 3 image/png " + PrintedWide(names[1]) + "\n";
  EXPECT_EQ(expected, printed) << ReadFile(out.File("message.eml"));
  std::string utf8Body(4 * body.size(), '\0');
  utf8Body.resize(ornamail::platform::Utf16ToUtf8(body.data(), body.size(), &utf8Body[0], utf8Body.size()).written);
  EXPECT_EQ(utf8Body, ReadFile(parts.File("part-1.bin")));
  EXPECT_TRUE(ReadFile(parts.File("part-3.bin")) == contents[1]);
}

}  // namespace
}  // namespace ornamail_test
