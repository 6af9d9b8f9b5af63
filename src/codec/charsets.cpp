/*
 * Turns charset names into rows of a constant table and converts text to and from UTF-16 according
 * to the row found. A caller looks a name up once with FindCharset and passes the row to the
 * decoding or encoding functions, which branch on its kind: UTF-8 and ANSI take the portable
 * helpers, the rest a retry loop around the platform's converter. Output goes through the growing
 * buffer in two steps, Reserve for room and then Commit for what was really written, so a
 * conversion that fails before its Commit adds nothing. No state is kept between calls; a caller
 * decoding in pieces carries unread bytes over itself.
 */
#include "codec/charsets.h"

#include <cstring>

#include "core/text_util.h"
#include "platform/utf8.h"

namespace ornamail {

namespace {

// Rows of this kind have their `code` handed to the platform. The utf-8 and us-ascii rows carry a
// null code, which is never passed on because both converters branch away before reading it.
constexpr CharsetKind kSystem = CharsetKind::kSystem;

// The table. Where mail software long ago settled on a superset, the name
// reads as that superset, as other mail readers do: shift_jis as Windows'
// code page 932, gb2312 as GBK, big5 as code page 950 and euc-kr (and its
// Korean alias ks_c_5601-1987) as code page 949. On Windows iso-8859-1
// reads as code page 1252, the ANSI code page whose text the library
// itself labels iso-8859-1 there; on POSIX the ANSI code page is
// ISO-8859-1 itself.
constexpr Charset kCharsets[] = {
    {"utf-8", "utf8 unicode-1-1-utf-8", CharsetKind::kUtf8, {nullptr, 0}, false},
    {"us-ascii",
     "ascii ansi_x3.4-1968 ansi_x3.4-1986 iso-ir-6 iso_646.irv:1991 iso646-us us ibm367 cp367 csascii",
     CharsetKind::kAnsi, {nullptr, 0}, false},
    {"iso-8859-1", "iso_8859-1:1987 iso_8859-1 iso-ir-100 latin1 latin-1 l1 ibm819 cp819 csisolatin1 iso8859-1",
     kSystem, {"ISO-8859-1", 1252}, false},
    {"iso-8859-2", "iso_8859-2:1987 iso_8859-2 iso-ir-101 latin2 l2 csisolatin2 iso8859-2", kSystem,
     {"ISO-8859-2", 28592}, false},
    {"iso-8859-3", "iso_8859-3:1988 iso_8859-3 iso-ir-109 latin3 l3 csisolatin3", kSystem, {"ISO-8859-3", 28593},
     false},
    {"iso-8859-4", "iso_8859-4:1988 iso_8859-4 iso-ir-110 latin4 l4 csisolatin4", kSystem, {"ISO-8859-4", 28594},
     false},
    {"iso-8859-5", "iso_8859-5:1988 iso_8859-5 iso-ir-144 cyrillic csisolatincyrillic", kSystem,
     {"ISO-8859-5", 28595}, false},
    {"iso-8859-6", "iso_8859-6:1987 iso_8859-6 iso-ir-127 ecma-114 asmo-708 arabic csisolatinarabic", kSystem,
     {"ISO-8859-6", 28596}, false},
    {"iso-8859-7", "iso_8859-7:1987 iso_8859-7 iso-ir-126 elot_928 ecma-118 greek greek8 csisolatingreek", kSystem,
     {"ISO-8859-7", 28597}, false},
    {"iso-8859-8", "iso_8859-8:1988 iso_8859-8 iso-ir-138 hebrew csisolatinhebrew iso-8859-8-i", kSystem,
     {"ISO-8859-8", 28598}, false},
    {"iso-8859-9", "iso_8859-9:1989 iso_8859-9 iso-ir-148 latin5 l5 csisolatin5", kSystem, {"ISO-8859-9", 28599},
     false},
    {"iso-8859-10", "iso_8859-10:1992 iso-ir-157 latin6 l6 csisolatin6", kSystem, {"ISO-8859-10", 0}, false},
    {"iso-8859-11", "tis-620", kSystem, {"ISO-8859-11", 874}, false},
    {"iso-8859-13", "csiso885913", kSystem, {"ISO-8859-13", 28603}, false},
    {"iso-8859-14", "iso_8859-14:1998 iso_8859-14 iso-ir-199 latin8 l8 iso-celtic", kSystem, {"ISO-8859-14", 0},
     false},
    {"iso-8859-15", "iso_8859-15 latin-9 latin9 csiso885915", kSystem, {"ISO-8859-15", 28605}, false},
    {"iso-8859-16", "iso_8859-16:2001 iso_8859-16 iso-ir-226 latin10 l10", kSystem, {"ISO-8859-16", 0}, false},
    {"windows-1250", "cp1250 x-cp1250", kSystem, {"CP1250", 1250}, false},
    {"windows-1251", "cp1251 x-cp1251", kSystem, {"CP1251", 1251}, false},
    {"windows-1252", "cp1252 x-cp1252", kSystem, {"CP1252", 1252}, false},
    {"windows-1253", "cp1253", kSystem, {"CP1253", 1253}, false},
    {"windows-1254", "cp1254", kSystem, {"CP1254", 1254}, false},
    {"windows-1255", "cp1255", kSystem, {"CP1255", 1255}, false},
    {"windows-1256", "cp1256", kSystem, {"CP1256", 1256}, false},
    {"windows-1257", "cp1257", kSystem, {"CP1257", 1257}, false},
    {"windows-1258", "cp1258", kSystem, {"CP1258", 1258}, false},
    {"windows-874", "cp874", kSystem, {"CP874", 874}, false},
    {"koi8-r", "cskoi8r koi8", kSystem, {"KOI8-R", 20866}, false},
    {"koi8-u", "koi8-ru", kSystem, {"KOI8-U", 21866}, false},
    {"iso-2022-jp", "csiso2022jp", kSystem, {"ISO-2022-JP", 50220}, true},
    {"shift_jis", "shift-jis sjis x-sjis ms_kanji csshiftjis windows-31j cp932", kSystem, {"CP932", 932}, false},
    {"euc-jp", "cseucpkdfmtjapanese x-euc-jp", kSystem, {"EUC-JP", 20932}, false},
    {"gb2312", "csgb2312 euc-cn x-euc-cn chinese", kSystem, {"GBK", 936}, false},
    {"gbk", "cp936 ms936 windows-936 x-gbk", kSystem, {"GBK", 936}, false},
    {"gb18030", "", kSystem, {"GB18030", 54936}, false},
    {"big5", "csbig5 cn-big5 x-x-big5 cp950", kSystem, {"CP950", 950}, false},
    {"euc-kr", "cseuckr ks_c_5601-1987 ks_c_5601-1989 ksc_5601 ksc5601 korean iso-ir-149 windows-949 cp949 uhc",
     kSystem, {"CP949", 949}, false},
    {"utf-7", "unicode-1-1-utf-7 csunicode11utf7", kSystem, {"UTF-7", 65000}, false},
};

// True when the `length` bytes at `name` equal one of the blank-separated
// words of `list`, ignoring ASCII case.
bool ListHolds(const char* list, const char* name, size_t length) {
  for (const char* word = list; *word != 0;) {
    // The word ends at a blank or at the list's terminator, so a wanted name that contains a blank
    // can match nothing.
    size_t wordLength = std::strcspn(word, " ");
    // Lengths are compared first, so a mere prefix fails: "utf" (3) does not match the word "utf8"
    // (4).
    if (wordLength == length && EqualsIgnoreCaseN(word, name, length)) return true;
    word += wordLength;
    while (*word == ' ') ++word;
  }
  return false;
}

// `name` need not be null-terminated, hence the explicit length; the length test also stops "gb"
// from matching "gbk".
bool NameIs(const char* tableName, const char* name, size_t length) {
  return std::strlen(tableName) == length && EqualsIgnoreCaseN(tableName, name, length);
}

// Appends bytes of the ANSI code page or of UTF-8.
long AppendPortable(CharsetKind kind, const char* bytes, size_t count, bool final, WideText* out) {
  // Neither gives more units than bytes.
  char16_t* room = out->Reserve(count);
  if (room == nullptr) return -1;
  if (kind == CharsetKind::kAnsi) {
    out->Commit(platform::AnsiToWide(bytes, count, room, count));
    // The ANSI branch reports the whole input as read, so its caller has nothing to carry over.
    return static_cast<long>(count);
  }
  // With `final` false, `read` may come back smaller than `count`; the bytes beyond it must be
  // given again in front of the next piece.
  platform::Utf8Conversion converted = platform::Utf8ToUtf16(bytes, count, room, count, final);
  out->Commit(converted.written);
  return static_cast<long>(converted.read);
}

// True when the ANSI bytes at `ansi` read back as `units` exactly.
bool AnsiHolds(const char* ansi, size_t bytes, const char16_t* units, size_t count) {
  // A scratch buffer for the round trip. If it cannot be had, the answer is false and the caller
  // reports the text as lossy.
  WideText back;
  char16_t* room = back.Reserve(bytes);
  if (room == nullptr) return false;
  size_t written = platform::AnsiToWide(ansi, bytes, room, bytes);
  // The count is checked before the memory compare, which therefore stays within the units
  // written. A character that was replaced by '?' reads back as U+003F and differs from its
  // original.
  return written == count && std::memcmp(room, units, count * sizeof(char16_t)) == 0;
}

bool AppendEncodedPortable(CharsetKind kind, const char16_t* units, size_t count, ByteText* out, bool* lossy) {
  if (kind == CharsetKind::kUtf8) {
    // A first pass without a buffer only measures, so the second can reserve and fill exactly that
    // length.
    const size_t length = platform::Utf16ToUtf8(units, count, nullptr, 0).written;
    char* room = out->Reserve(length);
    if (room == nullptr) return false;
    platform::Utf16ToUtf8(units, count, room, length);
    out->Commit(length);
    return true;
  }
  // Two bytes a unit hold any double-byte ANSI code page.
  char* room = out->Reserve(2 * count);
  if (room == nullptr) return false;
  const size_t written = platform::WideToAnsi(units, count, room, 2 * count);
  // The loss is found by reading the bytes back. The flag is only ever set here, not cleared, so
  // the caller must initialise it and may gather the result of several calls in it.
  if (!AnsiHolds(room, written, units, count)) *lossy = true;
  out->Commit(written);
  return true;
}

}  // namespace

// Preferred names are tried over the whole table before any alias, so a row's own name wins even
// if an earlier row lists it as an alias. Among aliases the first row wins. The result points into
// the constant table and must not be freed.
const Charset* FindCharset(const char* name, size_t length) {
  if (name == nullptr || length == 0) return nullptr;
  for (const Charset& charset : kCharsets) {
    if (NameIs(charset.name, name, length)) return &charset;
  }
  for (const Charset& charset : kCharsets) {
    if (ListHolds(charset.aliases, name, length)) return &charset;
  }
  return nullptr;
}

long AppendDecoded(const Charset& charset, const char* bytes, size_t count, bool final, WideText* out) {
  if (charset.kind != CharsetKind::kSystem) return AppendPortable(charset.kind, bytes, count, final, out);
  // Most texts give no more units than bytes; the platform says when one
  // needs more, and the conversion is made again with that room.
  size_t room = count + 1;
  for (;;) {
    char16_t* units = out->Reserve(room);
    if (units == nullptr) return -1;
    platform::CharsetConversion converted;
    // Nothing has been committed at this point, so -1 leaves no converted text behind.
    if (!platform::CharsetToWide(charset.code, bytes, count, units, room, final, &converted)) return -1;
    // A `written` above `room` is the size needed, not a count of units stored. Ten bytes start
    // with room for 11; if 14 is reported, the second round converts the same input again with 14.
    if (converted.written <= room) {
      out->Commit(converted.written);
      return static_cast<long>(converted.read);
    }
    // Reached only when `written` exceeds `room`, so the room grows with every round.
    room = converted.written;
  }
}

bool AppendDecodedOrAnsi(const Charset* charset, const char* bytes, size_t count, WideText* out) {
  if (charset != nullptr) {
    // Remembered so that the ANSI reading can start from the same place if the first attempt
    // fails.
    const size_t before = out->length();
    if (AppendDecoded(*charset, bytes, count, true, out) >= 0) return true;
    // -1 has two causes. Lack of memory ends the call here, while a charset the platform cannot
    // convert goes on to the ANSI reading.
    if (out->failed()) return false;
    out->Truncate(before);
  }
  return AppendPortable(CharsetKind::kAnsi, bytes, count, true, out) >= 0;
}

bool AppendEncoded(const Charset& charset, const char16_t* units, size_t count, ByteText* out, bool* lossy) {
  if (charset.kind != CharsetKind::kSystem) return AppendEncodedPortable(charset.kind, units, count, out, lossy);
  // Only a first guess: ten units get 28 bytes. Ten characters of four bytes each, as gb18030 can
  // need, take 40 and go through a second round.
  size_t room = 2 * count + 8;
  for (;;) {
    char* bytes = out->Reserve(room);
    if (bytes == nullptr) return false;
    platform::CharsetConversion converted;
    if (!platform::WideToCharset(charset.code, units, count, bytes, room, &converted)) return false;
    if (converted.written <= room) {
      out->Commit(converted.written);
      // Taken over only from the round that fits, and never reset, as in the portable path.
      if (converted.lossy) *lossy = true;
      return true;
    }
    room = converted.written;
  }
}

}  // namespace ornamail
