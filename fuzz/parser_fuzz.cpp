// Feeds message text to the parser in pieces whose sizes come from the
// input, which must give the message that one call gives, then reads back
// everything the message offers and round-trips it through a file export
// and import, which must give back the parts, fields and texts that
// export wrote.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/message_store.h"
#include "core/text_util.h"
#include "fuzz_support.h"
#include "headers/header_list.h"
#include "headers/parameters.h"
#include "ornamail.h"
#include "platform/platform.h"

namespace {

std::string g_exportPath;

void ReadPart(MessageHandle h) {
  char name[256];
  char value[4096];
  char tiny[3];
  std::vector<std::string> names;
  if (MimeGetFirstMessageHeaderA(h, name, sizeof name, value, sizeof value)) {
    do names.push_back(name);
    while (MimeGetNextMessageHeaderA(h, name, sizeof name, value, sizeof value));
  }
  if (MimeGetFirstMessageHeaderA(h, tiny, sizeof tiny, tiny, sizeof tiny)) {
    while (MimeGetNextMessageHeaderA(h, tiny, sizeof tiny, nullptr, 0)) {
    }
  }
  for (const std::string& n : names) {
    const char* a = MimeGetMessageHeaderA(h, n.c_str());
    if (a != nullptr) (void)std::strlen(a);
  }
  MIMEWCHAR wname[64];
  MIMEWCHAR wvalue[64];
  if (MimeGetFirstMessageHeaderW(h, wname, 64, wvalue, 64)) {
    while (MimeGetNextMessageHeaderW(h, wname, 64, wvalue, 64)) {
    }
  }
  ornamail_fuzz::HeaderNames(h);
  const MIMEWCHAR* wlist[8];
  MimeEnumMessageHeadersW(h, wlist, 8);

  char text[1025];
  for (int offset = 0;;) {
    int got = MimeGetMessageTextA(h, offset, text, 1024);
    if (got <= 0) break;
    offset += got;
  }
  MIMEWCHAR wtext[65];
  MimeGetMessageTextW(h, 0, wtext, 64);
  MimeGetContentLength(h);
  MimeGetAttachedFileNameA(h, value, sizeof value);
  MimeGetAttachedFileNameW(h, wvalue, 64);
  MimeGetContentDigestA(h, value, sizeof value);
  MimeGetMessageBoundaryA(h);
  int position = 0;
  MimeCompareMessageTextA(h, &position, "--", 2, 0);
}

// Everything the parser made of a message: each part's headers with their
// readable values, its text and its boundary.
std::string Dump(MessageHandle h) {
  std::string dump;
  int parts = MimeGetMessagePartCount(h);
  for (int i = 0; i < parts; ++i) {
    if (MimeSetMessagePart(h, i) < 0) continue;
    dump += "part " + std::to_string(i) + "\n";
    for (const std::string& name : ornamail_fuzz::HeaderNames(h)) {
      const char* value = MimeGetMessageHeaderA(h, name.c_str());
      dump += name + ": " + (value != nullptr ? value : "(none)") + "\n";
    }
    dump += ornamail_fuzz::CurrentPartText(h);
    const char* boundary = MimeGetMessageBoundaryA(h);
    dump += std::string("\nboundary ") + (boundary != nullptr ? boundary : "(none)") + "\n";
  }
  return dump;
}

// Blanks out the numbers of boundaries the library generated, which differ
// from one message to the next.
std::string WithoutGeneratedBoundaries(std::string dump) {
  const std::string mark = "=_QX";
  for (size_t at = dump.find(mark); at != std::string::npos; at = dump.find(mark, at + 1)) {
    size_t end = at + mark.size();
    while (end < dump.size() && (std::isxdigit(static_cast<unsigned char>(dump[end])) || dump[end] == '_')) ++end;
    dump.erase(at + mark.size(), end - at - mark.size());
  }
  return dump;
}

// Completes a last line without line end, as a caller of the parser must.
void FinishText(MessageHandle h, const std::vector<char>& text) {
  if (text.empty() || text.back() != '\n') MimeParseBufferA(h, "\r\n", 2);
}

// Export leaves the trace fields of part 0 out.
bool IsTraceField(const char* name) {
  return ornamail::EqualsIgnoreCase(name, "received") || ornamail::EqualsIgnoreCase(name, "return-path") ||
         ornamail::EqualsIgnoreCase(name, "x400-received");
}

// A stored value with every run of white space made one blank: export
// folds a long value at white space, and the fold comes back as one blank.
std::string WithFoldedWhiteSpace(const char* value) {
  std::string folded;
  bool blank = false;
  for (const char* p = value; *p != 0; ++p) {
    const bool white = ornamail::IsWhiteSpace(static_cast<unsigned char>(*p));
    if (white && !blank) folded.push_back(' ');
    if (!white) folded.push_back(*p);
    blank = white;
  }
  return folded;
}

// The text stored for `part`, read from its block.
std::string StoredText(const ornamail::MessagePart* part) {
  if (part->textBlock == nullptr) return "";
  const unsigned char* bytes = ornamail::platform::BlockLock(part->textBlock);
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(part->textLength));
  ornamail::platform::BlockUnlock(part->textBlock);
  return text;
}

