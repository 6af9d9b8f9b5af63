// Importing and exporting a generated multipart message of about 50 MB:
// text parts with long folded headers, quoted-printable text, HTML with
// very long lines, and base64 attachments. The figures count the bytes of
// the message file per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "ornamail.h"

namespace {

// Both benchmarks share one message file, which Message() builds on first use, before any timed
// loop starts. The BenchMessage constructor strings together rounds of four generated parts,
// writes them out and then initialises the library, so a benchmark calls Message() before it
// creates a handle. Import reads the file repeatedly into one handle; export loads it once,
// untimed, and then writes one target file repeatedly.
constexpr size_t kMessageSize = 50u * 1024 * 1024;
// The pair =_ cannot occur in quoted-printable or base64 content, so no such line can pass for a
// delimiter.
constexpr char kBoundary[] = "=_bench_boundary_0001";

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string TextPart(std::mt19937_64& random) {
  std::string part = "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
  for (int line = 0; line < 400; ++line) {
    // The limit is drawn anew for each character, so a line ends at 60 to 74 characters: at 60
    // only a draw of 0 stops it, at 74 any draw does.
    std::string words;
    while (words.size() < 60 + random() % 15) words += "lorem ipsum dolor "[random() % 12];
    part += words + "\r\n";
  }
  return part;
}

std::string QuotedPrintablePart() {
  std::string part =
      "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  // The final = is a soft line break, so all 400 lines decode to one long line, which "end"
  // closes.
  for (int line = 0; line < 400; ++line) part += "Caf=E9 cr=E8me br=FBl=E9e, na=EFve fa=E7ade =3D " + std::string(20, 'q') + "=\r\n";
  return part + "end\r\n";
}

std::string HtmlPart() {
  std::string part = "Content-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n<html>";
  for (int line = 0; line < 20; ++line) {
    part += "<p>";
    for (int cell = 0; cell < 600; ++cell) part += "<span class=\"c\">cell</span>";
    part += "</p>\r\n";
  }
  return part + "</html>\r\n";
}

std::string Base64Part(std::mt19937_64& random, size_t lines) {
  std::string part =
      "Content-Type: application/octet-stream; name=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"data.bin\"\r\n\r\n";
  // A line is 72 characters plus CRLF. As 72 is a multiple of 4, it decodes to 54 whole bytes
  // without padding.
  part.reserve(part.size() + lines * 74);
  for (size_t line = 0; line < lines; ++line) {
    for (int k = 0; k < 72; ++k) part += kBase64Alphabet[random() % 64];
    part += "\r\n";
  }
  return part;
}

// The generated message in a file, made once for the run and removed at
// exit.
class BenchMessage {
 public:
  BenchMessage() {
    directory_ = std::filesystem::temp_directory_path() /
                 ("ornamail-io-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory_);
    source_ = (directory_ / "message.eml").string();
    // The fixed seed gives the same message in every run, which keeps figures comparable.
    std::mt19937_64 random(7);
    std::string text = "From: Bench <bench@example.com>\r\nTo: a@example.com, b@example.com\r\n"
                       "Subject: a generated message for measuring import and export\r\n"
                       "References:";
    // The leading space makes each line after the first a continuation, so this is one field
    // folded over 200 lines.
    for (int i = 0; i < 200; ++i) text += " <message-" + std::to_string(i) + "@example.com>\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + std::string(kBoundary) +
            "\"\r\n\r\nThis is a multi-part message.\r\n";
    // The size is tested only between whole rounds of about 1.86 MB, so the message can pass the
    // limit by up to one round.
    while (text.size() < kMessageSize) {
      for (const std::string& part : {TextPart(random), QuotedPrintablePart(), HtmlPart(), Base64Part(random, 20000)}) {
        text += "\r\n--" + std::string(kBoundary) + "\r\n" + part;
      }
    }
    text += "\r\n--" + std::string(kBoundary) + "--\r\n";
    // Binary mode keeps each CRLF as it is, so size_ matches the file. The temporary stream closes
    // when this statement ends, before a benchmark reads the file.
    std::ofstream(source_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    size_ = text.size();
    MimeInitializeA(nullptr, nullptr);
  }
  // The library stays initialised until the process ends.
  ~BenchMessage() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  const std::string& source() const { return source_; }
  size_t size() const { return size_; }
  std::string Target() const { return (directory_ / "exported.eml").string(); }

 private:
  std::filesystem::path directory_;
  std::string source_;
  size_t size_ = 0;
};

BenchMessage& Message() {
  static BenchMessage message;
  return message;
}

void BM_ImportMessage(benchmark::State& state) {
  const BenchMessage& message = Message();
  const MessageHandle h = MimeCreateMessage();
  for (auto _ : state) {
    if (MimeImportMessageA(h, message.source().c_str()) != 1) state.SkipWithError("import failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
  state.counters["parts"] = MimeGetMessagePartCount(h);
  MimeDeleteMessage(h);
}
// Rates use wall-clock time, so waiting for the file counts as well as processor time.
BENCHMARK(BM_ImportMessage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_ExportMessage(benchmark::State& state) {
  const BenchMessage& message = Message();
  const MessageHandle h = MimeCreateMessage();
  if (MimeImportMessageA(h, message.source().c_str()) != 1) state.SkipWithError("import failed");
  const std::string target = message.Target();
  for (auto _ : state) {
    if (MimeExportMessageA(h, target.c_str()) != 1) state.SkipWithError("export failed");
  }
  std::error_code ignored;
  // The rate counts the bytes export wrote, which need not equal the source's size.
  const auto written = std::filesystem::file_size(target, ignored);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
  MimeDeleteMessage(h);
}
BENCHMARK(BM_ExportMessage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
