// Attaches the input as a file and extracts it again, from the message
// itself and from a copy exported to a file and imported: both must give
// the input's bytes, and be named as the file. The input also chooses the
// file's name (and so how its content type is found: the message's
// registrations, a mime.types file written from the input, the built-in
// table or a look at the content), the encoding option, the A or W form, a failure to provoke
// (a missing file, a directory, an empty file, a multipart message without
// boundary) and a fault to inject into the attaching. Whatever happens, a
// failure comes with a code of the attaching's own, a success with the
// bytes attached, and no temporary file stays behind.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "attach/path_names.h"
#include "fuzz_support.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace {

using ornamail_fuzz::Input;

std::string g_dir;
std::string g_temp;

constexpr const char* kExtensions[] = {"", ".bin", ".txt", ".gif", ".html", ".wrl", ".fzz", ".TXT", ".mpg"};
constexpr unsigned kOptions[] = {MIME_ATTACH_DEFAULT, MIME_ATTACH_BASE64, MIME_ATTACH_UUENCODE, 3, 65537};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s (error %u)\n", what.c_str(), MimeGetLastError());
  std::abort();
}

using ornamail_fuzz::ReadFileBytes;
using ornamail_fuzz::WriteFileBytes;

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 128) return false;
  }
  return true;
}

std::u16string Wide(const std::string& bytes) {
  std::u16string wide;
  for (unsigned char c : bytes) wide.push_back(c);
  return wide;
}

// True when the temporary directory is empty. With `emptyIt`, what it
// holds is removed first (a temporary file whose deletion was made to
// fail stays, as it would on a real failure).
bool TemporaryDirectoryEmpty(bool emptyIt = false) {
  bool empty = true;
  for (const std::string& name : ornamail_fuzz::DirectoryEntries(g_temp)) {
    if (emptyIt) {
      std::remove((g_temp + "/" + name).c_str());
    } else {
      empty = false;
    }
  }
  return empty;
}

// The codes attaching documents for its failures.
bool IsAttachingError(unsigned code) {
  return code == MIME_ERROR_INVALID_FILE_NAME || code == MIME_ERROR_UNKNOWN_FILE_TYPE ||
         code == MIME_ERROR_ENCODE_ATTACHMENT || code == MIME_ERROR_ATTACH_FILE ||
         code == MIME_ERROR_OUT_OF_MEMORY || code == MIME_ERROR_INVALID_BOUNDARY || code == MIME_ERROR_INVALID_PART;
}

// The last part of `h` is named as the file it was attached from: the
// text after the path's last backslash, else after its last slash.
void CheckName(MessageHandle h, const std::string& path, const char* where) {
  const int parts = MimeGetMessagePartCount(h);
  if (parts < 2 || MimeSetMessagePart(h, parts - 1) < 0) Fail(std::string(where) + ": no attachment part");
  const std::string expected = ornamail::AttachmentNameOfPath(path.c_str());
  char name[256];
  if (MimeGetAttachedFileNameA(h, name, sizeof name) != 1 || expected.substr(0, 255) != name) {
    Fail(std::string(where) + ": the attachment is named \"" + name + "\", not \"" + expected + "\"");
  }
}

// Extracts the last part of `h` and compares it with `expected`. A 7bit
// part is stored as the file's bytes; it extracts as them unless a begin
// line makes it count as uuencoded text, and export and import change its
// line ends, so it is compared only where it was attached.
void CheckExtraction(MessageHandle h, const std::string& expected, bool wide, bool reimported, const char* where) {
  int parts = MimeGetMessagePartCount(h);
  if (parts < 2 || MimeSetMessagePart(h, parts - 1) < 0) Fail(std::string(where) + ": no attachment part");
  const char* encoding = MimeGetMessageHeaderA(h, "Content-Transfer-Encoding");
  const bool sevenBit = encoding != nullptr && std::string(encoding) == "7bit";
  if (sevenBit) {
    if (!reimported && ornamail_fuzz::CurrentPartText(h) != expected) {
      Fail(std::string(where) + ": a 7bit part holds other bytes");
    }
    if (reimported || expected.find("begin ") != std::string::npos) return;
  }
  std::string target = g_dir + "/extracted";
  int extracted = wide ? MimeExtractFileW(h, Wide(target).c_str()) : MimeExtractFileA(h, target.c_str());
  if (extracted != 1 || ReadFileBytes(target) != expected) {
    Fail(std::string(where) + ": extraction failed or changed the bytes");
  }
  std::remove(target.c_str());
}

