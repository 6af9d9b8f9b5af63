// ornamail scan: the records of mbox files, Maildir folders and message
// files, their order whatever the threads, and the corpus as Python's
// email package reads it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace ornamail_test {
namespace {

using Json = nlohmann::ordered_json;

// Two messages: the first with encoded fields and quoted envelope lines in
// its body, the second multipart with an attachment and a Date field that
// names no date. The second starts at byte 216.
const char kMbox[] =
    "From a Mon Jan  1 00:00:00 2001\n"
    "From: =?utf-8?Q?J=C3=B6rg?= <j@example.com>\n"
    "To: b@example.com\n"
    "Subject: =?utf-8?B?R3LDvMOfZQ==?=\n"
    "Date: 2 Jan 2001 09:05:07 -0500\n"
    "Message-ID: <one@example.com>\n"
    "\n"
    ">From here\n"
    ">>From there\n"
    "\n"
    "From b Mon Jan  1 00:00:00 2001\n"
    "From: c@example.com\n"
    "Cc: d@example.com, e@example.com\n"
    "Date: garbage\n"
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n"
    "Content-Type: text/plain\n"
    "\n"
    "body\n"
    "--b\n"
    "Content-Type: application/octet-stream\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"hello.txt\"\n"
    "\n"
    "aGVsbG8=\n"
    "--b--\n";

// SHA-256 of "From here\r\n>From there\r\n", "body" and "hello".
constexpr char kUnquotedBodySha[] = "c84d4445201f1c5ef899543e363eeecbaf33350baf18ac787b9d8f502d7ddc00";
constexpr char kBodySha[] = "230d8358dc8e8890b4c58deeb62912ee2f20357ae92a5cc861b98e68fe31acb5";
constexpr char kHelloSha[] = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

std::vector<Json> Records(const std::string& output) {
  std::vector<Json> records;
  for (const std::string& line : Lines(output)) records.push_back(Json::parse(line));
  return records;
}

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

const std::vector<std::string> kRecordKeys = {"file", "offset", "message_id", "date", "from",
                                              "to",   "cc",     "subject",    "parts"};

class ScanTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(ScanTest, AnMboxGivesOneRecordPerMessageWithEveryKey) {
  WriteFile(dir_.File("box.mbox"), kMbox);
  const ToolRun run = RunTool({"scan", "--json", "box.mbox"}, "", dir_.path());
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::vector<Json> records = Records(run.out);
  ASSERT_EQ(2u, records.size()) << run.out;
  for (const Json& record : records) EXPECT_EQ(kRecordKeys, Keys(record));

  const Json first = {{"file", "box.mbox"},
                      {"offset", 0},
                      {"message_id", "<one@example.com>"},
                      {"date", "Tue, 02 Jan 2001 09:05:07 -0500"},
                      {"from", "J\xC3\xB6rg <j@example.com>"},
                      {"to", "b@example.com"},
                      {"cc", nullptr},
                      {"subject", "Gr\xC3\xBC\xC3\x9F" "e"},
                      {"parts", {{{"index", 0}, {"type", "text/plain"}, {"name", nullptr}, {"size", 24},
                                  {"sha256", kUnquotedBodySha}}}}};
  EXPECT_EQ(first, records[0]);
  const Json second = {{"file", "box.mbox"},
                       {"offset", 216},
                       {"message_id", nullptr},
                       {"date", nullptr},
                       {"from", "c@example.com"},
                       {"to", nullptr},
                       {"cc", "d@example.com, e@example.com"},
                       {"subject", nullptr},
                       {"parts",
                        {{{"index", 0}, {"type", "multipart/mixed"}, {"name", nullptr}, {"size", nullptr},
                          {"sha256", nullptr}},
                         {{"index", 1}, {"type", "text/plain"}, {"name", nullptr}, {"size", 4}, {"sha256", kBodySha}},
                         {{"index", 2}, {"type", "application/octet-stream"}, {"name", "hello.txt"}, {"size", 5},
                          {"sha256", kHelloSha}}}}};
  EXPECT_EQ(second, records[1]);

