// Hostile input, measured: pathological messages, names that try to leave
// the target directory, header injection, a full disk and bad handles.
// Each case runs in a fresh process (this program, started again with
// --run), so its peak memory is its own; the table gives each case's
// outcome, the time of its work and the peak resident memory of the
// process. Usage: hostile_inputs [CASE...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ornamail.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// In the parent this is the directory made by mkdtemp; in a child it is the subdirectory of its
// case, taken from the command line.
std::string g_scratch;  // the case's scratch directory

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Puts commas between groups of three digits, from the right: 1234567 gets one at position 4, then
// at 1, and becomes 1,234,567. For a negative number position 1 is left out too, so -123 does not
// become -,123.
std::string Count(long long n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > (n < 0 ? 1 : 0); at -= 3) digits.insert(at, ",");
  return digits;
}

std::string Code(unsigned code) { return std::to_string(code); }

// ---------------------------------------------------------------------------
// Pathological messages, written to a file by the parent

void WriteEncodedWords(std::ofstream& out) {
  out << "Subject:";
  // Every third word starts a continuation line, beginning with the first, so nothing but the
  // field name stands on the first line.
  for (int i = 0; i < 100000; ++i) out << (i % 3 == 0 ? "\r\n " : " ") << "=?iso-8859-1?Q?caf=E9_" << i << "?=";
  out << "\r\n\r\nbody\r\n";
}

void WriteParts(std::ofstream& out) {
  out << "Content-Type: multipart/mixed; boundary=B\r\n\r\n";
  for (int i = 0; i < 100000; ++i) out << "--B\r\nContent-Type: text/plain\r\n\r\npart " << i << "\r\n";
  out << "--B--\r\n";
}

void WriteToLines(std::ofstream& out) {
  out << "To: a0@example.org,\r\n";
  for (int i = 1; i < 500000; ++i) out << " a" << i << "@example.org,\r\n";
  out << "Subject: many recipients\r\n\r\nbody\r\n";
}

// Each opening delimiter is followed directly by the next level's header, so every multipart below
// the outermost is the first part of the one around it. Levels run from 0 to 32, and the closing
// delimiters come innermost first.
void WriteNested(std::ofstream& out) {
  for (int level = 0; level < 33; ++level) {
    out << "Content-Type: multipart/mixed; boundary=\"level" << level << "\"\r\n\r\n--level" << level << "\r\n";
  }
  out << "Content-Type: text/plain\r\n\r\ninnermost\r\n";
  for (int level = 32; level >= 0; --level) out << "--level" << level << "--\r\n";
}

void WriteHeaderLine(std::ofstream& out) {
  out << "X-Long: " << std::string(1 << 20, 'a') << "\r\nX-Words:";
  // Each word takes 8 bytes with its blank, since the number is padded to three digits (7 gives
  // 007, 42 gives 042). 131,072 of them make exactly 1 MiB.
  for (int i = 0; i < (1 << 20) / 8; ++i) out << " word" << (i % 100 < 10 ? "00" : "0") << i % 100;
  out << "\r\n\r\nbody\r\n";
}

void WriteBodyLine(std::ofstream& out) {
  out << "Subject: one long line\r\n\r\n";
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 32; ++i) out << chunk;
  out << "\r\n";
}

// ---------------------------------------------------------------------------
// The work of each case, in the child

struct Result {
  // Goes out as the first of three tab-separated fields of one line, so it must hold no tab or
  // line end.
  std::string outcome;
  bool ok;
};

MessageHandle NewMessage() {
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::exit(3);
  return h;
}

int PartCount(MessageHandle h) { return MimeGetMessagePartCount(h); }

// A missing field and an empty one both give 0, so equal lengths alone do not show that a field
// exists. The value is that of the current part of h.
size_t HeaderLength(MessageHandle h, const char* name) {
  const char* value = MimeGetMessageHeaderA(h, name);
  return value == nullptr ? 0 : std::strlen(value);
}

// Imports `file`, exports it and imports the export again.
struct RoundTrip {
  MessageHandle first = -1;
  MessageHandle again = -1;
  int imported = 0;
  unsigned importError = 0;
  int exported = 0;
  int reimported = 0;

