/*
 * Produces the benchmark inputs, each held in memory and also written to a file in a temporary
 * directory of its own. Corpus messages are read from disk; the others are generated from fixed
 * text and fixed seeds, so their bytes are the same in each run. The generators build the complete
 * text first and hand it to Add, the one place that writes the file and records the input. Scratch
 * names files in the same directory, which the destructor removes with all its contents.
 */
#include "bench/compare/inputs.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace compare {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBase64LineBytes = 57;  // 76 characters per line, as mail programs write them
// A full line becomes 60 characters after a length character of 45 + 32 = 77, which is 'M'.
constexpr size_t kUuencodeLineBytes = 45;
// The '=' obliges the header to quote the boundary. Base64 lines cannot contain it, as their
// alphabet has no '-' or '_'.
constexpr char kBoundary[] = "----=_Part_4711_0815.1700000000000";

// Takes 8 bytes from a draw, low byte first whatever the machine's byte order, then one draw per
// leftover byte: a count of 10 uses three draws. The caller's generator advances, so later output
// depends on earlier calls.
std::string RandomBytes(std::mt19937_64& random, size_t count) {
  std::string bytes(count, '\0');
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t word = random();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(word >> (8 * k));
  }
  for (; i < count; ++i) bytes[i] = static_cast<char>(random());
  return bytes;
}

void AppendBase64(std::string* out, const std::string& data) {
  // 78 is a full line of 76 characters with its CRLF, and the 80 covers a last partial line, so
  // the loop does not reallocate a large string.
  out->reserve(out->size() + data.size() / kBase64LineBytes * 78 + 80);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  for (size_t line = 0; line < data.size(); line += kBase64LineBytes) {
    const size_t end = std::min(data.size(), line + kBase64LineBytes);
    size_t i = line;
    for (; i + 3 <= end; i += 3) {
      // Three bytes form 24 bits that are cut into four 6-bit indexes: "Man" becomes "TWFu".
      const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
      out->push_back(kBase64Alphabet[v >> 18]);
      out->push_back(kBase64Alphabet[(v >> 12) & 63]);
      out->push_back(kBase64Alphabet[(v >> 6) & 63]);
      out->push_back(kBase64Alphabet[v & 63]);
    }
    // Since 57 is a multiple of 3, this happens on the last line at most. One leftover byte gives
    // two characters and "==", two give three and "=": "M" becomes "TQ==".
    if (i < end) {
      const unsigned v = (p[i] << 16) | (i + 1 < end ? p[i + 1] << 8 : 0);
      out->push_back(kBase64Alphabet[v >> 18]);
      out->push_back(kBase64Alphabet[(v >> 12) & 63]);
      out->push_back(i + 1 < end ? kBase64Alphabet[(v >> 6) & 63] : '=');
      out->push_back('=');
    }
    out->append("\r\n");
  }
}

void AppendUuencode(std::string* out, const std::string& data, const char* name) {
  *out += "begin 644 ";
  *out += name;
  *out += "\r\n";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  // Zero is written as a backquote instead of a space, because spaces at the end of a line can get
  // lost in mail.
  auto put = [out](unsigned v) { out->push_back(static_cast<char>(v == 0 ? '`' : v + 32)); };
  for (size_t line = 0; line < data.size(); line += kUuencodeLineBytes) {
    const size_t count = std::min(kUuencodeLineBytes, data.size() - line);
    // The length character counts data bytes, not characters. 64 KiB end in a line of 16 bytes,
    // marked '0'.
    out->push_back(static_cast<char>(count + 32));
    for (size_t i = 0; i < count; i += 3) {
      // A short last group is filled up with zeros and still written as four characters; the
      // length at the start of the line tells a decoder how many bytes are real. "Cat" becomes
      // "0V%T".
      const unsigned b0 = p[line + i];
      const unsigned b1 = i + 1 < count ? p[line + i + 1] : 0;
      const unsigned b2 = i + 2 < count ? p[line + i + 2] : 0;
      put(b0 >> 2);
      put(((b0 & 3) << 4) | (b1 >> 4));
      put(((b1 & 15) << 2) | (b2 >> 6));
      put(b2 & 63);
    }
    *out += "\r\n";
  }
  *out += "`\r\nend\r\n";
}

std::string Words(std::mt19937_64& random, int lines) {
  static const char* const kWords[] = {"the",  "ship", "left", "orbit", "at",    "dawn", "and",
                                       "crew", "sent", "word", "home",  "about", "it"};
  std::string text;
  for (int line = 0; line < lines; ++line) {
    std::string words;
    // Words are added until the line has at least 66 characters. The longest word has 5, so a line
    // ends at 71 or fewer.
    while (words.size() < 66) {
      if (!words.empty()) words += ' ';
      words += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    text += words + "\r\n";
  }
  return text;
}

// Quoted-printable lines of Latin-1 text, with soft line breaks.
std::string QuotedPrintableText(int lines) {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    // The pass makes one logical line out of two: the '=' before the CRLF is the soft break, "=3D"
    // is a literal equals sign, and the other escapes stand for Latin-1 bytes.
    text += "Caf=E9 cr=E8me br=FBl=E9e, na=EFve fa=E7ade, =3D and a long line that goes=\r\n";
    text += " on past its soft line break to the end=2E\r\n";
  }
  return text;
}

