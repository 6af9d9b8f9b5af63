// Parses the input as a date, in both time modes and in the wide form,
// formats what it parsed into buffers of random size, and stores it as a
// message's Date.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ornamail.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with daylight saving time exercises more of the conversions.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  int formatSize = provider.ConsumeIntegralInRange<int>(1, 80);
  std::string text = provider.ConsumeRemainingBytesAsString();
  text = text.c_str();

  for (int localTime = 0; localTime < 2; ++localTime) {
    int32_t time = -1;
    int32_t zone = -1;
    int ok = MimeParseDateA(text.c_str(), localTime, &time, &zone);
    if (ok != 0 && ok != 1) std::abort();
    if (ok == 1 && time < 0) {
      std::fprintf(stderr, "parsed \"%s\" to a negative time %d\n", text.c_str(), time);
      std::abort();
    }
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(formatSize)]);
    if (MimeFormatDateA(time, zone, buffer.get(), formatSize) != nullptr &&
        strnlen(buffer.get(), static_cast<size_t>(formatSize)) >= static_cast<size_t>(formatSize)) {
      std::abort();
    }
  }
  MimeParseDateA(text.c_str(), 0, nullptr, nullptr);

  std::vector<MIMEWCHAR> wide(text.begin(), text.end());
  for (MIMEWCHAR& c : wide) c = static_cast<unsigned char>(c);
  wide.push_back(0);
  int32_t time = 0;
  int32_t zone = 0;
  MimeParseDateW(wide.data(), 1, &time, &zone);

  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  MimeSetMessageDateA(h, text.c_str(), 0);
  MimeGetMessageDateA(h, 1);
  MimeGetMessageDateW(h, 0);
  MimeDeleteMessage(h);
  return 0;
}