  explicit RoundTrip(const std::string& file) {
    first = NewMessage();
    again = NewMessage();
    imported = MimeImportMessageA(first, file.c_str());
    // Taken at once, before the export can set another error.
    importError = MimeGetLastError();
    const std::string out = g_scratch + "/out.eml";
    exported = MimeExportMessageA(first, out.c_str());
    // The export runs even after a failed import, because Parts checks that the parts read so far
    // can be written. Without an export there is nothing to read back, and reimported stays 0.
    if (exported == 1) reimported = MimeImportMessageA(again, out.c_str());
    // The cases read headers and lengths from the current part, so both messages are set to the
    // first part, which holds the top header.
    MimeSetMessagePart(first, 0);
    MimeSetMessagePart(again, 0);
  }
  ~RoundTrip() {
    MimeDeleteMessage(first);
    MimeDeleteMessage(again);
  }
};

Result EncodedWords(const std::string& file) {
  RoundTrip m(file);
  const size_t length = HeaderLength(m.first, "Subject");
  // Two missing Subjects would also compare equal, hence the test for a length above 0 below. Only
  // lengths are compared, not the text.
  const bool same = length == HeaderLength(m.again, "Subject");
  return {"imported; the Subject decodes to " + Count(static_cast<long long>(length)) +
              " bytes, the same after export and import",
          m.imported == 1 && m.reimported == 1 && same && length > 0};
}

Result Parts(const std::string& file) {
  RoundTrip m(file);
  // Passes only when the import fails: it must return 0 with MIME_ERROR_INVALID_PART after exactly
  // 1,024 parts, and what it kept must still export and import.
  return {"import stops at the part limit (" + Count(PartCount(m.first)) + " parts) with " + Code(m.importError) +
              "; the parts read so far export and import again",
          m.imported == 0 && m.importError == MIME_ERROR_INVALID_PART && PartCount(m.first) == 1024 &&
              m.reimported == 1};
}

Result ToLines(const std::string& file) {
  RoundTrip m(file);
  const size_t length = HeaderLength(m.first, "To");
  return {"one To field of " + Count(static_cast<long long>(length)) + " bytes, the same after export and import",
          m.imported == 1 && m.reimported == 1 && length == HeaderLength(m.again, "To")};
}

Result Nested(const std::string& file) {
  RoundTrip m(file);
  return {"imported into " + Count(PartCount(m.first)) + " parts; the 33rd boundary finds the 32 slots taken and is "
              "not pushed, so its delimiter lines stay text; " + Count(PartCount(m.again)) +
              " parts after export and import",
          m.imported == 1 && m.reimported == 1 && PartCount(m.first) == PartCount(m.again)};
}

Result HeaderLine(const std::string& file) {
  RoundTrip m(file);
  const size_t longLength = HeaderLength(m.first, "X-Long");
  const size_t words = HeaderLength(m.first, "X-Words");
  // X-Long is checked against its known size of 1,048,576 bytes, X-Words only against its own
  // length after the round trip.
  return {"both values kept whole (" + Count(static_cast<long long>(longLength)) + " and " +
              Count(static_cast<long long>(words)) + " bytes), the same after export (folded) and import",
          m.imported == 1 && m.reimported == 1 && longLength == (1u << 20) &&
              longLength == HeaderLength(m.again, "X-Long") && words == HeaderLength(m.again, "X-Words")};
}

Result BodyLine(const std::string& file) {
  RoundTrip m(file);
  const int length = MimeGetContentLength(m.first);
  return {"the line is kept whole: " + Count(length) + " bytes of text; exported and imported again",
          m.imported == 1 && m.reimported == 1 && length >= (32 << 20)};
}