// The fields every new part gets (MIME-Version on part 0 only).
struct DefaultField {
  const char* name;
  const char* value;
  bool partZeroOnly;
};
constexpr DefaultField kDefaultFields[] = {
    {"MIME-Version", "1.0", true},
    {"Content-Type", "text/plain; charset=us-ascii", false},
    {"Content-Transfer-Encoding", "7bit", false},
};

// What export writes of a message and import must give back: part 0 and,
// when part 0 is multipart, every further part, each with its fields in
// their stored form (in name order: export puts part 0's fields in an
// order of its own) and its text, byte for byte.
std::string ExportedView(MessageHandle h) {
  std::string view;
  const ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  if (m == nullptr || m->partCount == 0) return view;
  const int written = m->parts[0]->contentType == ornamail::kPartTypeMultipart ? m->partCount : 1;
  for (int i = 0; i < written; ++i) {
    const ornamail::MessagePart* part = m->parts[i];
    std::vector<std::string> fields;
    for (const ornamail::HeaderField* f = part->headerHead; f != nullptr; f = f->next) {
      if (f->name == nullptr || (i == 0 && IsTraceField(f->name))) continue;
      fields.push_back(std::string(f->name) + ": " + WithFoldedWhiteSpace(f->value) + "\n");
    }
    // A part that lost a default field (an empty field line removes it)
    // gets it back on import, where every part starts with the defaults.
    for (const auto& field : kDefaultFields) {
      if ((i == 0 || !field.partZeroOnly) && ornamail::FindHeader(part, field.name) == nullptr) {
        fields.push_back(std::string(field.name) + ": " + field.value + "\n");
      }
    }
    std::sort(fields.begin(), fields.end());
    view += "part " + std::to_string(i) + "\n";
    for (const std::string& field : fields) view += field;
    view += StoredText(part) + "\n";
  }
  return view;
}

// The parser drops whatever comes before the first letter or digit of a
// message, so an export whose first field's name begins otherwise ("(x:")
// reads back without those bytes: such exports are not compared.
bool StartsWithLetterOrDigit(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const int first = std::fgetc(file);
  std::fclose(file);
  return first != EOF && ornamail::IsAsciiLetterOrDigit(static_cast<unsigned char>(first));
}

// The boundary that `part`, a multipart part, declares in its
// Content-Type, when a delimiter can name it (the parameter is read and
// not empty); else "".
std::string DeclaredBoundary(const ornamail::MessagePart* part) {
  if (part->contentType != ornamail::kPartTypeMultipart) return "";
  const ornamail::HeaderField* field = ornamail::FindHeader(part, "Content-Type");
  char boundary[128];
  if (field == nullptr || !ornamail::GetHeaderParameter(field->value, "boundary", boundary, sizeof boundary)) {
    return "";
  }
  return boundary;
}

