// Header fields of a part: set, read, delete, walk and list.
#include "headers/header_list.h"

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/message_store.h"
#include "core/text_util.h"
#include "core/upcalls.h"
#include "core/wide.h"
#include "headers/encoded_words.h"
#include "headers/header_index.h"
#include "headers/mime_fields.h"
#include "headers/mime_tables.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace ornamail {

namespace {

struct HeaderIdRow {
  int32_t id;
  const char* name;
};

constexpr HeaderIdRow kHeaderIdTable[] = {
    {1, "From"},          {2, "To"},
    {3, "Date"},          {4, "Subject"},
    {5, "Cc"},            {6, "Organization"},
    {7, "Message-Id"},    {8, "MIME-Version"},
    {9, "Content-Type"},  {10, "Content-Transfer-Encoding"},
    {11, "Content-Id"},   {12, "Content-Disposition"},
    {13, "Content-MD5"},  {14, "X-Mailer"},
};

// A header name can be written as one field only without a colon and
// without white space; anything else could inject lines into an exported
// header block.
bool IsValidHeaderName(const char* name) {
  if (name == nullptr || *name == 0) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    if (*p == ':' || IsWhiteSpace(*p)) return false;
  }
  return true;
}

// A value needs encoding when it holds a control byte (1 to 31) or a byte
// of 128 or more; 127 does not count.
bool ValueNeedsEncoding(const char* value) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != 0; ++p) {
    if (*p < 32 || *p >= 128) return true;
  }
  return false;
}

// The stored and readable strings for a value, built before any old string
// is released. displayValue is null when it is to be made on first read;
// displayCharset tells what a caller's displayValue is.
struct StoredStrings {
  char* name = nullptr;
  char* value = nullptr;
  char* displayValue = nullptr;
  TextCharset displayCharset = TextCharset::kDetect;

  void Release() {
    if (displayValue != value) platform::Free(displayValue);
    platform::Free(value);
    platform::Free(name);
    name = value = displayValue = nullptr;
  }
};

// Values of the structured headers are read with the address specials as
// word separators, all others with white space only.
HeaderDecodeMode ModeForName(const char* name) {
  return IsStructuredHeaderName(name) ? HeaderDecodeMode::kStructured : HeaderDecodeMode::kPlain;
}

// The charset that labels the encoded words of a value whose 8-bit bytes
// are `charset` (resolved): utf-8 for UTF-8, else the ANSI code page's.
int32_t LabelCharsetId(TextCharset charset) {
  return charset == TextCharset::kUtf8 ? kCharsetUtf8 : kHeaderTextCharset;
}

// The encoded form of a value that needs encoding, or null: when memory
// runs out (`failed` set), when the encoder fails, or when it leaves the
// value unchanged (plain words between tabs, say), in which case the value
// is stored as not encoded.
char* EncodeValue(const char* name, const char* value, int32_t charsetId, bool* failed) {
  HeaderValueKind kind = HeaderValueKindForName(name);
  int64_t needed = EncodedHeaderValueSize(value, charsetId, kind);
  int64_t size = 3 * static_cast<int64_t>(std::strlen(value)) + 131;
  if (needed > size) size = needed;
  if (size > INT32_MAX) {
    *failed = true;
    return nullptr;
  }
  char* encoded = static_cast<char*>(platform::Allocate(static_cast<size_t>(size)));
  if (encoded == nullptr) {
    *failed = true;
    return nullptr;
  }
  if (!EncodeHeaderValue(value, encoded, static_cast<int>(size), charsetId, kind) ||
      std::strcmp(encoded, value) == 0) {
    platform::Free(encoded);
    return nullptr;
  }
  return encoded;
}

