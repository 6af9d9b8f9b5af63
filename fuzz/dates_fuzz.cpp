// Parses the input as a date, in both time modes and in the wide form,
// formats what it parsed into buffers of random size, and stores it as a
// message's Date. A parsed date formatted again must parse back to the
// same time and zone. The input's first byte picks the time zone: two
// without daylight saving time, where that holds to the second, and one
// with it, where a date and the present may differ in daylight saving time
// by the one hour the parser then shifts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace {

struct Zone {
  const char* tz;
  bool daylightSaving;
};

constexpr Zone kZones[] = {
    {"UTC0", false},
    {"XST-5:30", false},
    {"EST5EDT,M3.2.0,M11.1.0", true},
};

const Zone* g_zone = nullptr;

void UseZone(const Zone* zone) {
  if (zone == g_zone) return;
  setenv("TZ", zone->tz, 1);
  ornamail::platform::TimeZoneInit();
  g_zone = zone;
}

[[noreturn]] void Fail(const char* what, const std::string& text, const char* formatted) {
  std::fprintf(stderr, "%s: \"%s\" formatted as \"%s\" (TZ %s)\n", what, text.c_str(), formatted, g_zone->tz);
  std::abort();
}

// True when the zone is written as a sign and four digits that parse back:
// whole minutes, under 100 hours.
bool ZoneWritesBack(int32_t zone) {
  const int64_t amount = zone < 0 ? -static_cast<int64_t>(zone) : zone;
  return amount % 60 == 0 && amount / 3600 < 100;
}

// Formatting a parsed time and parsing the text again gives the time back
// (and, read in the zone it was written in, the zone).
void CheckFormatsBack(const std::string& text, int32_t time, int32_t zone) {
  if (time == 0) return;  // formatting 0 means now
  char formatted[64];
  if (MimeFormatDateA(time, zone, formatted, sizeof formatted) == nullptr) Fail("a parsed time does not format", text, "");
  int32_t again = -1;
  int32_t againZone = -1;
  if (MimeParseDateA(formatted, 0, &again, &againZone) != 1) Fail("a formatted date does not parse", text, formatted);
  const int64_t shift = static_cast<int64_t>(again) - time;
  const bool sameTime = shift == 0 || (g_zone->daylightSaving && (shift == 3600 || shift == -3600));
  if (!sameTime) Fail("a formatted date parses to another time", text, formatted);
  if (ZoneWritesBack(zone) && againZone != zone) Fail("a formatted date parses to another zone", text, formatted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseZone(&kZones[0]);
  MimeInitializeA(nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ornamail_fuzz::Input input(data, size);
  UseZone(&kZones[input.Pick(std::size(kZones))]);
  int formatSize = input.Range(1, 80);
  std::string text = input.Rest();
  text = text.c_str();

  for (int localTime = 0; localTime < 2; ++localTime) {
    int32_t time = -1;
    int32_t zone = -1;
    int ok = MimeParseDateA(text.c_str(), localTime, &time, &zone);
    if (ok != 0 && ok != 1) std::abort();
    if (ok == 1 && time < 0) Fail("parsed to a negative time", text, "");
    if (ok == 1) CheckFormatsBack(text, time, zone);
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(formatSize)]);
    if (MimeFormatDateA(time, zone, buffer.get(), formatSize) != nullptr &&
        strnlen(buffer.get(), static_cast<size_t>(formatSize)) >= static_cast<size_t>(formatSize)) {
      Fail("formatted text not terminated", text, "");
    }
    std::unique_ptr<MIMEWCHAR[]> wideBuffer(new MIMEWCHAR[static_cast<size_t>(formatSize)]);
    MimeFormatDateW(time, zone, wideBuffer.get(), formatSize);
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
  MimeSetMessageDateW(h, wide.data(), 1);
  MimeGetMessageDateW(h, 0);
  MimeDeleteMessage(h);
  return 0;
}