bool DeclaresBoundary(const ornamail::MessagePart* part) { return !DeclaredBoundary(part).empty(); }

// True when export may write the part's boundary otherwise than it is
// stored: export folds a long value at white space, and a fold comes back
// as one blank. So a boundary with other white space than single blanks,
// or a value whose boundary parameter reads otherwise once its white
// space is folded (an unquoted value that spans white space, several
// boundary parameters of which the first outgrows its buffer), may come
// back as another boundary.
bool BoundaryMayBeRefolded(const ornamail::MessagePart* part) {
  const std::string boundary = DeclaredBoundary(part);
  if (WithFoldedWhiteSpace(boundary.c_str()) != boundary) return true;
  const std::string folded = WithFoldedWhiteSpace(ornamail::FindHeader(part, "Content-Type")->value);
  char again[128];
  return !ornamail::GetHeaderParameter(folded.c_str(), "boundary", again, sizeof again) || boundary != again;
}

// True when a line of the part's text begins with "--" and one of
// `boundaries`: the parser kept it as text because another boundary was
// the innermost one then (a Content-Type replaced after its push leaves
// its boundary in force), but the copy reads it as a delimiter.
bool TextHoldsADelimiter(const ornamail::MessagePart* part, const std::vector<std::string>& boundaries) {
  const std::string text = StoredText(part);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    for (const std::string& boundary : boundaries) {
      if (text.compare(start, 2 + boundary.size(), "--" + boundary) == 0) return true;
    }
    start = end + 1;
  }
  return false;
}

// Whether export writes every delimiter line of the message with a
// boundary that a written field declares, so that the copy can read them
// all. A part goes under the boundary of its container: part 0 for level
// 0, the multipart part written last one level up for a deeper level.
// Not so when a multipart part keeps the boundary it pushed after a later
// field line removed its Content-Type or replaced it by one without a
// boundary (or with an empty one), or when the boundary levels of the
// parts skip a container (several Content-Type lines of one part push
// several boundaries): export then writes what no field declares, and the
// copy reads it as text; when a part's text holds a delimiter line of a
// declared boundary; and when export may fold a boundary. Such messages
// are not compared.
bool WrittenUnderDeclaredBoundaries(MessageHandle h) {
  const ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  if (m == nullptr || m->partCount == 0) return true;
  if (m->parts[0]->contentType != ornamail::kPartTypeMultipart) return true;  // only part 0 is written
  bool declared[ornamail::kMaxBoundaries + 1] = {};
  declared[0] = DeclaresBoundary(m->parts[0]);
  if (!declared[0]) return false;
  for (int i = 1; i < m->partCount; ++i) {
    const ornamail::MessagePart* part = m->parts[i];
    const int level = part->boundaryLevel;
    if (level < 0 || level >= ornamail::kMaxBoundaries || !declared[level]) return false;
    for (int k = level + 1; k <= ornamail::kMaxBoundaries; ++k) declared[k] = false;
    declared[level + 1] = DeclaresBoundary(part);
    if (part->contentType == ornamail::kPartTypeMultipart && !declared[level + 1]) return false;
  }
  std::vector<std::string> boundaries;
  for (int i = 0; i < m->partCount; ++i) {
    if (!DeclaresBoundary(m->parts[i])) continue;
    if (BoundaryMayBeRefolded(m->parts[i])) return false;
    boundaries.push_back(DeclaredBoundary(m->parts[i]));
  }
  for (int i = 0; i < m->partCount; ++i) {
    if (TextHoldsADelimiter(m->parts[i], boundaries)) return false;
  }
  return true;
}

