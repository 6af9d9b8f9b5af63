// Attaches the input as a file, base64 or uuencoded, and extracts it again,
// from the message itself and from a copy exported to a file and imported:
// both extractions must give the input's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "ornamail.h"

namespace {

std::string g_dir;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Extracts the last part of `h` and compares it with `expected`.
void CheckExtraction(MessageHandle h, const std::string& expected, const char* where) {
  int parts = MimeGetMessagePartCount(h);
  if (parts < 2 || MimeSetMessagePart(h, parts - 1) < 0) {
    std::fprintf(stderr, "%s: no attachment part (%d parts)\n", where, parts);
    std::abort();
  }
  std::string target = g_dir + "/extracted";
  if (MimeExtractFileA(h, target.c_str()) != 1 || ReadBytes(target) != expected) {
    std::fprintf(stderr, "%s: extraction failed or changed the bytes (error %u)\n", where, MimeGetLastError());
    std::abort();
  }
  std::remove(target.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = ornamail_fuzz::MakeScratchDirectory("attach");
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  unsigned option = provider.ConsumeBool() ? MIME_ATTACH_UUENCODE : MIME_ATTACH_BASE64;
  std::string body = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<size_t>(0, 256));
  std::string bytes = provider.ConsumeRemainingBytesAsString();
  if (bytes.empty()) return 0;

  std::string path = g_dir + "/data.bin";
  WriteBytes(path, bytes);
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  if (!body.empty()) MimeSetMessageTextA(h, -1, body.c_str());
  if (MimeAttachFileExA(h, path.c_str(), option) != 1) {
    std::fprintf(stderr, "attaching failed (error %u)\n", MimeGetLastError());
    std::abort();
  }
  CheckExtraction(h, bytes, "attached");

  std::string exported = g_dir + "/message.eml";
  if (MimeExportMessageA(h, exported.c_str()) != 1) std::abort();
  MessageHandle copy = MimeCreateMessage();
  if (copy == -1 || MimeImportMessageA(copy, exported.c_str()) != 1) std::abort();
  CheckExtraction(copy, bytes, "exported and imported");
  MimeDeleteMessage(copy);
  MimeDeleteMessage(h);
  return 0;
}