int Attach(MessageHandle h, const std::string& path, unsigned option, bool wide, bool plainCall) {
  if (plainCall) return wide ? MimeAttachFileW(h, Wide(path).c_str()) : MimeAttachFileA(h, path.c_str());
  return wide ? MimeAttachFileExW(h, Wide(path).c_str(), option) : MimeAttachFileExA(h, path.c_str(), option);
}

// What the input asks for besides the file's bytes.
struct Scenario {
  enum Failure { kNone, kMissingFile, kDirectory, kEmptyFile, kNoBoundary, kCount } failure = kNone;
  bool wide = false;
  bool plainCall = false;
  unsigned option = 0;
  std::string base = "data";   // the file's name before the extension
  std::string extension;
  bool mimeTypes = false;       // a mime.types file from the input is in force
  std::string mimeTypesText;
  bool registration = false;    // the message registers a type for the extension
  int registeredType = 0;
  std::string registeredSubtype;
  int faultAt = 0;              // 0: no fault; else the operation that fails
  bool faultRepeats = false;
  bool faultOnAllocation = false;
};

Scenario ReadScenario(Input* in) {
  Scenario s;
  s.failure = static_cast<Scenario::Failure>(in->Range(0, 15) < 12 ? 0 : in->Range(1, Scenario::kCount - 1));
  s.wide = in->Flag();  // for an ASCII path only: a W path reaches the file system as UTF-8
  s.plainCall = in->Range(0, 3) == 0;
  s.option = kOptions[in->Pick(std::size(kOptions))];
  if (in->Range(0, 3) == 0) {
    // Any name a file may have: quotes, backslashes, semicolons, 8-bit and
    // control bytes; a slash would name a directory.
    s.base = std::string(in->Text(40).c_str());
    for (char& c : s.base) {
      if (c == '/') c = '_';
    }
    if (s.base.empty() || s.base == "." || s.base == "..") s.base = "data";
  }
  if (in->Range(0, 7) == 0) {
    s.extension = "." + std::string(in->Text(6).c_str());
    for (char& c : s.extension) {
      if (c == '/') c = '_';
    }
  } else {
    s.extension = kExtensions[in->Pick(std::size(kExtensions))];
  }
  s.mimeTypes = in->Range(0, 3) == 0;
  if (s.mimeTypes) s.mimeTypesText = in->Text(200);
  s.registration = in->Range(0, 3) == 0;
  if (s.registration) {
    s.registeredType = in->Range(0, 8);
    s.registeredSubtype = std::string(in->Text(20).c_str());
  }
  if (in->Range(0, 3) == 0) {
    s.faultAt = in->Range(1, 24);
    s.faultRepeats = in->Flag();
    s.faultOnAllocation = in->Flag();
  }
  return s;
}

// Attaching takes files of these ContentTypeIds only.
bool IsAttachableType(int type) { return type == 1 || type == 2 || type == 3 || type == 6 || type == 7; }

// Sets up the file and the message for the scenario; returns the path to
// attach, and in `type` the file's ContentTypeId.
std::string Prepare(MessageHandle h, const Scenario& s, const std::string& bytes, int* type) {
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  if (s.mimeTypes) {
    const std::string list = g_dir + "/mime.types";
    WriteFileBytes(list, s.mimeTypesText);
    setenv("ORNAMAIL_MIME_TYPES", list.c_str(), 1);
  }
  if (s.registration) {
    MimeSetFileContentTypeA(h, s.registeredType, s.registeredSubtype.c_str(), s.extension.c_str());
  }
  std::string path = g_dir + "/" + s.base + s.extension;
  switch (s.failure) {
    case Scenario::kMissingFile: path = g_dir + "/missing" + s.extension; break;
    case Scenario::kDirectory:
      path = g_dir + "/folder" + s.extension;
      mkdir(path.c_str(), 0700);
      break;
    case Scenario::kEmptyFile: WriteFileBytes(path, ""); break;
    case Scenario::kNoBoundary:
      WriteFileBytes(path, bytes);
      MimeSetMessageHeaderA(h, "Content-Type", "multipart/mixed");
      break;
    default: WriteFileBytes(path, bytes); break;
  }
  char text[128];
  MIMEWCHAR wideText[128];
  *type = MimeGetFileContentTypeA(h, path.c_str(), text, sizeof text);
  if (MimeGetFileContentTypeW(h, Wide(path).c_str(), wideText, 128) != *type && IsAscii(path)) {
    Fail("the W form found another type");
  }
  return path;
}