// Writes `bytes` to `name` in the directory ORNAMAIL_FUZZ_DUMP_DIR names,
// when it names one, for a look at a difference whole.
void DumpToFile(const char* name, const std::string& bytes) {
  const char* dir = std::getenv("ORNAMAIL_FUZZ_DUMP_DIR");
  if (dir != nullptr) ornamail_fuzz::WriteFileBytes(std::string(dir) + "/" + name, bytes);
}

// Ends the run when two views differ, showing where: `what` says which
// views, `left` and `right` name them.
void AbortWhereTheyDiffer(const char* what, const char* left, const char* right, const std::string& a,
                          const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  size_t from = at > 200 ? at - 200 : 0;
  std::fprintf(stderr, "%s differs at byte %zu\n%-7s ...%s\n%-7s ...%s\n", what, at, left, a.substr(from, 400).c_str(),
               right, b.substr(from, 400).c_str());
  std::abort();
}

// Import of an exported message must give back what export wrote.
void CheckRoundTrip(MessageHandle original, MessageHandle copy) {
  if (!WrittenUnderDeclaredBoundaries(original)) return;
  const std::string a = ExportedView(original);
  const std::string b = ExportedView(copy);
  if (a == b) return;
  DumpToFile("export.eml", ornamail_fuzz::ReadFileBytes(g_exportPath));
  AbortWhereTheyDiffer("import of the export", "first:", "again:", a, b);
}

// Parsing in one call and in pieces must give the same message. A zero
// byte ends only the call it is in, so inputs holding one are left out;
// every other byte, 8-bit and control bytes included, must read alike.
void CheckSameAsWhole(MessageHandle pieces, const std::vector<char>& text) {
  if (text.empty() || std::any_of(text.begin(), text.end(), [](char c) { return c == 0; })) {
    return;
  }
  MessageHandle whole = MimeCreateMessage();
  if (whole == -1) std::abort();
  MimeResetMessage(whole);
  if (MimeParseBufferA(whole, text.data(), static_cast<int>(text.size())) == 1) FinishText(whole, text);
  std::string a = WithoutGeneratedBoundaries(Dump(whole));
  std::string b = WithoutGeneratedBoundaries(Dump(pieces));
  MimeDeleteMessage(whole);
  if (a == b) return;
  DumpToFile("whole.txt", a);
  DumpToFile("pieces.txt", b);
  AbortWhereTheyDiffer("parsing in pieces (one call first)", "whole:", "pieces:", a, b);
}

void ReadMessage(MessageHandle h) {
  int parts = MimeGetMessagePartCount(h);
  for (int i = 0; i < parts; ++i) {
    if (MimeSetMessagePart(h, i) < 0) continue;
    ReadPart(h);
  }
  MimeGetMessageVersionA(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MimeInitializeA(nullptr, nullptr);
  g_exportPath = ornamail_fuzz::MakeScratchDirectory("parser") + "/message.eml";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ornamail_fuzz::Input input(data, size);
  ornamail_fuzz::Splitter splitter(input.Word());
  const std::string rest = input.Rest();
  const std::vector<char> text(rest.begin(), rest.end());

  MessageHandle h = MimeCreateMessage();
  if (h == -1) std::abort();
  MimeResetMessage(h);
  bool ok = true;
  for (size_t at = 0; at < text.size() && ok;) {
    size_t piece = splitter.Size(text.size() - at);
    ok = MimeParseBufferA(h, text.data() + at, static_cast<int>(piece)) == 1;
    at += piece;
  }
  if (ok) FinishText(h, text);
  CheckSameAsWhole(h, text);
  ReadMessage(h);
  MimeGetMessageDateA(h, 0);

  if (MimeExportMessageA(h, g_exportPath.c_str())) {
    MessageHandle copy = MimeCreateMessage();
    if (copy == -1) std::abort();
    if (MimeImportMessageA(copy, g_exportPath.c_str()) == 1 && StartsWithLetterOrDigit(g_exportPath)) {
      CheckRoundTrip(h, copy);
    }
    ReadMessage(copy);
    MimeDeleteMessage(copy);
  }
  MimeDeleteMessage(h);
  return 0;
}
