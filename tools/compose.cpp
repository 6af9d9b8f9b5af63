// ornamail compose: a message from the command line.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#include "report.h"
#include "scratch.h"
#include "unicode.h"

namespace ornamail_tool {

namespace {

// Lines longer than this may not travel as they are.
constexpr size_t kLongestTransportLine = 998;

struct Attachment {
  std::string path;
  unsigned option = MIME_ATTACH_DEFAULT;
};

// "FILE", "FILE:base64" or "FILE:uuencode".
Attachment ParseAttachment(const std::string& argument) {
  static const std::pair<const char*, unsigned> kSuffixes[] = {{":base64", MIME_ATTACH_BASE64},
                                                               {":uuencode", MIME_ATTACH_UUENCODE}};
  for (const auto& [suffix, option] : kSuffixes) {
    const std::string ending(suffix);
    if (argument.size() > ending.size() && argument.compare(argument.size() - ending.size(), ending.size(), ending) == 0) {
      return {argument.substr(0, argument.size() - ending.size()), option};
    }
  }
  return {argument, MIME_ATTACH_DEFAULT};
}

bool ReadWhole(const std::string& file, std::string* bytes) {
  if (file == "-") {
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes->append(buffer, count);
    return std::ferror(stdin) == 0;
  }
  std::ifstream in(std::filesystem::u8path(file), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A body text with how it is labelled: ASCII as us-ascii, UTF-8 as utf-8,
// other bytes as iso-8859-1 (which any byte is); anything but short ASCII
// lines travels quoted-printable.
struct Body {
  std::string text;
  std::string subtype;  // "plain" or "html"
  std::string charset;
  bool quotedPrintable = false;
};

Body LabelledBody(std::string text, const char* subtype) {
  Body body{std::move(text), subtype, "us-ascii", false};
  bool ascii = true;
  size_t line = 0;
  for (char c : body.text) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == 0) ascii = false;
    line = c == '\n' ? 0 : line + 1;
    if (line > kLongestTransportLine) body.quotedPrintable = true;
  }
  if (!ascii) {
    body.charset = IsWellFormedUtf8(body.text) ? "utf-8" : "iso-8859-1";
    body.quotedPrintable = true;
  }
  return body;
}

// A boundary for the containers built here; the library generates the one
// of a message that attaching turns multipart.
std::string NewBoundary() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  char text[64];
  std::snprintf(text, sizeof text, "=_ornamail_%016llx%016llx", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(random()));
  return text;
}

class Composer {
 public:
  explicit Composer(const ComposeOptions& options) : options_(options) {}

  int Run() {
    if (!message_.valid()) return Fail("compose", "no message can be made");
    std::vector<Body> bodies;
    if (!ReadBodies(&bodies)) return kExitFailed;
    if (!SetAddressFields() || !SetDate()) return kExitFailed;
    if (!StoreBodies(bodies) || !Attach(!bodies.empty())) return kExitFailed;
    return Write();
  }

 private:
  int Fail(const std::string& subject, const std::string& what) {
    ReportFailure(subject, what, LastLibraryError());
    return kExitFailed;
  }

  bool ReadBodies(std::vector<Body>* bodies) {
    const std::pair<const std::optional<std::string>*, const char*> sources[] = {{&options_.body, "plain"},
                                                                                {&options_.html, "html"}};
    for (const auto& [file, subtype] : sources) {
      if (!*file) continue;
      // A directory opens as a stream on some systems and fails only
      // when read; anything but a regular file is refused first.
      const std::string problem = **file == "-" ? std::string() : FileProblem(**file);
      std::string text;
      if (!problem.empty() || !ReadWhole(**file, &text)) {
        ReportProblem(DisplayName(**file), problem.empty() ? "cannot be read" : problem);
        return false;
      }
      bodies->push_back(LabelledBody(std::move(text), subtype));
    }
    return true;
  }

  static std::string Joined(const std::vector<std::string>& addresses) {
    std::string list;
    for (const std::string& address : addresses) list += (list.empty() ? "" : ", ") + address;
    return list;
  }