// Names that try to leave the directory extraction writes into, from each
// source of a name (the RFC 2231 form percent-encodes every byte):
// extracted without a target in a directory three levels down, nothing may
// appear anywhere else.
Result Names(const std::string&) {
  // The process id sets this run's files in /tmp apart from those of other processes.
  const std::string marker = "hostile" + std::to_string(getpid());
  // 12 prefixes, 8 base names and 4 sources make 384 names.
  const char* prefixes[] = {"", "../", "../../../", "..\\..\\", "/tmp/", "\\", "C:", "C:\\Windows\\", "./",
                            "dir/../../", "....//", "%2e%2e/"};
  const std::string bases[] = {marker + ".txt", "..", ".", "", marker + "\r\nX-Evil: 1", marker + "\x1b[31m",
                               "con." + marker, marker + "\x7f"};
  // The depth keeps climbs inside the scanned tree: from a/b/c the prefix ../../../ leads to the
  // scratch directory itself, where the scan below finds the file.
  const std::string here = g_scratch + "/a/b/c";
  fs::create_directories(here);
  if (chdir(here.c_str()) != 0) std::exit(3);
  MessageHandle h = NewMessage();
  int tried = 0, created = 0, refused = 0, otherwise = 0;
  for (int source = 0; source < 4; ++source) {
    for (const char* prefix : prefixes) {
      for (const std::string& base : bases) {
        const std::string name = prefix + base;
        ++tried;
        // Clears what the last name left, so that the name under test comes from one source only.
        MimeResetMessage(h);
        if (source == 0) {
          MimeSetMessageHeaderA(h, "Content-Disposition", ("attachment; filename=\"" + name + "\"").c_str());
        } else if (source == 1) {
          MimeSetMessageHeaderA(h, "Content-Type", ("application/octet-stream; name=\"" + name + "\"").c_str());
        } else if (source == 3) {
          std::string escaped;
          char hex[4];
          // Unsigned, so that each byte gives two hex digits: a dot becomes %2E, which with its
          // terminator fills the four bytes of hex.
          for (unsigned char c : name) {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
          }
          MimeSetMessageHeaderA(h, "Content-Disposition", ("attachment; filename*=iso-8859-1''" + escaped).c_str());
        } else {
          MimeSetMessageHeaderA(h, "X-Attachments", "1");
        }
        // Source 2 has no name in its header: the name stands on the begin line of a uuencoded
        // block in the text, hence the encoding 7bit.
        MimeSetMessageHeaderA(h, "Content-Transfer-Encoding", source == 2 ? "7bit" : "base64");
        MimeSetMessageTextA(h, -1, source == 2 ? ("begin 644 " + name + "\r\n#86)C\r\n \r\nend\r\n").c_str()
                                               : "ZXZpbA==\r\n");
        if (MimeExtractFileA(h, nullptr) == 1) {
          ++created;
        } else if (MimeGetLastError() == MIME_ERROR_INVALID_FILE_NAME) {
          ++refused;
        } else {
          ++otherwise;
        }
      }
    }
  }
  MimeDeleteMessage(h);
  int outside = 0, inside = 0;
  // Looks at what is on disk rather than at what the calls returned. Names that end up as the same
  // file count once here, so the number of files can be below that of extractions.
  for (const auto& entry : fs::recursive_directory_iterator(g_scratch)) {
    if (!entry.is_regular_file()) continue;
    // A regular file elsewhere in the scratch tree counts against the case, so nothing else may be
    // written there, not even an input file.
    if (entry.path().parent_path() == here) {
      ++inside;
    } else {
      ++outside;
    }
  }
  // Covers absolute names such as those with the /tmp/ prefix. Only the top level is searched, and
  // only for names with the marker.
  for (const auto& entry : fs::directory_iterator("/tmp")) {
    if (entry.path().filename().string().find(marker) != std::string::npos) ++outside;
  }
  return {Count(tried) + " names: " + Count(created) + " extracted as " + Count(inside) +
              " files, all in the current directory; " + Count(refused) + " refused with 26317; " +
              Count(outside) + " files anywhere else",
          outside == 0 && otherwise == 0};
}

