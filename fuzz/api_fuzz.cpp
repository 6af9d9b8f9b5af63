// Runs a sequence of calls on one message, chosen by the input: parts made,
// chosen and deleted, headers set, parsed, read and deleted, text stored
// and read at any position, parsing, export and import, dates, names and
// extraction, in any order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ornamail.h"

namespace {

std::string g_dir;

constexpr const char* kNames[] = {
    "Subject", "From", "To", "Content-Type", "Content-Transfer-Encoding", "Content-Disposition",
    "X-Attachments", "Date", "MIME-Version", "Received", "Content-MD5", "X-Custom", "cc",
};

constexpr const char* kValues[] = {
    "multipart/mixed; boundary=\"b\"",
    "multipart/alternative; boundary=inner",
    "text/plain; charset=iso-8859-1",
    "text/html; name=\"page.html\"",
    "application/octet-stream; name=\"a.bin\"",
    "quoted-printable",
    "base64",
    "x-uuencode",
    "attachment; filename=\"../x/y.txt\"",
    "Caf\xE9 =?iso-8859-1?Q?na=EFve?= \t end",
    "Mon, 01 Jan 2001 12:00:45 -0500",
};

std::string Name(FuzzedDataProvider* in) {
  if (in->ConsumeIntegralInRange<int>(0, 7) == 0) return in->ConsumeRandomLengthString(16);
  return kNames[in->ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
}

std::string Value(FuzzedDataProvider* in) {
  if (in->ConsumeBool()) return kValues[in->ConsumeIntegralInRange<size_t>(0, std::size(kValues) - 1)];
  return in->ConsumeRandomLengthString(300);
}

std::vector<MIMEWCHAR> Wide(const std::string& text) {
  std::vector<MIMEWCHAR> wide;
  for (unsigned char c : text) wide.push_back(c);
  wide.push_back(0);
  return wide;
}

void Step(MessageHandle h, FuzzedDataProvider* in) {
  char buffer[512];
  MIMEWCHAR wide[256];
  switch (in->ConsumeIntegralInRange<int>(0, 22)) {
    case 0: MimeCreateMessagePart(h); break;
    case 1: MimeDeleteMessagePart(h, in->ConsumeIntegralInRange<int>(-1, 8)); break;
    case 2: MimeSetMessagePart(h, in->ConsumeIntegralInRange<int>(-1, 8)); break;
    case 3: MimeSetMessageHeaderA(h, Name(in).c_str(), Value(in).c_str()); break;
    case 4: MimeDeleteMessageHeaderA(h, Name(in).c_str()); break;
    case 5: {
      std::string name = Name(in);
      MimeGetMessageHeaderA(h, name.c_str());
      MimeGetMessageHeaderW(h, Wide(name).data());
      break;
    }
    case 6: MimeSetMessageTextA(h, in->ConsumeIntegralInRange<int>(-1, 600), Value(in).c_str()); break;
    case 7: MimeGetMessageTextA(h, in->ConsumeIntegralInRange<int>(-1, 600), buffer, in->ConsumeIntegralInRange<int>(0, 511)); break;
    case 8: {
      int position = in->ConsumeIntegralInRange<int>(-1, 600);
      std::string text = Value(in);
      MimeCompareMessageTextA(h, &position, text.c_str(), in->ConsumeIntegralInRange<int>(0, 40), in->ConsumeBool());
      break;
    }
    case 9: MimeClearMessageText(h); break;
    case 10: MimeParseHeaderA(h, Value(in).c_str()); break;
    case 11: {
      std::string text = Value(in) + (in->ConsumeBool() ? "\n" : "");
      MimeParseBufferA(h, text.data(), static_cast<int>(text.size()));
      break;
    }
    case 12: MimeResetMessage(h); break;
    case 13: {
      const char* names[4];
      const MIMEWCHAR* wideNames[4];
      MimeEnumMessageHeadersA(h, names, 4);
      MimeEnumMessageHeadersW(h, wideNames, in->ConsumeIntegralInRange<int>(-1, 4));
      break;
    }
    case 14: {
      int size = in->ConsumeIntegralInRange<int>(1, 511);
      if (MimeGetFirstMessageHeaderA(h, buffer, size, buffer, size)) {
        while (MimeGetNextMessageHeaderW(h, wide, 255, wide, in->ConsumeIntegralInRange<int>(0, 255))) {
        }
      }
      break;
    }
    case 15: MimeGetMessageBoundaryA(h); MimeGetMessageBoundaryW(h); break;
    case 16: {
      std::string file = g_dir + "/message.eml";
      if (MimeExportMessageA(h, file.c_str())) MimeImportMessageA(h, file.c_str());
      break;
    }
    case 17: MimeSetMessageDateA(h, Value(in).c_str(), in->ConsumeBool()); MimeGetMessageDateA(h, in->ConsumeBool()); break;
    case 18: {
      MimeGetAttachedFileNameA(h, buffer, in->ConsumeIntegralInRange<int>(1, 511));
      std::string target = g_dir + "/extracted";
      MimeExtractFileA(h, target.c_str());
      break;
    }
    case 19: {
      std::string extension = in->ConsumeRandomLengthString(8);
      MimeSetFileContentTypeA(h, in->ConsumeIntegralInRange<int>(0, 8), Value(in).c_str(), extension.c_str());
      std::string file = "x." + extension;
      MimeGetFileContentTypeA(h, file.c_str(), buffer, in->ConsumeIntegralInRange<int>(0, 511));
      break;
    }
    case 20: MimeSetMessageVersionA(h, Value(in).c_str()); MimeGetMessageVersionW(h); break;
    case 21: MimeGetContentDigestA(h, buffer, in->ConsumeIntegralInRange<int>(0, 511)); MimeGetContentDigestW(h, wide, 255); break;
    default: {
      std::string name = Name(in);
      std::string value = Value(in);
      MimeSetMessageHeaderW(h, Wide(name).data(), Wide(value).data());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = ornamail_fuzz::MakeScratchDirectory("api");
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  for (int steps = 0; steps < 64 && provider.remaining_bytes() > 0; ++steps) Step(h, &provider);
  MimeDeleteMessage(h);
  return 0;
}