  bool SetField(const char* name, const std::string& value) {
    if (value.empty() || message_.SetHeader(name, value)) return true;
    Fail(std::string("--") + name, "cannot be stored");
    return false;
  }

  bool SetAddressFields() {
    return SetField("From", options_.from) && SetField("To", Joined(options_.to)) &&
           SetField("Cc", Joined(options_.cc)) && SetField("Subject", options_.subject);
  }

  bool SetDate() {
    const WideString date = WideFromUtf8(options_.date.value_or(std::string()));
    if (MimeSetMessageDateW(message_.handle(), date.empty() ? nullptr : date.c_str(), 0) == 1) return true;
    Fail("--date", "cannot be stored");
    return false;
  }

  // Stores a body in the current part; the transfer encoding comes after
  // the text, which the library would otherwise take as encoded already.
  bool StoreBody(const Body& body) {
    const std::string type = "text/" + body.subtype + "; charset=" + body.charset;
    if (!message_.SetHeader("Content-Type", type)) return false;
    if (!StoreText(body.text)) return false;
    return message_.SetHeader("Content-Transfer-Encoding", body.quotedPrintable ? "quoted-printable" : "7bit");
  }

  // Appends `text` to the current part; zero bytes, which end the
  // library's text arguments, are left out as an import leaves them out.
  bool StoreText(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t zero = text.find('\0', start);
      if (zero == std::string::npos) zero = text.size();
      if (zero > start) {
        const std::string run = text.substr(start, zero - start);
        if (MimeSetMessageTextA(message_.handle(), -1, run.c_str()) <= 0) return false;
      }
      start = zero + 1;
    }
    return true;
  }

  // One body goes into part 0 (attaching moves it to part 1); two become
  // parts of a container of their own: multipart/alternative, or, with
  // attachments, the first parts of the multipart/mixed (the library
  // appends every new part to the innermost open container, so the
  // attachments could not follow an inner alternative).
  bool StoreBodies(const std::vector<Body>& bodies) {
    bool stored = true;
    if (bodies.size() == 1) {
      stored = StoreBody(bodies[0]);
    } else if (bodies.size() == 2) {
      const char* container = options_.attachments.empty() ? "multipart/alternative" : "multipart/mixed";
      stored = message_.SetHeader("Content-Type", std::string(container) + "; boundary=\"" + NewBoundary() + "\"");
      for (const Body& body : bodies) stored = stored && MimeCreateMessagePart(message_.handle()) != -1 && StoreBody(body);
    }
    if (!stored) Fail("compose", "the body cannot be stored");
    return stored;
  }

  bool Attach(bool haveBody) {
    for (const std::string& argument : options_.attachments) {
      const Attachment attachment = ParseAttachment(argument);
      PathArgument path(attachment.path);
      const int attached = path.wide() ? MimeAttachFileExW(message_.handle(), path.w(), attachment.option)
                                       : MimeAttachFileExA(message_.handle(), path.a(), attachment.option);
      if (attached != 1) {
        const LibraryError error = LastLibraryError();
        const std::string problem = FileProblem(attachment.path);
        ReportFailure(attachment.path, problem.empty() ? "cannot be attached" : problem, error);
        return false;
      }
    }
    // Without a body, attaching left the empty one as part 1.
    if (!haveBody && !options_.attachments.empty() && MimeDeleteMessagePart(message_.handle(), 1) != 1) {
      Fail("compose", "the empty body cannot be removed");
      return false;
    }
    return true;
  }

  int Write() {
    if (options_.output != "-") {
      if (!message_.Export(options_.output)) return Fail(options_.output, "cannot be written");
      return kExitDone;
    }
    ScratchDirectory scratch;
    const std::string path = scratch.File("composed.eml");
    if (!scratch.ok() || !message_.Export(path)) return Fail("standard output", "the message cannot be exported");
    if (!CopyFileToStandardOutput(path)) {
      ReportProblem("standard output", "cannot be written");
      return kExitFailed;
    }
    return kExitDone;
  }

  const ComposeOptions& options_;
  Message message_;
};

}  // namespace

int RunCompose(const ComposeOptions& options) { return Composer(options).Run(); }

}  // namespace ornamail_tool
