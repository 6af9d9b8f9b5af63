// Helpers of the tests that look at whole messages: a canonical dump of a
// message's parts, fields and texts, and short ways to parse, import and
// export whole texts.
#ifndef ORNAMAIL_TESTS_SUPPORT_MESSAGE_DUMP_H
#define ORNAMAIL_TESTS_SUPPORT_MESSAGE_DUMP_H

#include <regex>
#include <string>

#include "core/message_store.h"
#include "ornamail.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace ornamail_test {

// The stored text of part `index`, read from the record (the current part
// is left alone).
inline std::string PartText(MessageHandle h, int index) {
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  if (m == nullptr || index < 0 || index >= m->partCount) return "<no part>";
  ornamail::MessagePart* part = m->parts[index];
  if (part->textBlock == nullptr) return "";
  const unsigned char* bytes = ornamail::platform::BlockLock(part->textBlock);
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(part->textLength));
  ornamail::platform::BlockUnlock(part->textBlock);
  return text;
}

// The stored value of field `name` of part `index`, "<none>" when absent.
inline std::string StoredValue(MessageHandle h, int index, const char* name) {
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  if (m == nullptr || index < 0 || index >= m->partCount) return "<no part>";
  for (ornamail::HeaderField* f = m->parts[index]->headerHead; f != nullptr; f = f->next) {
    if (f->name != nullptr && std::string(f->name) == name) return f->value;
  }
  return "<none>";
}

// Every part with its level, content description, fields (stored values)
// and text, and the message's boundary stack and current part.
inline std::string DumpMessage(MessageHandle h) {
  ornamail::MessageRecord* m = ornamail::ValidateHandle(h);
  if (m == nullptr) return "<invalid>";
  std::string out = "current " + std::to_string(m->currentPart) + " depth " + std::to_string(m->boundaryDepth) + "\n";
  for (int k = 0; k < ornamail::kMaxBoundaries; ++k) {
    if (m->boundaries[k] != nullptr) out += "boundary " + std::to_string(k) + " " + m->boundaries[k] + "\n";
  }
  for (int i = 0; i < m->partCount; ++i) {
    ornamail::MessagePart* part = m->parts[i];
    out += "part " + std::to_string(i) + " level " + std::to_string(part->boundaryLevel) + " type " +
           std::to_string(part->contentType) + " charset " + std::to_string(part->charset) + " encoding " +
           std::to_string(part->transferEncoding) + " attachment " + std::to_string(part->isAttachment) + "\n";
    for (ornamail::HeaderField* f = part->headerHead; f != nullptr; f = f->next) {
      if (f->name != nullptr) out += "  " + std::string(f->name) + ": " + f->value + "\n";
    }
    out += "  text [" + PartText(h, i) + "]\n";
  }
  return out;
}

// DumpMessage with every generated boundary replaced by "<boundary>", so
// that dumps of messages made at different times compare equal.
inline std::string StableDump(MessageHandle h) {
  static const std::regex kGenerated("----=_QX[0-9]{4}_[0-9]{4}_[0-9A-F]{8}_[0-9A-F]{8}");
  return std::regex_replace(DumpMessage(h), kGenerated, "<boundary>");
}

// Completes a last line without line end, as a caller of the parser must.
inline int FinishText(MessageHandle h, const std::string& text) {
  if (!text.empty() && text.back() == '\n') return 1;
  return MimeParseBufferA(h, "\r\n", 2);
}

// Feeds `text` in one call (then CR LF when it did not end with LF);
// returns 1 when that succeeded.
inline int ParseWhole(MessageHandle h, const std::string& text) {
  int fed = MimeParseBufferA(h, text.data(), static_cast<int>(text.size()));
  return fed == 1 && FinishText(h, text) == 1 ? 1 : 0;
}

// Feeds `text` in pieces of `size` bytes, then completes it as ParseWhole.
inline int ParseInPieces(MessageHandle h, const std::string& text, size_t size) {
  for (size_t offset = 0; offset < text.size(); offset += size) {
    std::string piece = text.substr(offset, size);
    if (MimeParseBufferA(h, piece.data(), static_cast<int>(piece.size())) != 1) return 0;
  }
  return FinishText(h, text);
}

// Writes the message to a file in `dir` and returns the file's bytes;
// "<failed>" when export fails.
inline std::string ExportText(MessageHandle h, const ScratchDir& dir, const std::string& name = "out.eml") {
  std::string path = dir.File(name);
  if (MimeExportMessageA(h, path.c_str()) != 1) return "<failed>";
  return ReadFile(path);
}

// Imports `bytes` through a file in `dir`; returns what import returned.
inline int ImportText(MessageHandle h, const ScratchDir& dir, const std::string& bytes,
                      const std::string& name = "in.eml") {
  std::string path = dir.File(name);
  WriteFile(path, bytes);
  return MimeImportMessageA(h, path.c_str());
}

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_MESSAGE_DUMP_H