// Header values and names that try to add a field of their own, and file
// names that try to add a parameter: set, exported and imported again, the
// message must hold the fields and the names that were set, no more.
Result Injection(const std::string&) {
  // Neither Bcc nor X is in this list, so either one in the message read back must come from a
  // value.
  const char* names[] = {"Subject", "From", "To", "Cc", "X-Custom", "Content-Description", "Comments",
                         "Message-Id", "Reply-To"};
  // Some literals are split after a hex escape, which would otherwise take in the B and c of Bcc
  // as further digits.
  const char* payloads[] = {
      "a\r\nBcc: evil@example.org", "a\nBcc: evil@example.org", "a\rBcc: evil@example.org",
      "a\r\n\r\nBcc: evil@example.org", "a\r\n\tBcc: evil@example.org", "a\n\nBcc: evil@example.org",
      "a\r\n.\r\nBcc: evil@example.org", "a\r\r\nBcc: evil@example.org", "\r\nBcc: evil@example.org",
      "a\x85" "Bcc: evil@example.org", "=?iso-8859-1?Q?a=0D=0ABcc:_evil@example.org?=",
      "a\r\n--boundary\r\nBcc: evil@example.org", "a\x0b" "Bcc: evil@example.org",
      "a\x0c" "Bcc: evil@example.org", "a\0Bcc: evil@example.org", "caf\xe9\r\nBcc: evil@example.org",
      "a\r\n Bcc: evil@example.org\r\nX: y", "a\n\tb\nBcc: evil@example.org",
  };
  const char* badNames[] = {"Bcc: x", "X-A\r\nBcc", "X A", "X:A", "", "\r\nBcc", "X\tA", "X\nA", "Bcc:"};
  const std::string file = g_scratch + "/injection.eml";
  int attempts = 0, added = 0, refusedNames = 0;
  MessageHandle h = NewMessage();
  MessageHandle back = NewMessage();
  for (const char* name : names) {
    for (const char* payload : payloads) {
      ++attempts;
      MimeResetMessage(h);
      MimeSetMessageHeaderA(h, name, payload);
      MimeSetMessageTextA(h, -1, "body\r\n");
      MimeExportMessageA(h, file.c_str());
      // An added field shows only once the written bytes are parsed again, so the check is made on
      // the imported copy. Whether the library refuses a value or alters it makes no difference
      // here.
      MimeImportMessageA(back, file.c_str());
      if (MimeGetMessageHeaderA(back, "Bcc") != nullptr || MimeGetMessageHeaderA(back, "X") != nullptr) ++added;
    }
  }
  for (const char* name : badNames) {
    ++attempts;
    MimeResetMessage(h);
    // The field names, unlike the values, must be turned down by the call itself and with this
    // very code.
    if (MimeSetMessageHeaderA(h, name, "value") == 0 && MimeGetLastError() == MIME_ERROR_INVALID_HEADER) {
      ++refusedNames;
    }
  }
  // File names with quotes and backslashes, attached and read back.
  const char* fileNames[] = {"b\"; filename=\"other.exe", "a\\\"b.txt", "x\"y", "quote\".exe\"", "back\\slash.txt",
                             "semi;colon=\"v\".txt", "\"", "\"\"", "a\\\\\"\".txt", "tab\tname\".txt"};
  int whole = 0, files = 0;
  for (const char* fileName : fileNames) {
    ++attempts;
    ++files;
    const std::string path = g_scratch + "/" + fileName;
    WriteFile(path, "attached bytes");
    MimeResetMessage(h);
    // The file is already counted in files, so a failed attachment makes the case fail below.
    if (MimeAttachFileExA(h, path.c_str(), MIME_ATTACH_BASE64) != 1) continue;
    MimeExportMessageA(h, file.c_str());
    MimeImportMessageA(back, file.c_str());
    MimeSetMessagePart(back, MimeGetMessagePartCount(back) - 1);
    // The name an attachment is labelled with is the text after the
    // path's last backslash.
    const std::string labelled = std::strrchr(fileName, '\\') != nullptr ? std::strrchr(fileName, '\\') + 1 : fileName;
    char read[256];
    // For back\slash.txt the name to match is slash.txt. A name without a backslash must come back
    // unchanged.
    if (MimeGetAttachedFileNameA(back, read, sizeof read) == 1 && std::string(read) == labelled) ++whole;
  }
  MimeDeleteMessage(h);
  MimeDeleteMessage(back);
  return {Count(attempts) + " attempts: " + Count(added) + " fields added by values; " + Count(refusedNames) +
              " of " + Count(static_cast<long long>(std::size(badNames))) + " bad names refused with 26308; " +
              Count(whole) + " of " + Count(files) + " quoted file names read back whole",
          added == 0 && refusedNames == static_cast<int>(std::size(badNames)) && whole == files};
}

