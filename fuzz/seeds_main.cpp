// Writes the seed inputs of the fuzz corpora: messages this library
// composes and exports (headers with encoded words and folding,
// quoted-printable text, base64, x-uuencode and 7bit attachments, nested
// multiparts), and what the other targets read out of them, each in the
// layout its target reads. Usage: fuzz_seeds DIRECTORY, which receives
// one subdirectory per target.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ornamail.h"

namespace {

using ornamail_fuzz::InputWriter;

// Absolute path of the output directory. It has to be absolute because main changes into g_work
// before the first seed is written.
std::string g_out;
// Scratch directory, which main also makes the current directory. Exports and the files to attach
// are written here, so that they stay apart from the seeds.
std::string g_work;

// The number printed is the thread's last library error. After a failed file or directory
// operation it may therefore be left from an earlier call, or be 0.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_seeds: %s (error %u)\n", what.c_str(), MimeGetLastError());
  std::exit(1);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  if (!ornamail_fuzz::WriteFileBytes(path, bytes)) Fail("cannot write " + path);
}

// Two seeds of one target must not share a name, since both would be written to the same path.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = g_out + "/" + target;
  // The result is ignored because the directory exists from the target's second seed on. If it
  // really cannot be made, the write below fails and ends the run.
  mkdir(dir.c_str(), 0755);
  WriteBytes(dir + "/seed-" + name, bytes);
}

// Covers both failure values of the library, 0 and -1. MimeCreateMessagePart can be checked this
// way too: part 0 exists already, so a part added here has index 1 or more.
void Require(int result, const char* what) {
  if (result == 0 || result == -1) Fail(what);
}

// Goes through a file because the library exports only to a file or the clipboard. Each export
// truncates the same file, so the text is read back before the next one.
std::string Export(MessageHandle h) {
  const std::string path = g_work + "/message.eml";
  Require(MimeExportMessageA(h, path.c_str()), "export");
  return ornamail_fuzz::ReadFileBytes(path);
}

// Attaches by a name relative to the work directory, which is the current
// directory, so that no local path reaches a begin line.
void AttachFile(MessageHandle h, const std::string& name, const std::string& bytes, unsigned option) {
  WriteBytes(g_work + "/" + name, bytes);
  Require(MimeAttachFileExA(h, name.c_str(), option), "attach");
}

