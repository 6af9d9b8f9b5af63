// ornamail show: the tree of parts, then header fields.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#include "output.h"
#include "parts.h"
#include "report.h"

namespace ornamail_tool {

namespace {

// The fields `show` prints of part 0 without -p, in this order.
constexpr const char* kMainFields[] = {"From", "Sender", "Reply-To", "To", "Cc", "Date", "Subject", "Message-ID"};

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IsMainField(const std::string& name) {
  return std::any_of(std::begin(kMainFields), std::end(kMainFields),
                     [&](const char* main) { return EqualsIgnoringCase(name, main); });
}

// A multipart body shows "-", and a part for which no size was found shows "?", so neither can be
// mistaken for a size of 0.
std::string SizeText(const PartInfo& part) {
  if (part.multipart) return "-";
  if (!part.size) return "?";
  return std::to_string(*part.size);
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

void PrintTree(const std::vector<PartInfo>& parts) {
  std::vector<std::vector<std::string>> rows = {{"PART", "LEVEL", "TYPE", "CHARSET", "ENCODING", "SIZE", "NAME"}};
  for (const PartInfo& part : parts) {
    rows.push_back({std::to_string(part.index), std::to_string(part.level),
                    std::string(2 * static_cast<size_t>(part.level), ' ') + Printable(part.type),
                    Printable(OrDash(part.charset)), Printable(OrDash(part.encoding)), SizeText(part),
                    part.name ? Printable(*part.name) : "-"});
  }
  // The heading row is measured with the rest, so a column is never narrower than its title.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (size_t column = 0; column < row.size(); ++column) widths[column] = std::max(widths[column], row[column].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Pads to the widest cell plus two spaces: under "PART", "0" is followed by 4 - 1 + 2 = 5.
      // The last column gets none, so lines carry no padding at their end.
      if (column + 1 < row.size()) line += std::string(widths[column] - row[column].size() + 2, ' ');
    }
    PrintLine(line);
  }
}

// The header block of part `index` as the library exports it: its lines,
// folded as written. The parts follow one another in the export, each
// after a delimiter line of the boundary it was created under.
bool StoredHeaderLines(Message& message, int index, const ScratchDirectory& scratch, std::vector<std::string>* lines) {
  // One delimiter for each part from 1 to `index`, in order. If part 1 is a multipart under
  // boundary "a" and part 2 lies inside it under "b", the list is "--a", "--b"; two siblings under
  // "a" give "--a" twice.
  std::vector<std::string> delimiters;
  for (int part = 1; part <= index; ++part) {
    if (!message.SelectPart(part)) return false;
    delimiters.push_back("--" + message.EnclosingBoundary().value_or(std::string()));
  }
  const std::string path = scratch.File("stored.eml");
  if (!message.Export(path)) return false;
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  std::string line;
  size_t found = 0;
  bool inHeaders = index == 0;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inHeaders) {
      if (line.empty()) break;
      // Folded lines stay separate entries, still starting with their space or tab, which
      // PrintStoredFields relies on.
      lines->push_back(line);
    } else if (line == delimiters[found] && ++found == delimiters.size()) {
      // The last delimiter awaited has been met, so the header of part `index` starts on the next
      // line. From here delimiters[found] is not read again, as `found` is now past the end.
      inHeaders = true;
    }
  }
  // False when the export ended before all the delimiters were met; a header that runs to the end
  // of the file without an empty line still counts.
  return inHeaders;
}

// Prints the stored fields of part `index`: every one, or the main ones.
int PrintStoredFields(Message& message, int index, bool mainOnly, const ShowOptions& options,
                      const ScratchDirectory& scratch) {
  std::vector<std::string> lines;
  if (!StoredHeaderLines(message, index, scratch, &lines)) {
    ReportFailure(DisplayName(options.file), "its stored fields cannot be exported", LastLibraryError());
    return kExitFailed;
  }
  bool printing = false;
  for (const std::string& line : lines) {
    const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    // A folded line shares the fate of the field it continues: after "Subject: a" the line " b" is
    // printed too, and after a field left out it is skipped. The lines keep their stored order;
    // kMainFields only filters here.
    if (!continuation) printing = !mainOnly || IsMainField(line.substr(0, line.find(':')));
    if (printing) PrintLine(Printable(line));
  }
  return kExitDone;
}

int PrintDecodedFields(Message& message, int index, bool mainOnly) {
  // Fields() takes no index, so the part has to be selected first.
  message.SelectPart(index);
  std::vector<Field> fields = message.Fields();
  if (mainOnly) {
    std::vector<Field> main;
    // Going by name first gives the order of kMainFields, whatever the message's own; a field that
    // occurs twice is printed twice, in the order Fields() gave.
    for (const char* name : kMainFields) {
      for (const Field& field : fields) {
        if (EqualsIgnoringCase(field.first, name)) main.push_back(field);
      }
    }
    fields.swap(main);
  }
  for (const Field& field : fields) PrintLine(Printable(field.first + ": " + field.second));
  return kExitDone;
}

}  // namespace

int RunShow(const ShowOptions& options) {
  // Declared before the message, so it is destroyed after it: the directory outlives the message
  // that works with files in it.
  ScratchDirectory scratch;
  Message message;
  if (!LoadMessage(options.file, scratch, &message)) return kExitFailed;
  const int index = options.part.value_or(0);
  // Checked before anything is printed, so a failure here leaves standard output without a partial
  // tree.
  if (!SelectReportedPart(&message, index, options.file)) return kExitFailed;
  // False asks for no digests, as the tree has no column for them.
  const std::vector<PartInfo> parts = DescribeParts(message, scratch.File("part.bin"), false);
  PrintTree(parts);
  PrintLine("");
  // Asking for part 0 by number differs from naming no part: the first prints all its fields, the
  // second only the main ones.
  const bool mainOnly = !options.part.has_value();
  int code = options.raw ? PrintStoredFields(message, index, mainOnly, options, scratch)
                         : PrintDecodedFields(message, index, mainOnly);
  // Parts that cannot be decoded are reported after the tree and the fields, and turn the exit
  // code to failed without holding back any output.
  for (const PartInfo& part : parts) {
    if (part.decodeError != 0) {
      ReportFailure(DisplayName(options.file), "part " + std::to_string(part.index) + " cannot be decoded",
                    LibraryErrorFor(part.decodeError));
      code = kExitFailed;
    }
  }
  return code;
}

}  // namespace ornamail_tool
