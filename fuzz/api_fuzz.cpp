// Runs a sequence of calls on one message, chosen by the input, and checks
// the message against a small model of what those calls must leave: the
// parts, the current part, each part's header names and values and its
// text. Calls whose effect the model does not predict (parsing, import,
// attaching, dates, calls made to fail through the fault seam) are made
// too; the model then takes the message's state as it is, and the calls
// that follow are checked from there. Export and the read-only calls must
// leave the message exactly as the model has it. Both forms of every call
// are used, the W forms with characters outside the ANSI code page (stored
// as UTF-8).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/message_store.h"
#include "fuzz_support.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "text/message_text.h"

namespace {

using ornamail_fuzz::HeaderNames;
using ornamail_fuzz::Input;

std::string g_dir;

constexpr int kMaxParts = 1024;
constexpr const char* kDefaultContentType = "text/plain; charset=us-ascii";
constexpr const char* kDefaultEncoding = "7bit";

constexpr const char* kNames[] = {
    "Subject", "From", "To", "Content-Type", "Content-Transfer-Encoding", "Content-Disposition",
    "X-Attachments", "Date", "MIME-Version", "Received", "Content-MD5", "X-Custom", "cc", "SUBJECT",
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
    "line one\r\nline two\nthree\r",
    "=3D soft=\r\nbreak",
};

// True while a step runs under an injected fault: its results are not
// checked, and the model takes the message's state afterwards.
bool g_faulted = false;

// Reports a difference between the message and the model, except while
// a fault is injected.
void Fail(const std::string& what) {
  if (g_faulted) return;
  std::fprintf(stderr, "model mismatch: %s\n", what.c_str());
  std::abort();
}

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A string up to its first zero byte, as a C function sees it.
std::string AsCString(const std::string& text) { return std::string(text.c_str()); }

// The wide form of `bytes`, one unit a byte; each byte 0x01 becomes a unit
// outside the ANSI code page (U+20AC).
std::u16string Wide(const std::string& bytes) {
  std::u16string wide;
  for (unsigned char c : bytes) wide.push_back(c == 0x01 ? u'\u20ac' : static_cast<char16_t>(c));
  return wide;
}

// True when Wide(bytes) holds a character outside the ANSI code page.
bool OutsideAnsi(const std::string& bytes) { return bytes.find('\x01') != std::string::npos; }

// What a W function that stores header text stores for Wide(bytes), as an
// A read gives it back: the bytes themselves when the ANSI code page holds
// every character, else the whole text in UTF-8.
std::string StoredOfWide(const std::string& bytes) {
  if (!OutsideAnsi(bytes)) return bytes;
  std::string utf8;
  for (unsigned char c : bytes) {
    const unsigned unit = c == 0x01 ? 0x20AC : c;
    if (unit < 0x80) {
      utf8.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return utf8;
}

struct ModelField {
  std::string name;   // as spelled by the latest set
  std::string value;  // the readable value
  bool known;         // false: the value reads back decoded in a way the model does not work out
};

struct ModelPart {
  std::map<std::string, ModelField> fields;  // by lower-case name
  std::string text;
};

// The message as the calls so far must have left it.
struct Model {
  std::vector<ModelPart> parts;
  int current = 0;

  static ModelPart NewPart(bool first) {
    ModelPart part;
    if (first) part.fields["mime-version"] = {"MIME-Version", "1.0", true};
    part.fields["content-type"] = {"Content-Type", kDefaultContentType, true};
    part.fields["content-transfer-encoding"] = {"Content-Transfer-Encoding", kDefaultEncoding, true};
    return part;
  }

  void Reset() {
    parts.assign(1, NewPart(true));
    current = 0;
  }

  bool HasCurrent() const { return current >= 0 && current < static_cast<int>(parts.size()); }
  ModelPart& Current() { return parts[static_cast<size_t>(current)]; }
};

Model g_model;

ornamail::MessageRecord* Record(MessageHandle h) { return ornamail::ValidateHandle(h); }

bool IsValidName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c == ':' || c == ' ' || (c >= 9 && c <= 13)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading the message back

// Takes the message's state into the model.
void Resync(MessageHandle h) {
  ornamail::MessageRecord* m = Record(h);
  if (m == nullptr) std::abort();
  g_model.parts.clear();
  const int current = m->currentPart;
  for (int i = 0; i < m->partCount; ++i) {
    MimeSetMessagePart(h, i);
    ModelPart part;
    for (const std::string& name : HeaderNames(h)) {
      const char* value = MimeGetMessageHeaderA(h, name.c_str());
      part.fields[Lower(name)] = {name, value != nullptr ? value : "", value != nullptr};
    }
    part.text = ornamail_fuzz::CurrentPartText(h);
    g_model.parts.push_back(part);
  }
  if (current >= 0 && current < m->partCount) MimeSetMessagePart(h, current);
  g_model.current = current;
}

// Compares the whole message with the model; the current part stays.
void CheckAll(MessageHandle h, const char* after) {
  if (g_faulted) return;
  const std::string when = std::string(" after ") + after;
  if (MimeGetMessagePartCount(h) != static_cast<int>(g_model.parts.size())) {
    Fail("part count " + std::to_string(MimeGetMessagePartCount(h)) + ", model " +
         std::to_string(g_model.parts.size()) + when);
  }
  if (MimeGetMessagePart(h) != g_model.current) Fail("current part" + when);
  for (size_t i = 0; i < g_model.parts.size(); ++i) {
    MimeSetMessagePart(h, static_cast<int>(i));
    const ModelPart& part = g_model.parts[i];
    std::vector<std::string> names = HeaderNames(h);
    if (names.size() != part.fields.size()) Fail("header count of part " + std::to_string(i) + when);
    for (const std::string& name : names) {
      auto field = part.fields.find(Lower(name));
      if (field == part.fields.end()) Fail("unexpected header " + name + " on part " + std::to_string(i) + when);
      if (field->second.name != name) Fail("header spelled " + name + ", model " + field->second.name + when);
      const char* value = MimeGetMessageHeaderA(h, name.c_str());
      if (field->second.known && (value == nullptr || field->second.value != value)) {
        Fail("header " + name + " of part " + std::to_string(i) + " is \"" + (value ? value : "(null)") +
             "\", model \"" + field->second.value + "\"" + when);
      }
    }
    if (MimeGetContentLength(h) != static_cast<int>(part.text.size())) {
      Fail("text length of part " + std::to_string(i) + " is " + std::to_string(MimeGetContentLength(h)) +
           ", model " + std::to_string(part.text.size()) + when);
    }
    if (ornamail_fuzz::CurrentPartText(h) != part.text) Fail("text of part " + std::to_string(i) + when);
  }
  if (g_model.HasCurrent()) MimeSetMessagePart(h, g_model.current);
}

// ---------------------------------------------------------------------------
// Predicted calls

std::string Name(Input* in) {
  if (in->Range(0, 7) == 0) return in->Text(16);
  return kNames[in->Pick(std::size(kNames))];
}

std::string Value(Input* in) {
  if (in->Flag()) return kValues[in->Pick(std::size(kValues))];
  return in->Text(300);
}

void SetHeader(MessageHandle h, Input* in) {
  const bool wide = in->Flag();
  std::string name = AsCString(Name(in));
  std::string value = AsCString(Value(in));
  const int result = wide ? MimeSetMessageHeaderW(h, Wide(name).c_str(), Wide(value).c_str())
                          : MimeSetMessageHeaderA(h, name.c_str(), value.c_str());
  // A name outside the ANSI code page is no name the model works out.
  if (wide && OutsideAnsi(name)) return Resync(h);
  if (wide) value = StoredOfWide(value);
  // An empty value deletes the field, and gives 1 whether or not there was
  // one to delete (or a part to hold it).
  const bool stores = IsValidName(name) && (g_model.HasCurrent() || value.empty());
  if (result != (stores ? 1 : 0)) Fail("set header " + name + " gave " + std::to_string(result));
  if (!stores || !g_model.HasCurrent()) return;
  std::map<std::string, ModelField>& fields = g_model.Current().fields;
  if (value.empty()) {
    fields.erase(Lower(name));
  } else {
    fields[Lower(name)] = {name, value, value.find("=?") == std::string::npos};
  }
}

void DeleteHeader(MessageHandle h, Input* in) {
  const bool wide = in->Flag();
  std::string name = AsCString(Name(in));
  const int result = wide ? MimeDeleteMessageHeaderW(h, Wide(name).c_str()) : MimeDeleteMessageHeaderA(h, name.c_str());
  if (wide && OutsideAnsi(name)) return Resync(h);
  const bool found = g_model.HasCurrent() && g_model.Current().fields.erase(Lower(name)) == 1;
  if (result != (found ? 1 : 0)) Fail("delete header " + name + " gave " + std::to_string(result));
}

void GetHeader(MessageHandle h, Input* in) {
  const std::string name = AsCString(Name(in));
  const char* value = MimeGetMessageHeaderA(h, name.c_str());
  const MIMEWCHAR* wide = MimeGetMessageHeaderW(h, Wide(name).c_str());
  const auto present = [](const std::string& key) {
    return g_model.HasCurrent() && g_model.Current().fields.count(Lower(key)) == 1;
  };
  if ((value != nullptr) != present(name) || (!OutsideAnsi(name) && (wide != nullptr) != present(name))) {
    Fail("get header " + name);
  }
}

// Stores `text` as MimeSetMessageTextA does: an LF gets a CR in front of it
// unless the byte before the write position is a CR.
void StoreModelText(std::string* stored, int position, const std::string& text) {
  size_t at = position < 0 || static_cast<size_t>(position) >= stored->size() ? stored->size()
                                                                                : static_cast<size_t>(position);
  std::string bytes;
  char previous = at > 0 ? (*stored)[at - 1] : 0;
  for (char c : text) {
    if (c == '\n' && previous != '\r') bytes.push_back('\r');
    bytes.push_back(c);
    previous = c;
  }
  stored->insert(at, bytes);
}

void SetText(MessageHandle h, Input* in) {
  const int form = in->Range(0, 3);
  const int position = in->Range(-1, 600);
  std::string text = AsCString(Value(in));
  // A quoted-printable text part stores its text decoded, which the model
  // does not work out.
  ornamail::MessagePart* part = ornamail::LookUpCurrentPart(Record(h));
  const bool decodes = part != nullptr && ornamail::IsQuotedPrintableTextPart(part);
  int result = 0;
  switch (form) {
    case 0: result = MimeSetMessageTextA(h, position, text.c_str()); break;
    case 1: result = MimeSetMessageTextW(h, position, Wide(text).c_str()); break;
    case 2: result = MimeAppendMessageTextA(h, text.c_str()); break;
    default: result = MimeAppendMessageTextW(h, Wide(text).c_str()); break;
  }
  // The W forms store text in the part's charset when the platform knows
  // it, which the model does not work out either.
  if (decodes || form % 2 == 1) {
    Resync(h);
    return;
  }
  const bool stores = g_model.HasCurrent() && !text.empty();
  if (result != (stores ? static_cast<int>(text.size()) : 0)) Fail("set text gave " + std::to_string(result));
  if (stores) StoreModelText(&g_model.Current().text, form >= 2 ? -1 : position, text);
}

void CreatePart(MessageHandle h) {
  const size_t before = g_model.parts.size();
  ornamail::MessageRecord* m = Record(h);
  const bool containerChanges = before == 1 && m->parts[0]->contentType != ornamail::kPartTypeMultipart;
  const int index = MimeCreateMessagePart(h);
  if (before >= static_cast<size_t>(kMaxParts)) {
    if (index != -1 || MimeGetLastError() != MIME_ERROR_INVALID_PART) Fail("a part beyond the limit");
    return;
  }
  if (index != static_cast<int>(before)) Fail("create part gave " + std::to_string(index));
  g_model.parts.push_back(Model::NewPart(before == 0));
  g_model.current = index;
  // Part 0 becomes a multipart container with a generated boundary.
  if (containerChanges) Resync(h);
}

void DeletePart(MessageHandle h, Input* in) {
  int index = in->Range(-1, 8);
  const int result = MimeDeleteMessagePart(h, index);
  if (index == -1) index = g_model.current;
  const bool valid = index >= 0 && index < static_cast<int>(g_model.parts.size());
  if (result != (valid ? 1 : 0)) Fail("delete part " + std::to_string(index) + " gave " + std::to_string(result));
  if (!valid) return;
  g_model.parts.erase(g_model.parts.begin() + index);
  if (g_model.current >= static_cast<int>(g_model.parts.size())) g_model.current = static_cast<int>(g_model.parts.size()) - 1;
}

void SelectPart(MessageHandle h, Input* in) {
  const int index = in->Range(-1, 8);
  const int result = MimeSetMessagePart(h, index);
  const bool valid = index >= 0 && index < static_cast<int>(g_model.parts.size());
  if (result != (valid ? g_model.current : -1)) Fail("set part " + std::to_string(index));
  if (valid) g_model.current = index;
}

void ReadText(MessageHandle h, Input* in) {
  char buffer[513];
  MIMEWCHAR wide[513];
  const int offset = in->Range(-1, 600);
  const int size = in->Range(0, 512);
  const int got = in->Flag() ? MimeGetMessageTextA(h, offset, buffer, size) : MimeGetMessageTextW(h, offset, wide, size);
  size_t expected = 0;
  if (g_model.HasCurrent() && offset >= 0 && size >= 1 && static_cast<size_t>(offset) < g_model.Current().text.size()) {
    expected = std::min(static_cast<size_t>(size), g_model.Current().text.size() - static_cast<size_t>(offset));
  }
  if (got != static_cast<int>(expected)) Fail("get text gave " + std::to_string(got));
  int position = in->Range(-1, 600);
  const std::string probe = AsCString(Value(in));
  const int length = in->Range(0, 40);
  if (in->Flag()) {
    MimeCompareMessageTextA(h, &position, probe.c_str(), length, in->Flag());
  } else {
    MimeCompareMessageTextW(h, &position, Wide(probe).c_str(), length, in->Flag());
  }
}

void ClearText(MessageHandle h) {
  const int result = MimeClearMessageText(h);
  if (result != (g_model.HasCurrent() ? 1 : 0)) Fail("clear text");
  if (g_model.HasCurrent()) g_model.Current().text.clear();
}

void WalkHeaders(MessageHandle h, Input* in) {
  char name[512];
  char value[512];
  MIMEWCHAR wideName[256];
  MIMEWCHAR wideValue[256];
  const int size = in->Range(1, 511);
  size_t walked = 0;
  if (in->Flag()) {
    if (MimeGetFirstMessageHeaderA(h, name, size, value, size)) {
      do ++walked;
      while (MimeGetNextMessageHeaderA(h, name, size, value, in->Range(0, 511)));
    }
  } else if (MimeGetFirstMessageHeaderW(h, wideName, 255, wideValue, in->Range(0, 255))) {
    do ++walked;
    while (MimeGetNextMessageHeaderW(h, wideName, 255, wideValue, 255));
  }
  const size_t expected = g_model.HasCurrent() ? g_model.Current().fields.size() : 0;
  if (walked != expected) Fail("walked " + std::to_string(walked) + " headers");
  const char* names[4];
  const MIMEWCHAR* wideNames[4];
  MimeEnumMessageHeadersA(h, names, 4);
  MimeEnumMessageHeadersW(h, wideNames, in->Range(-1, 4));
}

// ---------------------------------------------------------------------------
// Calls the model takes the result of

void ExportAndImport(MessageHandle h, Input* in) {
  const std::string file = g_dir + "/message.eml";
  const bool clipboard = in->Range(0, 3) == 0;
  const bool wide = in->Flag();
  const char* path = clipboard ? (in->Flag() ? nullptr : "") : file.c_str();
  const int exported = wide ? MimeExportMessageW(h, path == nullptr ? nullptr : Wide(path).c_str())
                            : MimeExportMessageA(h, path);
  CheckAll(h, "export");
  if (exported != 1 || !in->Flag()) return;
  if (wide) {
    MimeImportMessageW(h, path == nullptr ? nullptr : Wide(path).c_str());
  } else {
    MimeImportMessageA(h, path);
  }
  Resync(h);
}

void Parse(MessageHandle h, Input* in) {
  std::string text = Value(in) + (in->Flag() ? "\n" : "");
  switch (in->Range(0, 3)) {
    case 0: MimeParseBufferA(h, text.data(), static_cast<int>(text.size())); break;
    case 1: {
      std::u16string wide = Wide(text);
      MimeParseBufferW(h, wide.data(), static_cast<int>(wide.size()));
      break;
    }
    case 2: MimeParseHeaderA(h, text.c_str()); break;
    default: MimeParseHeaderW(h, Wide(text).c_str()); break;
  }
  Resync(h);
}

void Properties(MessageHandle h, Input* in) {
  char buffer[512];
  MIMEWCHAR wide[256];
  const std::string value = AsCString(Value(in));
  switch (in->Range(0, 5)) {
    case 0: MimeSetMessageDateA(h, value.c_str(), in->Flag()); break;
    case 1: MimeSetMessageDateW(h, Wide(value).c_str(), in->Flag()); break;
    case 2: MimeSetMessageVersionA(h, value.c_str()); break;
    case 3: MimeSetMessageVersionW(h, Wide(value).c_str()); break;
    case 4: MimeGetMessageDateA(h, in->Flag()); MimeGetMessageDateW(h, in->Flag()); break;
    default:
      MimeGetErrorStringA(in->Range(26300, 26322), buffer, in->Range(0, 511));
      MimeGetErrorStringW(in->Range(26300, 26322), wide, in->Range(0, 255));
      MimeGetMessageVersionA(h);
      MimeGetMessageVersionW(h);
      MimeGetMessageBoundaryA(h);
      MimeGetMessageBoundaryW(h);
      MimeGetContentDigestA(h, buffer, in->Range(0, 511));
      MimeGetContentDigestW(h, wide, in->Range(0, 255));
      break;
  }
  // A date that is read may be stored normalised, or set to now.
  Resync(h);
}

void NamesAndExtraction(MessageHandle h, Input* in) {
  char buffer[512];
  MIMEWCHAR wide[256];
  MimeGetAttachedFileNameA(h, buffer, in->Range(1, 511));
  MimeGetAttachedFileNameW(h, wide, in->Range(1, 255));
  const std::string target = g_dir + "/extracted";
  if (in->Flag()) {
    MimeExtractFileA(h, target.c_str());
  } else {
    MimeExtractFileW(h, Wide(target).c_str());
  }
  CheckAll(h, "extraction");
}

void FileTypes(MessageHandle h, Input* in) {
  char buffer[512];
  MIMEWCHAR wide[256];
  const std::string extension = AsCString(in->Text(8));
  const std::string subtype = AsCString(Value(in));
  const int type = in->Range(0, 8);
  if (in->Flag()) {
    MimeSetFileContentTypeA(h, type, subtype.c_str(), extension.c_str());
  } else {
    MimeSetFileContentTypeW(h, type, Wide(subtype).c_str(), Wide(extension).c_str());
  }
  const std::string file = "x." + extension;
  MimeGetFileContentTypeA(h, file.c_str(), buffer, in->Range(0, 511));
  MimeGetFileContentTypeW(h, Wide(file).c_str(), wide, in->Range(0, 255));
  CheckAll(h, "file types");
}

void Step(MessageHandle h, Input* in);

// Runs one step with the Nth allocation or file operation failing (and
// every later one, when `repeat`): whatever it did, the message must stay
// usable, which the steps after it try.
void UnderFault(MessageHandle h, Input* in) {
  if (g_faulted) return;
  const auto kind = in->Flag() ? ornamail::platform::FaultKind::kAllocation : ornamail::platform::FaultKind::kFileOperation;
  ornamail::platform::ArmFault(kind, in->Range(1, 16), in->Flag());
  g_faulted = true;
  Step(h, in);
  g_faulted = false;
  ornamail::platform::ArmFault(kind, 0, false);
  if (Record(h) == nullptr) Fail("the handle became invalid under a fault");
  Resync(h);
}

void Step(MessageHandle h, Input* in) {
  switch (in->Range(0, 19)) {
    case 0: CreatePart(h); break;
    case 1: DeletePart(h, in); break;
    case 2: SelectPart(h, in); break;
    case 3: case 4: case 5: SetHeader(h, in); break;
    case 6: DeleteHeader(h, in); break;
    case 7: GetHeader(h, in); break;
    case 8: case 9: SetText(h, in); break;
    case 10: ReadText(h, in); break;
    case 11: ClearText(h); break;
    case 12: WalkHeaders(h, in); break;
    case 13:
      if (MimeResetMessage(h) != 1) Fail("reset");
      g_model.Reset();
      break;
    case 14: ExportAndImport(h, in); break;
    case 15: Parse(h, in); break;
    case 16: Properties(h, in); break;
    case 17: NamesAndExtraction(h, in); break;
    case 18: FileTypes(h, in); break;
    default: UnderFault(h, in); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = ornamail_fuzz::MakeScratchDirectory("api");
  setenv("ORNAMAIL_MIME_TYPES", "", 1);
  const std::u16string product = u"api fuzz";
  MimeInitializeW(product.c_str(), nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  g_model.Reset();
  for (int steps = 0; steps < 64 && in.remaining() > 0; ++steps) {
    Step(h, &in);
    CheckAll(h, "a step");
  }
  MimeDeleteMessage(h);
  return 0;
}