void Cleanup(const std::string& path) {
  std::remove(path.c_str());
  rmdir(path.c_str());
  std::remove((g_dir + "/mime.types").c_str());
  std::remove((g_dir + "/message.eml").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = ornamail_fuzz::MakeScratchDirectory("attach");
  g_temp = g_dir + "/tmp";
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const Scenario s = ReadScenario(&in);
  std::string body = in.Text(256);
  body = body.c_str();
  const std::string bytes = in.Rest();
  if (bytes.empty() && s.failure == Scenario::kNone) return 0;

  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  if (!body.empty()) MimeAppendMessageTextA(h, body.c_str());
  int type = 0;
  const std::string path = Prepare(h, s, bytes, &type);

  const bool wide = s.wide && IsAscii(path);
  const auto kind = s.faultOnAllocation ? ornamail::platform::FaultKind::kAllocation
                                        : ornamail::platform::FaultKind::kFileOperation;
  if (s.faultAt > 0) ornamail::platform::ArmFault(kind, s.faultAt, s.faultRepeats);
  const int attached = Attach(h, path, s.option, wide, s.plainCall);
  const unsigned error = MimeGetLastError();
  // A temporary file may stay when its deletion was made to fail: the
  // latest file fault hit a deletion, or file faults went on from the Nth
  // operation to the end (one-shot faults still find a file left behind).
  const bool fileFaults = s.faultAt > 0 && !s.faultOnAllocation && ornamail::platform::InjectedFaultCount(kind) > 0;
  const bool deletionFailed =
      fileFaults && (s.faultRepeats || ornamail::platform::LastFaultedFileOperation() ==
                                           ornamail::platform::FileOperation::kDelete);
  if (s.faultAt > 0) ornamail::platform::ArmFault(kind, 0, false);

  if (!TemporaryDirectoryEmpty(deletionFailed)) Fail("a temporary file remains after attaching");
  if (attached == 1) {
    if (s.failure != Scenario::kNone) Fail("attaching succeeded where it must fail");
    CheckName(h, path, "attached");
    CheckExtraction(h, bytes, wide, false, "attached");
    const std::string exported = g_dir + "/message.eml";
    if (MimeExportMessageA(h, exported.c_str()) != 1) Fail("export failed");
    MessageHandle copy = MimeCreateMessage();
    if (copy == -1 || MimeImportMessageA(copy, exported.c_str()) != 1) Fail("import failed");
    CheckName(copy, path, "exported and imported");
    CheckExtraction(copy, bytes, !wide, true, "exported and imported");
    MimeDeleteMessage(copy);
  } else {
    if (!IsAttachingError(error)) Fail("attaching failed with a code of another call");
    const bool mayFail = s.failure != Scenario::kNone || s.faultAt > 0 ||
                         (!IsAttachableType(type) && error == MIME_ERROR_UNKNOWN_FILE_TYPE);
    if (!mayFail) Fail("attaching failed");
    // The message stays usable: a plain file attaches after the failure.
    if (s.failure != Scenario::kNoBoundary) {
      const std::string plain = g_dir + "/plain";
      WriteFileBytes(plain, "plain bytes");
      setenv("ORNAMAIL_MIME_TYPES", "", 1);
      if (MimeAttachFileExA(h, plain.c_str(), MIME_ATTACH_BASE64) != 1) Fail("attaching after a failure");
      CheckExtraction(h, "plain bytes", false, false, "attached after a failure");
      std::remove(plain.c_str());
    }
  }
  if (!TemporaryDirectoryEmpty()) Fail("a temporary file remains");
  MimeDeleteMessage(h);
  Cleanup(path);
  return 0;
}