// Builds the strings for name = value, whose 8-bit bytes are `charset`: a
// value that needs encoding is stored encoded, labelled utf-8 when its
// bytes are UTF-8 and with the ANSI code page's charset otherwise, with the
// caller's text as its readable form; any other is stored as given and
// decoded on first read.
bool BuildStoredStrings(const char* name, const char* value, TextCharset charset, StoredStrings* out) {
  out->name = CopyString(name);
  bool failed = out->name == nullptr;
  char* encoded = nullptr;
  if (!failed && ValueNeedsEncoding(value)) {
    charset = ResolveTextCharset(charset, value, std::strlen(value));
    encoded = EncodeValue(name, value, LabelCharsetId(charset), &failed);
  }
  if (encoded != nullptr) {
    out->value = encoded;
    out->displayValue = CopyString(value);
    out->displayCharset = charset;
    failed = out->displayValue == nullptr;
  } else if (!failed) {
    out->value = CopyString(value);
    failed = out->value == nullptr;
  }
  if (failed) out->Release();
  return !failed;
}

// Puts freshly built strings into an entry, releasing what it held.
void InstallStrings(HeaderField* entry, StoredStrings* strings) {
  ReleaseHeaderStrings(entry);
  entry->name = strings->name;
  entry->value = strings->value;
  entry->displayValue = strings->displayValue;
  entry->displayCharset = strings->displayCharset;
}

// The first free slot of the list, or null.
HeaderField* FirstFreeSlot(MessagePart* part) {
  HeaderField* slot = nullptr;
  if (HeaderIndexTakeFreeSlot(part, &slot)) return slot;
  for (HeaderField* entry = part->headerHead; entry != nullptr; entry = entry->next) {
    if (entry->name == nullptr) return entry;
  }
  return nullptr;
}

// Links `entry` (new, zero-filled) at the end of the part's list.
void AppendEntry(MessagePart* part, HeaderField* entry) {
  entry->order = part->headerEntryCount++;
  if (part->headerTail != nullptr) {
    part->headerTail->next = entry;
  } else {
    part->headerHead = entry;
  }
  part->headerTail = entry;
}

// Everything storing name = value on a part allocates, taken before the
// field or the handler changes anything: the strings, the handler's memory
// and, for a name the part does not hold yet, a new entry (freed unused
// when a free slot takes the field).
struct PreparedStore {
  StoredStrings strings;
  HandlerMemory handlerMemory;
  HeaderField* newEntry = nullptr;

  PreparedStore() = default;
  PreparedStore(const PreparedStore&) = delete;
  PreparedStore& operator=(const PreparedStore&) = delete;
  ~PreparedStore() {
    strings.Release();
    platform::Free(newEntry);
  }

  // False when memory ran out.
  bool Prepare(const MessagePart* part, const char* name, const char* value, TextCharset charset) {
    if (!BuildStoredStrings(name, value, charset, &strings) || !handlerMemory.Reserve(name, value)) return false;
    if (FindHeader(part, name) != nullptr) return true;
    newEntry = static_cast<HeaderField*>(platform::AllocateZeroed(sizeof(HeaderField)));
    return newEntry != nullptr;
  }
};

// Stores the prepared strings on the part under the list rules: in place
// of a field of the same name, else in the first free slot, else in the
// new entry at the end. Cannot fail.
HeaderField* StoreHeader(MessagePart* part, const char* name, PreparedStore* prepared) {
  HeaderField* entry = FindHeader(part, name);
  if (entry != nullptr) {
    InstallStrings(entry, &prepared->strings);
    prepared->strings = StoredStrings{};
    return entry;
  }
  entry = FirstFreeSlot(part);
  if (entry == nullptr) {
    entry = prepared->newEntry;
    prepared->newEntry = nullptr;
    AppendEntry(part, entry);
  }
  InstallStrings(entry, &prepared->strings);
  prepared->strings = StoredStrings{};
  ++part->namedHeaderCount;
  HeaderIndexEntryNamed(part, entry);
  return entry;
}

// The next named entry after the part's cursor (or from the head), moving
// the cursor; null at the end of the list, with the cursor reset.
HeaderField* AdvanceCursor(MessagePart* part) {
  HeaderField* entry = part->headerCursor != nullptr ? part->headerCursor->next : part->headerHead;
  while (entry != nullptr && entry->name == nullptr) {
    part->headerCursor = entry;
    entry = entry->next;
  }
  part->headerCursor = entry;
  return entry;
}