std::string BinaryBytes(size_t count) {
  std::string bytes;
  // A fixed start value gives the same bytes in every run, and a shorter result is the beginning
  // of a longer one. The start must not be 0, because shifts and xors would keep it 0 for good.
  uint32_t state = 2463534242u;
  for (size_t i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Takes the top byte of the state. The first state is 0x2B1F4D63, so the first byte is 0x2B.
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// The messages

struct Message {
  // Becomes part of the seed's file name, so it must differ between messages.
  std::string name;
  std::string text;  // as exported
};

MessageHandle NewMessage() {
  MessageHandle h = MimeCreateMessage();
  if (h == -1) Fail("create");
  return h;
}

// The message `h` holds, exported, under `name`; `h` is deleted.
Message Finished(const char* name, MessageHandle h) {
  Message m{name, Export(h)};
  MimeDeleteMessage(h);
  return m;
}

Message PlainMessage() {
  MessageHandle h = NewMessage();
  // A \x escape takes in every hex digit that follows it. The letter after such a byte must not be
  // one of a to f, or the literal has to be split there.
  Require(MimeSetMessageHeaderA(h, "From", "J\xfcrgen M\xfcller <j@example.org>"), "From");
  Require(MimeSetMessageHeaderA(h, "To", "alice@example.com, \"Bob, B.\" <bob@example.com>"), "To");
  Require(MimeSetMessageHeaderA(h, "Subject",
                                "A subject long enough to be folded when it is written out, with caf\xe9 and "
                                "na\xefve words"),
          "Subject");
  // DateSeeds cuts this field out of the exported header block again, so this message needs a
  // Date.
  Require(MimeSetMessageDateA(h, "Mon, 01 Jan 2001 12:00:45 -0500", 0), "Date");
  // Puts a ready-made encoded word beside a quoted string that holds an escaped quote.
  Require(MimeSetMessageHeaderA(h, "X-Custom", "=?iso-8859-1?Q?already_encoded?= and \"quoted\\\" text\""), "X");
  // Position -1 appends. The bare LF gets a CR when it is stored, so the export differs from this
  // literal.
  Require(MimeSetMessageTextA(h, -1, "Hello,\r\nthis is the body.\nA bare line end.\r\n\r\n-- \r\nsig\r\n"), "text");
  return Finished("plain", h);
}

Message QuotedPrintableMessage() {
  MessageHandle h = NewMessage();
  Require(MimeSetMessageHeaderA(h, "Content-Type", "text/plain; charset=iso-8859-1"), "type");
  // Must come before the text, because the library looks at the part's transfer encoding when it
  // stores text.
  Require(MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", "quoted-printable"), "encoding");
  // Each piece needs its own treatment in quoted-printable: the 8-bit letters and the equals sign
  // need escapes, 120 x's exceed the 76 characters of an encoded line, and a blank may not end a
  // line.
  Require(MimeSetMessageTextA(h, -1,
                              ("Caf\xe9 cr\xe8me = 1 + 1\r\n" + std::string(120, 'x') + " tail\r\ntrailing blank \r\n")
                                  .c_str()),
          "text");
  return Finished("quoted-printable", h);
}

Message AttachmentsMessage() {
  MessageHandle h = NewMessage();
  Require(MimeSetMessageHeaderA(h, "Subject", "three attachments"), "Subject");
  // Set while the message still has one part. The first attachment then moves this text into part
  // 1 and makes part 0 the multipart container.
  Require(MimeSetMessageTextA(h, -1, "See the files.\r\n"), "text");
  AttachFile(h, "image.gif", "GIF89a" + BinaryBytes(300), MIME_ATTACH_DEFAULT);
  AttachFile(h, "data.bin", BinaryBytes(100), MIME_ATTACH_UUENCODE);
  AttachFile(h, "notes.txt", "plain notes\r\nsecond line\r\n", MIME_ATTACH_DEFAULT);
  return Finished("attachments", h);
}

Message NestedMessage() {
  MessageHandle h = NewMessage();
  Require(MimeSetMessageTextA(h, -1, "outer body\r\n"), "text");
  AttachFile(h, "a.txt", "first\r\n", MIME_ATTACH_BASE64);
  // The attachment left parts 0 to 2: the container, the old body and a.txt. This adds part 3,
  // which becomes the inner container, and the two alternatives follow as parts 4 and 5.
  Require(MimeCreateMessagePart(h), "part");
  // Has to be set before the next part is created, since a part belongs to the boundary in force
  // at its creation.
  Require(MimeSetMessageHeaderA(h, "Content-Type", "multipart/alternative; boundary=\"inner-boundary\""), "inner");
  Require(MimeCreateMessagePart(h), "part");
  Require(MimeSetMessageTextA(h, -1, "plain alternative\r\n"), "text");
  Require(MimeCreateMessagePart(h), "part");
  Require(MimeSetMessageHeaderA(h, "Content-Type", "text/html; charset=us-ascii"), "html");
  Require(MimeSetMessageTextA(h, -1, "<p>html alternative</p>\r\n"), "text");
  return Finished("nested", h);
}

// ---------------------------------------------------------------------------
// Seeds per target

std::string HeaderBlock(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }

// The body of the first part whose header block holds `marker`.
std::string BodyAfter(const std::string& message, const std::string& marker) {
  size_t at = message.find(marker);
  if (at == std::string::npos) Fail("no " + marker + " in a seed message");
  size_t start = message.find("\r\n\r\n", at) + 4;
  // The line break before a delimiter line belongs to the delimiter, so the body ends in front of
  // it.
  size_t end = message.find("\r\n--", start);
  return message.substr(start, end - start);
}

void MessageSeeds(const std::vector<Message>& messages) {
  for (const Message& m : messages) {
    // The remainder by 1000 keeps the names short: the two words give the suffixes 1 and 769.
    // Another word needs a remainder of its own.
    for (uint32_t splitter : {1u, 0x9E3779B9u}) {
      InputWriter parser;
      parser.Word(splitter);
      parser.Bytes(m.text);
      Seed("parser", m.name + "-" + std::to_string(splitter % 1000), parser.bytes());
    }
    Seed("extract", m.name, m.text);
    InputWriter headers;
    headers.Bytes(HeaderBlock(m.text));
    headers.Bytes("\x01X-Set:caf\xe9 value\n\x01Subject:=?iso-8859-1?Q?x?= plain\n");
    Seed("header_line", m.name, headers.bytes());
  }
}

void EncodedWordSeeds(const std::vector<Message>& messages) {
  const std::string values[] = {
      "caf\xe9 and na\xefve words, (Caf\xe9.)",
      "J\xfcrgen M\xfcller <j@example.org>, \"M\xfcller, J.\" <m@x.org>",
      HeaderBlock(messages[0].text),
  };
  // Numbers the seeds 0 to 5: three values, each written first with the flag false and then with
  // it true.
  int n = 0;
  for (const std::string& value : values) {
    for (bool structured : {false, true}) {
      InputWriter w;
      w.Flag(structured);
      w.Range(1, 4096, 4096);
      w.Range(1, 4096, 30);
      w.Bytes(value);
      Seed("encoded_words", std::to_string(n++), w.bytes());
    }
  }
}

void CodecSeeds(const std::vector<Message>& messages) {
  const std::string base64 = BodyAfter(messages[2].text, "image/gif");
  // This message has a single part, so its body is everything after the empty line and no
  // delimiter has to be looked for.
  const std::string quoted = messages[1].text.substr(messages[1].text.find("\r\n\r\n") + 4);
  const std::string raw = BinaryBytes(200);
  // Indexed by op, so the array, the loop bound and the upper limit of the first Range must change
  // together.
  const std::string inputs[] = {base64, base64, quoted, quoted, raw, "caf\xe9 = x\r\n" + std::string(100, 'y')};
  for (int op = 0; op < 6; ++op) {
    InputWriter w;
    w.Range(0, 5, op);
    w.Range(0, 64, 7);
    w.Word(0x12345678u);
    w.Bytes(inputs[op]);
    Seed("codecs", std::to_string(op), w.bytes());
  }
}

void DateSeeds(const std::vector<Message>& messages) {
  std::vector<std::string> texts;
  // 0 is left out because MimeFormatDateA takes it as the current time, which would change the
  // seeds from run to run. 1 and 2147483647 are the ends of what remains.
  for (int32_t time : {1, 978307200, 2147483647, 1000000000}) {
    char text[64];
    for (int32_t zone : {0, 18000, -19800}) {
      // The zone is printed as given and does not shift the clock. With TZ at UTC, 978307200 and
      // 18000 give "Mon, 01 Jan 2001 00:00:00 -0500".
      if (MimeFormatDateA(time, zone, text, sizeof text) != nullptr) texts.push_back(text);
    }
  }
  const std::string block = HeaderBlock(messages[0].text);
  size_t at = block.find("Date: ");
  // Skips the six characters of "Date: " and stops before the line break, which leaves only the
  // date text.
  texts.push_back(block.substr(at + 6, block.find("\r\n", at) - at - 6));
  texts.push_back("5/6/07 1:30 pm");
  for (size_t i = 0; i < texts.size(); ++i) {
    InputWriter w;
    // Rotates through the three choices: text 12, the date from the header, gets 0 and text 13,
    // the loose form, gets 1.
    w.Pick(3, i % 3);
    w.Range(1, 80, 40);
    w.Bytes(texts[i]);
    Seed("dates", std::to_string(i), w.bytes());
  }
}

// Attach seeds follow the scenario layout of attach_fuzz.cpp.
void AttachSeeds() {
  struct Case {
    const char* name;
    int option;      // index into the target's options
    int extension;   // index into the target's extensions
    bool mimeTypes;
    std::string bytes;
  };
  const Case cases[] = {
      {"text-7bit", 0, 2, false, "plain text\r\nwith lines\r\n"},
      {"binary-base64", 1, 1, false, BinaryBytes(400)},
      {"image-uuencode", 2, 3, false, "GIF89a" + BinaryBytes(100)},
      {"sniffed", 3, 0, false, "no extension, printable\r\n"},
      {"mime-types", 0, 6, true, "typed by the mime.types file\r\n"},
  };
  for (const Case& c : cases) {
    InputWriter w;
    w.Range(0, 15, 0);          // no failure
    w.Flag(false);              // the A form
    w.Range(0, 3, 1);           // the Ex call
    w.Pick(5, static_cast<size_t>(c.option));
    w.Range(0, 7, 1);           // an extension from the list
    w.Pick(9, static_cast<size_t>(c.extension));
    w.Range(0, 3, c.mimeTypes ? 0 : 1);
    // Written only when the choice before it is 0, so the two lines must change together. The
    // content has a comment line, a type with two extensions and a message type, a kind the
    // library refuses to attach.
    if (c.mimeTypes) w.Text(200, "# seed\ntext/x-fuzz fzz txt\nmessage/rfc822 eml\n");
    w.Range(0, 3, 1);           // no registration
    w.Range(0, 3, 1);           // no fault
    w.Text(256, "the body before the attachment\r\n");
    w.Bytes(c.bytes);
    Seed("attach", c.name, w.bytes());
  }
}

// API seeds follow the step layout of api_fuzz.cpp: a few sequences that
// compose, attach-free, and read back.
void ApiSeeds() {
  InputWriter compose;
  // The numbers index the target's list of header names, so a reordering there changes what this
  // seed does.
  for (int name : {1, 2, 0, 3}) {        // From, To, Subject, Content-Type
    compose.Range(0, 19, 3);             // set a header
    compose.Flag(name == 0);             // the W form for Subject
    compose.Range(0, 7, 1);
    compose.Pick(14, static_cast<size_t>(name));
    compose.Flag(true);
    compose.Pick(13, static_cast<size_t>(name == 3 ? 2 : 9));
  }
  compose.Range(0, 19, 8);               // set text
  compose.Range(0, 3, 2);
  // -1 is the lowest value of the range and, as a text position, means append.
  compose.Range(-1, 600, -1);
  compose.Flag(true);
  compose.Pick(13, 11);
  compose.Range(0, 19, 0);               // create parts
  compose.Range(0, 19, 0);
  compose.Range(0, 19, 14);              // export and import
  compose.Range(0, 3, 1);
  compose.Flag(false);
  compose.Flag(true);
  compose.Range(0, 19, 12);              // walk the headers
  compose.Range(1, 511, 100);
  compose.Flag(true);
  Seed("api", "compose", compose.bytes());

  // Here the step number 19 comes first, with its own arguments, and the steps to create a part
  // and to parse follow it.
  InputWriter faults;
  faults.Range(0, 19, 19);               // under a fault
  faults.Flag(true);
  faults.Range(1, 16, 2);
  faults.Flag(false);
  faults.Range(0, 19, 0);                // create a part
  faults.Range(0, 19, 15);               // parse
  faults.Flag(true);
  faults.Pick(13, 0);
  faults.Flag(true);
  faults.Range(0, 3, 0);
  Seed("api", "faults", faults.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIRECTORY\n");
    return 2;
  }
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) Fail("cannot read the current directory");
  // A relative argument is resolved against the starting directory, which has to be read before
  // the chdir below.
  g_out = argv[1][0] == '/' ? std::string(argv[1]) : std::string(here) + "/" + argv[1];
  mkdir(g_out.c_str(), 0755);
  g_work = ornamail_fuzz::MakeScratchDirectory("seeds");
  if (chdir(g_work.c_str()) != 0) Fail("cannot enter " + g_work);
  // Replaces a value inherited from the environment, so the caller's own setting does not decide
  // the attachments' types. It is set before the messages are built, as attaching looks types up.
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  // Local time is then the same on every machine, which keeps the formatted dates of DateSeeds
  // alike.
  setenv("TZ", "UTC0", 1);
  // Has to come before the messages are built, because MimeCreateMessage returns -1 on a library
  // that was never initialised.
  MimeInitializeA(nullptr, nullptr);
  // The order matters: EncodedWordSeeds and DateSeeds take element 0, and CodecSeeds takes
  // elements 1 and 2. New messages belong at the end.
  const std::vector<Message> messages = {PlainMessage(), QuotedPrintableMessage(), AttachmentsMessage(),
                                         NestedMessage()};
  MessageSeeds(messages);
  EncodedWordSeeds(messages);
  CodecSeeds(messages);
  DateSeeds(messages);
  AttachSeeds();
  ApiSeeds();
  MimeUninitialize();
  return 0;
}