  // Read from standard input, the mailbox gives the same records.
  const ToolRun piped = RunTool({"scan", "--json", "-"}, kMbox);
  ASSERT_EQ(0, piped.exitCode) << piped.err;
  std::vector<Json> fromInput = Records(piped.out);
  ASSERT_EQ(2u, fromInput.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("-", fromInput[i]["file"]);
    fromInput[i]["file"] = "box.mbox";
    EXPECT_EQ(records[i], fromInput[i]);
  }
}

// A Maildir folder gives the messages of new/ and cur/, each by name; a
// file of its own gives one record at offset 0.
TEST_F(ScanTest, MaildirFoldersAndMessageFiles) {
  namespace fs = std::filesystem;
  for (const char* folder : {"mail/new", "mail/cur", "mail/tmp"}) fs::create_directories(dir_.File(folder));
  WriteFile(dir_.File("mail/new/2.host"), "Subject: new two\r\n\r\nx\r\n");
  WriteFile(dir_.File("mail/new/1.host"), "Subject: new one\r\n\r\nx\r\n");
  WriteFile(dir_.File("mail/cur/3.host:2,S"), "Subject: seen\r\n\r\nx\r\n");
  WriteFile(dir_.File("mail/cur/.hidden"), "Subject: not a message of the folder\r\n\r\n");
  WriteFile(dir_.File("mail/tmp/4.host"), "Subject: still being delivered\r\n\r\n");
  WriteFile(dir_.File("single.eml"), "Subject: single\r\nMessage-ID: <s@example.com>\r\n\r\nx\r\n");
  const ToolRun run = RunTool({"scan", "--json", "-j", "2", "mail", "single.eml"}, "", dir_.path());
  ASSERT_EQ(0, run.exitCode) << run.err;
  std::vector<std::pair<std::string, std::string>> seen;
  for (const Json& record : Records(run.out)) {
    EXPECT_EQ(kRecordKeys, Keys(record));
    EXPECT_EQ(0, record["offset"]);
    seen.emplace_back(record["file"], record["subject"]);
  }
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"mail/new/1.host", "new one"},
                                                                {"mail/new/2.host", "new two"},
                                                                {"mail/cur/3.host:2,S", "seen"},
                                                                {"single.eml", "single"}}),
            seen);
}

// The date is normalised as `ornamail date` gives it, or null where the
// message has none the library can read.
TEST_F(ScanTest, DatesAreNormalisedOrNull) {
  const std::pair<const char*, Json> cases[] = {
      {"Date: 2 Jan 2001 09:05:07 -0500 (EST)\r\n", "Tue, 02 Jan 2001 09:05:07 -0500"},
      {"Date: 31 Apr 2001 25:00\r\n", "Wed, 02 May 2001 01:00:00 +0000"},
      {"Date: garbage\r\n", nullptr},
      {"Date: 1 Jan 1960 10:00 +0000\r\n", nullptr},
      {"", nullptr},
  };
  std::vector<std::string> args = {"scan", "--json"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    args.push_back(dir_.File(std::to_string(i) + ".eml"));
    WriteFile(args.back(), "Subject: s\r\n" + std::string(cases[i].first) + "\r\nbody\r\n");
  }
  const ToolRun run = RunTool(args);
  ASSERT_EQ(0, run.exitCode) << run.err;
  const std::vector<Json> records = Records(run.out);
  ASSERT_EQ(std::size(cases), records.size());
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].second, records[i]["date"]) << cases[i].first;
}

