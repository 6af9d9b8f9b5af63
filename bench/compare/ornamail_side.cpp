// The library's side of the comparison, through its public interface only.
#include <cstring>
#include <string>
#include <vector>

#include "bench/compare/sides.h"
#include "ornamail.h"

namespace compare {

namespace {

// Large enough for the longest header value of the inputs (the 30,000
// recipients make about 1.5 MB).
constexpr int kValueBufferSize = 8 << 20;
constexpr int kNameBufferSize = 1024;
constexpr int kEncodingBufferSize = 64;

// Folds only ASCII letters, whatever the locale. The loop stops at the end of the shorter string,
// and the last comparison is then true only if both ended: base64 against base6 compares 4 with 0
// and gives false.
bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The encodings whose parts are decoded into files.
bool IsExtractedEncoding(const char* value) {
  return value != nullptr && (EqualsIgnoreCase(value, "base64") || EqualsIgnoreCase(value, "quoted-printable") ||
                              EqualsIgnoreCase(value, "x-uuencode"));
}

// Keeps three messages apart, one for imports, one for export and one for attaching, so that no
// operation changes another's message. The header buffers are members, allocated once, so the 8
// MiB allocation stays out of the imports.
class OrnamailSide : public Side {
 public:
  OrnamailSide() : name_(kNameBufferSize), value_(kValueBufferSize) {
    MimeInitializeA(nullptr, nullptr);
    handle_ = MimeCreateMessage();
  }
  ~OrnamailSide() override {
    // The messages are deleted while the library is still initialized.
    ReleaseExport();
    ReleaseAttach();
    MimeDeleteMessage(handle_);
    MimeUninitialize();
  }

  const char* name() const override { return "ornamail"; }
  void Prepare(const Input&) override {}

  bool Import(const Input& message) override {
    return MimeImportMessageA(handle_, message.path.c_str()) == 1 && ReadAllHeaders(handle_);
  }

  bool ImportNew(const Input& message) override {
    const MessageHandle h = MimeCreateMessage();
    bool ok = h != -1 && MimeImportMessageA(h, message.path.c_str()) == 1 && ReadAllHeaders(h);
    MimeDeleteMessage(h);
    return ok;
  }

  bool ImportExtract(const Input& message, const std::string& prefix, int* files) override {
    const MessageHandle h = handle_;
    bool ok = MimeImportMessageA(h, message.path.c_str()) == 1;
    *files = 0;
    const int parts = ok ? MimeGetMessagePartCount(h) : 0;
    for (int index = 0; ok && index < parts; ++index) {
      // Makes this part the current one, which both the header lookup and the extraction below act
      // on. The target carries the part index, so skipped parts leave gaps: with part 0 in 7bit
      // and part 1 in base64, the first file is the prefix followed by 1.
      MimeSetMessagePart(h, index);
      if (!IsExtractedEncoding(MimeGetMessageHeaderA(h, "Content-Transfer-Encoding"))) continue;
      const std::string target = prefix + std::to_string(index);
      ok = MimeExtractFileA(h, target.c_str()) == 1;
      ++*files;
    }
    return ok;
  }

  bool LoadForExport(const Input& message) override {
    // Without this a second load would lose the handle of the first message.
    ReleaseExport();
    exportHandle_ = MimeCreateMessage();
    return exportHandle_ != -1 && MimeImportMessageA(exportHandle_, message.path.c_str()) == 1;
  }
  bool Export(const std::string& target) override { return MimeExportMessageA(exportHandle_, target.c_str()) == 1; }
  void ReleaseExport() override {
    if (exportHandle_ != -1) MimeDeleteMessage(exportHandle_);
    // -1 marks that there is nothing to release, so a later call, such as the destructor's, skips
    // the deletion.
    exportHandle_ = -1;
  }

  bool Attach(const Input& file) override {
    ReleaseAttach();
    attachHandle_ = MimeCreateMessage();
    return attachHandle_ != -1 && MimeAttachFileExA(attachHandle_, file.path.c_str(), MIME_ATTACH_BASE64) == 1;
  }
  void ReleaseAttach() override {
    if (attachHandle_ != -1) MimeDeleteMessage(attachHandle_);
    attachHandle_ = -1;
  }

 private:
  // Moves the current part of h through the parts in order and leaves it on the last.
  bool ReadAllHeaders(MessageHandle h) {
    const int parts = MimeGetMessagePartCount(h);
    for (int index = 0; index < parts; ++index) {
      if (MimeSetMessagePart(h, index) == -1) return false;
      int more = MimeGetFirstMessageHeaderA(h, name_.data(), kNameBufferSize, value_.data(), kValueBufferSize);
      while (more == 1) {
        more = MimeGetNextMessageHeaderA(h, name_.data(), kNameBufferSize, value_.data(), kValueBufferSize);
      }
    }
    return true;
  }

  std::vector<char> name_;
  std::vector<char> value_;
  MessageHandle handle_ = -1;  // the message imports go into
  MessageHandle exportHandle_ = -1;
  MessageHandle attachHandle_ = -1;
};

}  // namespace

std::unique_ptr<Side> MakeOrnamailSide() { return std::make_unique<OrnamailSide>(); }

}  // namespace compare