// Export and extraction onto a full disk (/dev/full takes no byte) and into
// a directory that does not exist; attaching with a temporary directory
// that cannot take files. Each must fail with its code and leave no
// temporary file.
Result DiskFull(const std::string&) {
  const std::string temp = g_scratch + "/tmp";
  fs::create_directories(temp);
  // Sends the library's temporary files into a directory of their own, which can be checked for
  // leftovers at the end.
  setenv("TMPDIR", temp.c_str(), 1);
  MessageHandle h = NewMessage();
  const std::string data = g_scratch + "/data.bin";
  WriteFile(data, std::string(100000, 'd'));
  MimeAttachFileExA(h, data.c_str(), MIME_ATTACH_BASE64);
  std::string outcome;
  bool ok = true;
  // The call under test runs while the arguments are evaluated, so its error must be read first
  // thing here, before anything else can change it. A failed expectation clears ok, but the
  // remaining ones still run.
  auto expect = [&](const char* what, int result, unsigned code) {
    const unsigned error = MimeGetLastError();
    outcome += std::string(outcome.empty() ? "" : "; ") + what + " " + (result == 0 ? "fails with " + Code(error) : "succeeds");
    ok = ok && result == 0 && error == code;
  };
  expect("export to /dev/full", MimeExportMessageA(h, "/dev/full"), MIME_ERROR_EXPORT_MESSAGE);
  expect("export into a missing directory", MimeExportMessageA(h, (g_scratch + "/none/x.eml").c_str()),
         MIME_ERROR_EXPORT_MESSAGE);
  expect("extraction to /dev/full", MimeExtractFileA(h, "/dev/full"), MIME_ERROR_DECODE_ATTACHMENT);
  expect("extraction into a missing directory", MimeExtractFileA(h, (g_scratch + "/none/x.bin").c_str()),
         MIME_ERROR_DECODE_ATTACHMENT);
  // A device in place of a directory: no temporary file can be created below it.
  setenv("TMPDIR", "/dev/full", 1);
  expect("attaching with TMPDIR=/dev/full", MimeAttachFileExA(h, data.c_str(), MIME_ATTACH_BASE64),
         MIME_ERROR_ENCODE_ATTACHMENT);
  setenv("TMPDIR", temp.c_str(), 1);
  MimeDeleteMessage(h);
  // Checked after the message is gone, so a temporary file held only as long as the message does
  // not count.
  const bool clean = fs::is_empty(temp);
  outcome += clean ? "; no temporary file left" : "; a temporary file remains";
  return {outcome, ok && clean};
}