int NextHeader(MessageHandle handle, char* name, int nameSize, char* value, int valueSize) {
  MessagePart* part = CurrentPartOf(handle);
  if (part == nullptr) return 0;
  if (name == nullptr || nameSize < 1) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  HeaderField* entry = AdvanceCursor(part);
  if (entry == nullptr) return 0;
  CopyBounded(name, nameSize, entry->name);
  if (value != nullptr && valueSize >= 1) {
    const char* readable = ReadableHeaderValue(entry, entry->name);
    CopyBounded(value, valueSize, readable != nullptr ? readable : "");
  }
  return 1;
}

int ResetCursorAndWalk(MessageHandle handle, char* name, int nameSize, char* value, int valueSize) {
  MessagePart* part = CurrentPartOf(handle);
  if (part == nullptr) return 0;
  part->headerCursor = nullptr;
  return NextHeader(handle, name, nameSize, value, valueSize);
}

// The names of the current part's fields, the first `count` of them into
// `names` (when given); their number, or -1 for an invalid handle or part.
int EnumHeaderNames(MessageHandle handle, const char** names, int count) {
  MessagePart* part = CurrentPartOf(handle);
  if (part == nullptr) return -1;
  int found = 0;
  for (HeaderField* entry = part->headerHead; entry != nullptr; entry = entry->next) {
    if (entry->name == nullptr) continue;
    if (names != nullptr && found < count) names[found] = entry->name;
    ++found;
  }
  return found;
}

// The W form of first/next: the name buffer is checked before the handle.
// The name comes through the A walk; the value is the readable value in
// UTF-16 of the entry the walk stopped at (an empty one, with
// MIME_ERROR_OUT_OF_MEMORY, when memory ran out).
int WideWalk(int (*walk)(MessageHandle, char*, int, char*, int), MessageHandle handle, MIMEWCHAR* name,
             int nameSize, MIMEWCHAR* value, int valueSize) {
  if (name == nullptr || nameSize < 1) {
    SetLastErrorCode(MIME_ERROR_INVALID_PARAMETER);
    return 0;
  }
  AnsiBuffer ansiName(static_cast<size_t>(nameSize));
  if (ansiName.failed()) return 0;
  int result = walk(handle, ansiName.data(), nameSize, nullptr, 0);
  if (result != 1) return result;
  AnsiToWideTerminated(ansiName.data(), name, nameSize);
  if (value != nullptr && valueSize >= 1) {
    const HeaderField* entry = CurrentPartOf(handle)->headerCursor;
    WideText text;
    if (!AppendReadableWide(entry, entry->name, &text)) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      text.Truncate(0);
    }
    CopyWideBounded(value, valueSize, text.data(), text.length());
  }
  return result;
}

}  // namespace

const char* HeaderNameForId(int32_t id) {
  for (const HeaderIdRow& row : kHeaderIdTable) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

HeaderField* FindHeader(const MessagePart* part, const char* name) {
  HeaderField* indexed = nullptr;
  if (HeaderIndexFind(part, name, &indexed)) return indexed;
  for (HeaderField* entry = part->headerHead; entry != nullptr; entry = entry->next) {
    if (entry->name != nullptr && EqualsIgnoreCase(entry->name, name)) return entry;
  }
  return nullptr;
}

int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value) {
  return SetHeaderField(message, partIndex, name, value, TextCharset::kDetect);
}

int SetHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value,
                   TextCharset charset) {
  if (!IsValidHeaderName(name)) {
    SetLastErrorCode(MIME_ERROR_INVALID_HEADER);
    return 0;
  }
  if (value == nullptr || *value == 0) {
    DeleteHeaderField(message, partIndex, name);
    return 1;
  }
  MessagePart* part = LookUpPart(message, partIndex);
  if (part == nullptr) return 0;
  PreparedStore prepared;
  if (!prepared.Prepare(part, name, value, charset)) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return 0;
  }
  RunHeaderValueHandler(message, partIndex, name, value, &prepared.handlerMemory);
  HeaderField* entry = StoreHeader(part, name, &prepared);
  message->lastHeader = entry;
  ++message->headerChangeCount;
  return 1;
}