TEST_F(ScanTest, AFailedMessageHasAnErrorObject) {
  WriteFile(dir_.File("picture.png"), "\x89PNG\r\n\x1a\n");
  const ToolRun run = RunTool({"scan", "--json", "picture.png", "missing.eml"}, "", dir_.path());
  EXPECT_EQ(1, run.exitCode);
  const std::vector<Json> records = Records(run.out);
  ASSERT_EQ(2u, records.size()) << run.out;
  EXPECT_EQ((Json{{"file", "picture.png"},
                  {"offset", 0},
                  {"error", {{"code", 26310}, {"text", "Unable to parse message data"}, {"reason", "not a mail message"}}}}),
            records[0]);
  EXPECT_EQ((Json{{"file", "missing.eml"},
                  {"offset", nullptr},
                  {"error",
                   {{"code", 26311}, {"text", "Unable to import message from specified file"}, {"reason", "no such file"}}}}),
            records[1]);
}

// However many threads read them, the records come in input order: files
// in the order given, Maildir files by name, mbox messages by offset. No
// progress line is drawn when standard error is no terminal, even for a
// long run.
TEST_F(ScanTest, RecordsComeInInputOrderWhateverTheThreads) {
  namespace fs = std::filesystem;
  std::string mbox;
  for (int i = 0; i < 1200; ++i) {
    mbox += "From x Mon Jan  1 00:00:00 2001\nSubject: m" + std::to_string(i) + "\n\n" +
            std::string(static_cast<size_t>(i % 7) * 300, 'z') + "\n\n";
  }
  WriteFile(dir_.File("box.mbox"), mbox);
  fs::create_directories(dir_.File("mail/cur"));
  for (int i = 0; i < 40; ++i) {
    WriteFile(dir_.File("mail/cur/" + std::to_string(1000 + i)), "Subject: f" + std::to_string(i) + "\r\n\r\nx\r\n");
  }
  const std::vector<std::string> inputs = {"mail", "box.mbox", "mail"};
  std::vector<std::string> args = {"scan", "--json", "-j", "1"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const ToolRun one = RunTool(args, "", dir_.path());
  ASSERT_EQ(0, one.exitCode) << one.err;
  EXPECT_EQ("", one.err);
  const std::vector<Json> records = Records(one.out);
  ASSERT_EQ(1280u, records.size());
  EXPECT_EQ("f0", records[0]["subject"]);
  EXPECT_EQ("m0", records[40]["subject"]);
  EXPECT_EQ("m1199", records[1239]["subject"]);
  EXPECT_EQ("f39", records[1279]["subject"]);
  for (const char* threads : {"3", "8"}) {
    args[3] = threads;
    const ToolRun many = RunTool(args, "", dir_.path());
    ASSERT_EQ(0, many.exitCode) << many.err;
    EXPECT_EQ(one.out, many.out) << threads << " threads";
  }
}

// On a terminal, work over 1,000 messages draws a progress line on
// standard error, ended when the work is; the records still go to
// standard output alone. The terminal is made by script(1).
TEST_F(ScanTest, OnATerminalAProgressLineIsDrawn) {
  bool ran = false;
  const std::string tty = RunShellCommand("script -qec tty /dev/null </dev/null 2>/dev/null", &ran);
  if (!ran || tty.find("/dev/") == std::string::npos) GTEST_SKIP() << "script(1) cannot give a terminal here";
  std::string mbox;
  for (int i = 0; i < 1001; ++i) mbox += "From x Mon Jan  1 00:00:00 2001\nSubject: m\n\nx\n\n";
  WriteFile(dir_.File("box.mbox"), mbox);
  const std::string scan = std::string(ORNAMAIL_TOOL) + " scan " + dir_.File("box.mbox") + " >" + dir_.File("out");
  bool ok = false;
  const std::string screen = RunShellCommand("script -qec '" + scan + "' /dev/null </dev/null", &ok);
  ASSERT_TRUE(ok) << screen;
  EXPECT_NE(std::string::npos, screen.find("\rscan: 1001 messages, 0.0 of 0.0 MB, ")) << screen;
  EXPECT_EQ(1001u, Lines(ReadFile(dir_.File("out"))).size());
}

// Every message of the corpus, read by scan and by Python's email package
// (policy.default): the same parts in the same order with the same types,
// and the same attachment names. The messages listed are where the
// library's reading differs, each for the reason given; any other
// difference fails.
TEST(ScanCorpusTest, AgreesWithPythonOnStructureAndNames) {
  if (!CorpusAvailable()) GTEST_SKIP() << "no corpus";
  if (!PythonAvailable()) GTEST_SKIP() << "python3 with its email package not found";
  std::vector<std::string> args = {"scan", "--json"};
  for (const char* folder : {"bench", "m4j", "mk-messages", "mp-legacy", "mp-malformed", "mp-rfc", "mp-thirdparty"}) {
    for (const std::string& file : CorpusFiles(folder)) args.push_back(file);
  }
  ScratchDir dir;
  const ToolRun scan = RunTool(args);
  ASSERT_NE(-1, scan.exitCode) << scan.err;
  WriteFile(dir.File("scan.jsonl"), scan.out);
  bool ok = false;
  const std::string compared = RunPythonScript("compare_scan.py", {dir.File("scan.jsonl")}, &ok);
  ASSERT_TRUE(ok) << compared;

  std::set<std::string> differing;
  size_t count = 0;
  for (const std::string& line : Lines(compared)) {
    if (line.compare(0, 9, "compared ") == 0) {
      count = std::stoul(line.substr(9));
      continue;
    }
    const size_t corpus = line.find("corpus/");
    ASSERT_NE(std::string::npos, corpus) << line;
    const std::string kind = line.substr(0, line.find(' '));
    differing.insert(kind + " " + line.substr(corpus + 7, line.find(':', corpus) - corpus - 7));
  }
  EXPECT_GT(count, 230u);
  const std::set<std::string> expected = {
      // No header field at all: not a message.
      "ERROR m4j/testmsgs_malformedHeader-noheader.msg",
      "ERROR m4j/testmsgs_malformedHeaderStartsBody-noheader.msg",
      // A part of a multipart/digest without a Content-Type is text/plain
      // to the library; Python gives such parts message/rfc822.
      "DIFF m4j/mimetools-testmsgs_multi-digest.msg",
      "DIFF m4j/testmsgs_multipartdigestnestedemptyparts.msg",
      "DIFF mp-rfc/004.eml",
      "DIFF mp-thirdparty/007.eml",
      // Boundaries of 128 bytes or more are not honoured by the library.
      "DIFF m4j/testmsgs_very-long-boundary.msg",
      "DIFF m4j/testmsgs_very-very-long-boundary.msg",
      // A type without a subtype is kept as written; Python makes it
      // text/plain (or keeps what follows a tab in the type).
      "DIFF bench/startrek.eml",
      "DIFF mk-messages/missing-subtype.txt",
      "DIFF mp-malformed/017.eml",
      // A byte-order mark before the first field: the library passes over
      // it, Python takes the header block for body text.
      "DIFF mk-messages/feedback-report.txt",
      // A header line without a colon: Python ends the header block there,
      // the library reads on.
      "DIFF mk-messages/issue358.txt",
      "DIFF mp-malformed/019.eml",
      // Malformed structure (boundaries doubled, missing, misplaced or
      // unclosed): each reader recovers in its own way.
      "DIFF m4j/mimetools-testmsgs_double-bound.msg",
      "DIFF m4j/mimetools-testmsgs_multi-frag.msg",
      "DIFF m4j/testmsgs_weird-boundary.msg",
      "DIFF mk-messages/empty-multipart.txt",
      "DIFF mp-malformed/000.eml",
      "DIFF mp-malformed/005.eml",
      "DIFF mp-malformed/007.eml",
      "DIFF mp-malformed/008.eml",
      "DIFF mp-malformed/009.eml",
      "DIFF mp-malformed/011.eml",
      "DIFF mp-malformed/012.eml",
      "DIFF mp-malformed/020.eml",
      "DIFF mp-malformed/021.eml",
  };
  EXPECT_EQ(expected, differing) << compared;
}

}  // namespace
}  // namespace ornamail_test