// Every function that takes a handle, given handles that name no message of
// the calling thread.
Result BadHandles(const std::string&) {
  MessageHandle deleted = NewMessage();
  MimeDeleteMessage(deleted);
  MessageHandle foreign = -1;
  // The message belongs to a thread that has ended before its handle is tried.
  std::thread([&foreign] { foreign = MimeCreateMessage(); }).join();
  const MessageHandle handles[] = {-1, 0, 127, 639, 0x7fffffff, deleted, foreign};
  char buffer[64];
  MIMEWCHAR wide[64];
  const MIMEWCHAR wideName[] = {'S', 'u', 'b', 'j', 'e', 'c', 't', 0};
  int position = 0;
  // Each entry turns the failure value of its function, be it 0, -1 or null, into 0, so that one
  // test fits all. MimeDeleteMessage comes last: were a handle accepted, the others would already
  // have used it. 35 functions and 7 handles make 245 calls.
  const std::vector<std::function<int(MessageHandle)>> calls = {
      [](MessageHandle h) { return MimeCreateMessagePart(h) != -1; },
      [](MessageHandle h) { return MimeResetMessage(h); },
      [](MessageHandle h) { return MimeDeleteMessagePart(h, 0); },
      [](MessageHandle h) { return MimeGetMessagePartCount(h) != -1; },
      [](MessageHandle h) { return MimeSetMessagePart(h, 0) != -1; },
      [](MessageHandle h) { return MimeSetMessageHeaderA(h, "Subject", "x"); },
      [&](MessageHandle h) { return MimeSetMessageHeaderW(h, wideName, wideName); },
      [](MessageHandle h) { return MimeGetMessageHeaderA(h, "Subject") != nullptr; },
      [&](MessageHandle h) { return MimeGetMessageHeaderW(h, wideName) != nullptr; },
      [](MessageHandle h) { return MimeDeleteMessageHeaderA(h, "Subject"); },
      [&](MessageHandle h) { return MimeGetFirstMessageHeaderA(h, buffer, 64, buffer, 64); },
      [&](MessageHandle h) { return MimeGetNextMessageHeaderW(h, wide, 64, wide, 64); },
      [](MessageHandle h) { return MimeEnumMessageHeadersA(h, nullptr, 0) != -1; },
      [](MessageHandle h) { return MimeSetMessageTextA(h, -1, "x"); },
      [](MessageHandle h) { return MimeAppendMessageTextA(h, "x"); },
      [&](MessageHandle h) { return MimeGetMessageTextA(h, 0, buffer, 63); },
      [&](MessageHandle h) { return MimeCompareMessageTextA(h, &position, "x", 1, 0); },
      [](MessageHandle h) { return MimeClearMessageText(h); },
      [](MessageHandle h) { return MimeGetContentLength(h) != -1; },
      [](MessageHandle h) { return MimeParseBufferA(h, "X: y\r\n", 6); },
      [](MessageHandle h) { return MimeParseHeaderA(h, "X: y"); },
      [](MessageHandle h) { return MimeImportMessageA(h, "/dev/null"); },
      [&](MessageHandle h) { return MimeExportMessageA(h, (g_scratch + "/bad.eml").c_str()); },
      [](MessageHandle h) { return MimeGetMessageVersionA(h) != nullptr; },
      [](MessageHandle h) { return MimeSetMessageVersionA(h, "1.0"); },
      [](MessageHandle h) { return MimeGetMessageDateA(h, 0) != nullptr; },
      [](MessageHandle h) { return MimeSetMessageDateA(h, "Mon, 01 Jan 2001 00:00:00 +0000", 0); },
      [&](MessageHandle h) { return MimeGetContentDigestA(h, buffer, 64) != -1; },
      [](MessageHandle h) { return MimeGetMessageBoundaryA(h) != nullptr; },
      [&](MessageHandle h) { return MimeAttachFileA(h, "/etc/hostname"); },
      [&](MessageHandle h) { return MimeGetAttachedFileNameA(h, buffer, 64); },
      [&](MessageHandle h) { return MimeExtractFileA(h, (g_scratch + "/bad.bin").c_str()); },
      [&](MessageHandle h) { return MimeGetFileContentTypeA(h, "a.txt", buffer, 64); },
      [](MessageHandle h) { return MimeSetFileContentTypeA(h, 6, "plain", "fzz"); },
      [](MessageHandle h) { return MimeDeleteMessage(h); },
  };
  int made = 0, refused = 0;
  std::string notRefused;
  for (MessageHandle handle : handles) {
    for (size_t i = 0; i < calls.size(); ++i) {
      ++made;
      // A code left by the call before would otherwise pass for this call's own.
      MimeSetLastError(0);
      if (calls[i](handle) == 0 && MimeGetLastError() == MIME_ERROR_INVALID_HANDLE) {
        ++refused;
      } else if (notRefused.find("#" + std::to_string(i + 1) + " ") == std::string::npos) {
        // Names each function once, with the code seen for the first handle that failed the test.
        // The blank in the search keeps #1 from being found in #12.
        notRefused += " #" + std::to_string(i + 1) + " (error " + Code(MimeGetLastError()) + ")";
      }
    }
  }
  if (!notRefused.empty()) notRefused = "; not refused: call" + notRefused;
  return {Count(made) + " calls (" + Count(static_cast<long long>(calls.size())) +
              " functions; -1, 0, 127, 639, 2^31-1, a deleted handle, another thread's): " + Count(refused) +
              " refused with 26304" + notRefused,
          refused == made};
}

struct Case {
  // Selects the case on both command lines and names its directory and report, so it must be
  // unique and usable as a file name.
  const char* name;
  const char* input;
  // Null when the case makes its own input; run then gets the path of a file that does not exist.
  void (*write)(std::ofstream&);
  Result (*run)(const std::string& file);
};

