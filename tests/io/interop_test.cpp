// Messages that other mail software reads right, and that read right from
// other mail software: messages composed here are read by Python's email
// package (policy.default), messages Python writes are read here. The
// tests run python3 when it is on the PATH and skip, saying so, when it
// is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "attach/attach_fixture.h"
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
  }
}

}  // namespace
}  // namespace ornamail_test