std::string MainHeader(const std::string& subject) {
  // No blank line follows the last field, so a caller can append fields of its own and has to end
  // the header itself.
  return "Return-Path: <sender@example.org>\r\n"
         "Received: from mail.example.org (mail.example.org [192.0.2.7])\r\n"
         "\tby mx.example.com with ESMTPS id 4711; Tue, 14 Nov 2023 09:15:00 +0100\r\n"
         "From: Sender Name <sender@example.org>\r\n"
         "To: Recipient <recipient@example.com>\r\n"
         "Subject: " + subject + "\r\n"
         "Date: Tue, 14 Nov 2023 09:14:58 +0100\r\n"
         "Message-ID: <bench.4711@example.org>\r\n"
         "MIME-Version: 1.0\r\n";
}

}  // namespace

Inputs::Inputs() {
  std::random_device device;
  // The random part of the name keeps runs at the same time out of each other's files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ornamail-compare-" + std::to_string(device()) + std::to_string(device()));
  std::filesystem::create_directories(dir);
  directory_ = dir.string();
}

Inputs::~Inputs() {
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string Inputs::Scratch(const std::string& name) const {
  // Forms the path and creates nothing.
  return (std::filesystem::path(directory_) / name).string();
}

// Takes the bytes by value and moves them on, so a large generated text is not copied. Names
// should be unique, since the file name is derived from them and a repeated one overwrites the
// earlier file.
void Inputs::Add(const std::string& name, std::string bytes, bool isMessage) {
  Input input{name, Scratch(name + (isMessage ? ".eml" : ".bin")), std::move(bytes), isMessage};
  std::ofstream file(input.path, std::ios::binary);
  file.write(input.bytes.data(), static_cast<std::streamsize>(input.bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + input.path);
  inputs_.push_back(std::move(input));
}

bool Inputs::AddCorpusMessage(const std::string& corpusDirectory, const std::string& fileName) {
  std::ifstream file(std::filesystem::path(corpusDirectory) / fileName, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // "startrek.eml" becomes "startrek", the name that the case labels and targets use.
  std::string name = fileName.substr(0, fileName.rfind('.'));
  Add(name, bytes.str(), true);
  return true;
}

void Inputs::AddBigMessage(const std::string& name, size_t attachmentBytes) {
  // One generator feeds the text, the uuencoded part and the base64 part in that order, so a
  // change to an earlier part also changes the random bytes of the later ones.
  std::mt19937_64 random(57);
  std::string text = MainHeader("the quarterly figures, with the data attached");
  text += "Content-Type: multipart/mixed; boundary=\"" + std::string(kBoundary) + "\"\r\n\r\n";
  text += "This is a multi-part message in MIME format.\r\n";
  // The leading CRLF belongs to the delimiter and not to the body before it, so a body that ends
  // its own last line is followed by an empty line here.
  const std::string delimiter = "\r\n--" + std::string(kBoundary) + "\r\n";
  text += delimiter + "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
  text += Words(random, 200);
  text += delimiter + "Content-Type: text/plain; charset=iso-8859-1\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
  text += QuotedPrintableText(200);
  text += delimiter + "Content-Type: application/octet-stream; name=\"notes.bin\"\r\n"
                      "Content-Transfer-Encoding: x-uuencode\r\n"
                      "Content-Disposition: attachment; filename=\"notes.bin\"\r\n\r\n";
  AppendUuencode(&text, RandomBytes(random, 64 * 1024), "notes.bin");
  text += delimiter + "Content-Type: application/octet-stream; name=\"figures.dat\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n"
                      "Content-Disposition: attachment; filename=\"figures.dat\"\r\n\r\n";
  AppendBase64(&text, RandomBytes(random, attachmentBytes));
  // The two hyphens after the boundary mark the end of the multipart.
  text += "\r\n--" + std::string(kBoundary) + "--\r\n";
  Add(name, std::move(text), true);
}

void Inputs::AddRecipientsMessage(const std::string& name, int recipients) {
  std::string text = MainHeader("a note to everyone");
  text += "Cc:";
  // Each address stands on a line of its own that begins with a space, which makes it a
  // continuation of the one Cc field. The last address supplies the field's line end, so there has
  // to be at least one.
  for (int i = 0; i < recipients; ++i) {
    text += " Recipient Number " + std::to_string(i) + " <user" + std::to_string(i) + "@example.com>";
    text += i + 1 < recipients ? ",\r\n" : "\r\n";
  }
  text += "Content-Type: text/plain; charset=us-ascii\r\n\r\nHello, all of you.\r\n";
  Add(name, std::move(text), true);
}

void Inputs::AddFieldsMessage(const std::string& name, int fields) {
  std::string text = MainHeader("a message with many fields");
  // The number makes each field name distinct, so the message has that many different fields and
  // not one field repeated.
  for (int i = 0; i < fields; ++i) {
    text += "X-Field-" + std::to_string(i) + ": value number " + std::to_string(i) + " of the field\r\n";
  }
  text += "Content-Type: text/plain; charset=us-ascii\r\n\r\nMany fields above.\r\n";
  Add(name, std::move(text), true);
}

void Inputs::AddAttachFile(const std::string& name, size_t bytes) {
  // A seed of its own, so the file's bytes do not depend on which other inputs were made.
  std::mt19937_64 random(100);
  Add(name, RandomBytes(random, bytes), false);
}

}  // namespace compare