int SetFoldedHeaderField(MessageRecord* message, int partIndex, const char* name, const char* value,
                         TextCharset charset, bool extendsStoredField) {
  BeginFoldedFieldStore(message, partIndex);
  message->continuingHeader = extendsStoredField ? 1 : 0;
  int stored = SetHeaderField(message, partIndex, name, value, charset);
  message->continuingHeader = 0;
  FinishFoldedFieldStore(message);
  return stored;
}

const char* GetHeaderField(MessageRecord* message, int partIndex, const char* name) {
  if (name == nullptr || *name == 0) {
    SetLastErrorCode(MIME_ERROR_INVALID_HEADER);
    return nullptr;
  }
  MessagePart* part = LookUpPart(message, partIndex);
  if (part == nullptr) return nullptr;
  HeaderField* entry = FindHeader(part, name);
  if (entry == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_HEADER);
    return nullptr;
  }
  return ReadableHeaderValue(entry, name);
}

int DeleteHeaderField(MessageRecord* message, int partIndex, const char* name) {
  if (name == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_HEADER);
    return 0;
  }
  MessagePart* part = LookUpPart(message, partIndex);
  if (part == nullptr) return 0;
  HeaderField* entry = FindHeader(part, name);
  if (entry == nullptr) {
    SetLastErrorCode(MIME_ERROR_INVALID_HEADER);
    return 0;
  }
  HeaderIndexEntryFreed(part, entry);
  ReleaseHeaderStrings(entry);
  --part->namedHeaderCount;
  ++message->headerChangeCount;
  if (message->lastHeader == entry) message->lastHeader = nullptr;
  return 1;
}

bool AppendReadableWide(const HeaderField* entry, const char* modeName, WideText* out) {
  if (entry->displayCharset != TextCharset::kDetect) {
    return AppendTextAsWide(entry->displayCharset, entry->displayValue, std::strlen(entry->displayValue), out);
  }
  if (StringLength(entry->value) == 0) return !out->failed();
  return DecodeHeaderValueWide(entry->value, ModeForName(modeName), TextCharset::kDetect, out);
}

bool GetHeaderFieldWide(MessageRecord* message, int partIndex, const char* name, WideText* out) {
  if (GetHeaderField(message, partIndex, name) == nullptr) return false;
  if (AppendReadableWide(FindHeader(message->parts[partIndex], name), name, out)) return true;
  SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
  return false;
}

const char* ReadableHeaderValue(HeaderField* entry, const char* modeName) {
  if (entry->displayValue != nullptr) return entry->displayValue;
  if (StringLength(entry->value) > 0) {
    HeaderDecodeMode mode = ModeForName(modeName);
    // The readable form's text length, at least 1 so that the decoder
    // takes the buffer, and the terminator.
    int64_t length = DecodedHeaderValueSize(entry->value, mode);
    if (length > INT32_MAX - 1) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return nullptr;
    }
    char* decoded = static_cast<char*>(platform::Allocate(static_cast<size_t>(length) + 1));
    if (decoded == nullptr) {
      SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
      return nullptr;
    }
    if (DecodeHeaderValue(entry->value, decoded, static_cast<int>(length), mode)) {
      entry->displayValue = decoded;
    } else {
      platform::Free(decoded);
    }
  }
  if (entry->displayValue == nullptr) entry->displayValue = entry->value;
  return entry->displayValue;
}

}  // namespace ornamail

using namespace ornamail;

extern "C" {

MIME_EXTERN int MIMEAPI MimeSetMessageHeaderA(MessageHandle handle, const char* name, const char* value) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : SetHeaderField(message, message->currentPart, name, value);
}