const Case kCases[] = {
    {"encoded-words", "100,000 encoded words in a folded Subject", WriteEncodedWords, EncodedWords},
    {"parts", "100,000 parts announced", WriteParts, Parts},
    {"to-lines", "500,000 To lines (one field folded over them)", WriteToLines, ToLines},
    {"nested", "33 nested multiparts", WriteNested, Nested},
    {"header-line", "1 MiB header lines (one without blanks, one of words)", WriteHeaderLine, HeaderLine},
    {"body-line", "a 32 MiB body line", WriteBodyLine, BodyLine},
    {"names", "names from the message (disposition, its RFC 2231 form, type, begin line)", nullptr, Names},
    {"injection", "header and parameter injection", nullptr, Injection},
    {"disk-full", "a full disk, missing directories", nullptr, DiskFull},
    {"bad-handles", "bad handles", nullptr, BadHandles},
};

const Case* FindCase(const std::string& name) {
  for (const Case& c : kCases) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// The child: runs one case and prints its outcome, success and time.
int RunCase(const Case& c, const std::string& file) {
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  MimeInitializeA(nullptr, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const Result result = c.run(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  MimeUninitialize();
  std::printf("%s\t%d\t%.3f\n", result.outcome.c_str(), result.ok ? 1 : 0, seconds);
  // 0 even for a case that failed, since the second field says that. The parent takes any other
  // status as an abnormal end.
  return 0;
}

// The parent: writes the case's input, runs the case in a new process and
// reads what it printed and its peak memory.
bool Measure(const char* self, const Case& c) {
  const std::string dir = g_scratch + "/" + c.name;
  fs::create_directories(dir);
  const std::string file = dir + "/input";
  if (c.write != nullptr) {
    // The block closes the stream, which writes out the last buffered bytes before the child opens
    // the file.
    std::ofstream out(file, std::ios::binary);
    c.write(out);
  }
  // Lies beside the case's directory, not in it, since Names counts every stray file in there.
  const std::string report = g_scratch + "/" + c.name + ".report";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output, which carries the result line, goes to the report; standard error stays
  // the parent's.
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string name = c.name;
  std::vector<char*> arguments = {const_cast<char*>(self), const_cast<char*>("--run"), &name[0],
                                  const_cast<char*>(file.c_str()), const_cast<char*>(dir.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self, &actions, nullptr, arguments.data(), environ) != 0) return false;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage;
  // wait4 gives the usage of this one child, so an earlier case with a higher peak does not hide a
  // later one.
  wait4(child, &status, 0, &usage);
  std::string line = ReadFile(report);
  const size_t tab1 = line.find('\t');
  // If there is no tab, tab1 is npos and tab1 + 1 wraps to 0; this search then fails as well, so
  // tab2 alone shows whether the line is complete.
  const size_t tab2 = line.find('\t', tab1 + 1);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && tab2 != std::string::npos;
  const std::string outcome = exited ? line.substr(0, tab1) : "the process ended abnormally (status " + std::to_string(status) + ")";
  const bool ok = exited && line.substr(tab1 + 1, 1) == "1";
  const double seconds = exited ? std::atof(line.c_str() + tab2 + 1) : 0;
  // Linux gives ru_maxrss in KiB. Adding 512 rounds to the nearest MiB: 1,535 gives 1 and 1,536
  // gives 2.
  const long long megabytes = (usage.ru_maxrss + 512) / 1024;
  const long long inputBytes = c.write != nullptr ? static_cast<long long>(fs::file_size(file)) : 0;
  std::printf("| %s%s | %s%s | %.2f s | %lld MiB |\n", c.input,
              inputBytes > 0 ? (" (" + Count(inputBytes) + " bytes)").c_str() : "", ok ? "" : "**unexpected:** ",
              outcome.c_str(), seconds, megabytes);
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The form in which Measure starts this program again; other command lines make it the parent.
  if (argc == 5 && std::string(argv[1]) == "--run") {
    const Case* c = FindCase(argv[2]);
    if (c == nullptr) return 2;
    g_scratch = argv[4];
    return RunCase(*c, argv[3]);
  }
  // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
  // Xs.
  char pattern[] = "/tmp/ornamail-hostile-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  g_scratch = pattern;
  std::printf("| Input | Outcome | Time | Peak memory |\n|---|---|---|---|\n");
  bool all = true;
  for (const Case& c : kCases) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i]) == c.name;
    // Measure stands before the && so that it runs even after an earlier case failed.
    // /proc/self/exe names this program whatever the current directory or argv[0].
    if (wanted) all = Measure("/proc/self/exe", c) && all;
  }
  fs::remove_all(g_scratch);
  return all ? 0 : 1;
}