MIME_EXTERN int MIMEAPI MimeSetMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name,
                                              const MIMEWCHAR* value) {
  AnsiArgument ansiName(name);
  TextArgument text(value);
  if (ansiName.failed() || text.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0
                            : SetHeaderField(message, message->currentPart, ansiName.get(), text.get(), text.charset());
}

MIME_EXTERN const char* MIMEAPI MimeGetMessageHeaderA(MessageHandle handle, const char* name) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? nullptr : GetHeaderField(message, message->currentPart, name);
}

MIME_EXTERN const MIMEWCHAR* MIMEAPI MimeGetMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name) {
  AnsiArgument ansiName(name);
  if (ansiName.failed()) return nullptr;
  MessageRecord* message = ValidateHandle(handle);
  if (message == nullptr) return nullptr;
  WideText text;
  if (!GetHeaderFieldWide(message, message->currentPart, ansiName.get(), &text)) return nullptr;
  return WideResultOf(handle, text);
}

MIME_EXTERN int MIMEAPI MimeDeleteMessageHeaderA(MessageHandle handle, const char* name) {
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : DeleteHeaderField(message, message->currentPart, name);
}

MIME_EXTERN int MIMEAPI MimeDeleteMessageHeaderW(MessageHandle handle, const MIMEWCHAR* name) {
  AnsiArgument ansiName(name);
  if (ansiName.failed()) return 0;
  MessageRecord* message = ValidateHandle(handle);
  return message == nullptr ? 0 : DeleteHeaderField(message, message->currentPart, ansiName.get());
}

MIME_EXTERN int MIMEAPI MimeGetFirstMessageHeaderA(MessageHandle handle, char* name, int nameSize, char* value,
                                                   int valueSize) {
  return ResetCursorAndWalk(handle, name, nameSize, value, valueSize);
}

MIME_EXTERN int MIMEAPI MimeGetFirstMessageHeaderW(MessageHandle handle, MIMEWCHAR* name, int nameSize,
                                                   MIMEWCHAR* value, int valueSize) {
  return WideWalk(ResetCursorAndWalk, handle, name, nameSize, value, valueSize);
}

MIME_EXTERN int MIMEAPI MimeGetNextMessageHeaderA(MessageHandle handle, char* name, int nameSize, char* value,
                                                  int valueSize) {
  return NextHeader(handle, name, nameSize, value, valueSize);
}

MIME_EXTERN int MIMEAPI MimeGetNextMessageHeaderW(MessageHandle handle, MIMEWCHAR* name, int nameSize,
                                                  MIMEWCHAR* value, int valueSize) {
  return WideWalk(NextHeader, handle, name, nameSize, value, valueSize);
}

MIME_EXTERN int MIMEAPI MimeEnumMessageHeadersA(MessageHandle handle, const char** names, int count) {
  return EnumHeaderNames(handle, names, count);
}

MIME_EXTERN int MIMEAPI MimeEnumMessageHeadersW(MessageHandle handle, const MIMEWCHAR** names, int count) {
  int total = EnumHeaderNames(handle, nullptr, 0);
  if (total < 1) return total;
  if (names == nullptr || count < 1) return 0;
  int k = total < count ? total : count;
  const char** ansiNames = static_cast<const char**>(platform::Allocate(sizeof(const char*) * static_cast<size_t>(k)));
  if (ansiNames == nullptr) {
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return -1;
  }
  EnumHeaderNames(handle, ansiNames, k);
  size_t units = 1;
  for (int i = 0; i < k; ++i) units += std::strlen(ansiNames[i]) + 1;
  MIMEWCHAR* buffer = units <= static_cast<size_t>(INT32_MAX) ? TakeResultBuffer(handle, static_cast<int>(units))
                                                              : nullptr;
  if (buffer == nullptr) {
    platform::Free(ansiNames);
    SetLastErrorCode(MIME_ERROR_OUT_OF_MEMORY);
    return -1;
  }
  MIMEWCHAR* next = buffer;
  for (int i = 0; i < k; ++i) {
    names[i] = next;
    next += AnsiToWideTerminated(ansiNames[i], next, static_cast<int>(std::strlen(ansiNames[i]) + 1)) + 1;
  }
  *next = 0;
  platform::Free(ansiNames);
  return k;
}

}  // extern "C"
