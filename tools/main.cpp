// ornamail: the command line over the library's public interface. Parses
// the arguments, initialises the library and runs one command.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "commands.h"
#include "console.h"
#include "message.h"
#include "ornamail.h"
#include "report.h"

namespace ornamail_tool {

namespace {

constexpr char kVersion[] = "ornamail 3.50.3552";

constexpr char kDescription[] =
    "Takes mail messages apart, inspects them, builds them and indexes whole mail archives, with the "
    "ORNAMAIL library doing the MIME work. FILE may be - for standard input. Exit codes: 0 done, 1 a "
    "file, message or part failed (the rest was done), 2 wrong usage.";

// A repeatable option that takes one value at each occurrence, so that it
// never swallows the positional arguments after it.
template <typename T>
CLI::Option* AddRepeated(CLI::App* command, const std::string& flags, std::vector<T>& values,
                         const std::string& help) {
  // Without this a vector option takes every value that follows it. With it, "--to a --to b" gives
  // two recipients, while in "--to a b" the b is left over and compose, having no positional
  // arguments, refuses it as wrong usage.
  return command->add_option(flags, values, help)->allow_extra_args(false);
}

// Works in two steps: parsing fills the option fields and stores the chosen command in command_,
// then Run calls it. The parser keeps references to the fields and the callbacks capture this, so
// the object has to stay where it was built until Run returns.
class Program {
 public:
  Program() : app_(kDescription, "ornamail") {
    app_.set_version_flag("--version", kVersion, "Print the version and exit");
    app_.set_help_all_flag("--help-all", "Print the help of every command and exit");
    // Exactly one command has to be given. Run relies on this: with no command, command_ would be
    // empty and calling it would throw.
    app_.require_subcommand(1);
    app_.footer("Run 'ornamail COMMAND --help' for the options of a command.");
    AddShow();
    AddExtract();
    AddCompose();
    AddHeaders();
    AddDate();
    AddType();
    AddScan();
  }

  int Run(int argc, char** argv) {
    try {
      app_.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      // Help and version requests also arrive here as exceptions. exit() prints the text that
      // belongs to each and returns 0 for those requests, so they end as done; the parser's
      // various error codes all become the one usage code.
      return app_.exit(error) == 0 ? kExitDone : kExitUsage;
    }
    return command_();
  }

 private:
  void AddShow() {
    CLI::App* show = app_.add_subcommand(
        "show", "Show the parts as a tree (index, level, content type, charset, transfer encoding, decoded size, "
                "attachment name), then the main header fields, decoded");
    show->add_option("FILE", show_.file, "The message file, or - for standard input")->required();
    show->add_option("-p,--part", show_.part, "Show every field of part N instead of the main fields");
    show->add_flag("--raw", show_.raw, "Show the fields as the library stores them, not decoded");
    // The callback runs once parsing has succeeded, and only for the command that was named. It
    // stores the work instead of doing it, so that the command starts after parse() has returned
    // and outside the handler for parse errors. The other commands follow the same pattern.
    show->final_callback([this] { command_ = [this] { return RunShow(show_); }; });
  }

  void AddExtract() {
    CLI::App* extract = app_.add_subcommand(
        "extract", "Write every attachment (or the parts given) into a directory, named as the library reduces "
                   "the attachment's name; prints one line per file written");
    extract->add_option("FILE", extract_.file, "The message file, or - for standard input")->required();
    // The default comes from the initial value of the field, which capture_default_str copies into
    // the help text at this point; a later change to the field would not show there.
    extract->add_option("-d,--directory", extract_.directory, "The directory to write into (made when missing)")
        ->capture_default_str();
    AddRepeated(extract, "-p,--part", extract_.parts, "Extract part N (repeatable); a part without a name is "
                                                      "written as part-N");
    extract->add_flag("-f,--force", extract_.force, "Replace files that exist (otherwise they are left alone)");
    extract->final_callback([this] { command_ = [this] { return RunExtract(extract_); }; });
  }

  void AddCompose() {
    CLI::App* compose = app_.add_subcommand("compose", "Build a message and export it");
    compose->add_option("--from", compose_.from, "The sender")->required();
    AddRepeated(compose, "--to", compose_.to, "A recipient (repeatable)")->required();
    AddRepeated(compose, "--cc", compose_.cc, "A copy recipient (repeatable)");
    compose->add_option("--subject", compose_.subject, "The subject")->required();
    // The check runs during parsing, so a bad date is a usage error and no command starts. An
    // empty string accepts the value, any other is the error text: "tomorrow" has no digit and is
    // refused. It calls the library, which therefore has to be initialised before Run. The field
    // keeps the text as typed, since the normalised form is only tested here.
    compose->add_option("--date", compose_.date, "The date (default: now), normalised as the library reads it")
        ->check([](const std::string& text) { return NormalisedDate(text) ? std::string() : "'" + text + "' " + kNoDate; });
    compose->add_option("--body", compose_.body, "The plain-text body from FILE, or - for standard input");
    compose->add_option("--html", compose_.html, "An HTML body from FILE (with --body: the alternative to it)");
    // The value is stored whole, with any encoding suffix still attached; nothing is split off
    // while parsing.
    AddRepeated(compose, "--attach", compose_.attachments,
                "Attach FILE (repeatable); FILE:base64 or FILE:uuencode chooses the encoding");
    compose->add_option("-o,--output", compose_.output, "Write the message to OUT, or - for standard output")
        ->capture_default_str();
    compose->final_callback([this] { command_ = [this] { return RunCompose(compose_); }; });
  }

  void AddHeaders() {
    CLI::App* headers = app_.add_subcommand(
        "headers", "Print the fields of a part, decoded: every field as 'Name: value', or the values of the "
                   "NAMEs given, one a line");
    headers->add_option("FILE", headers_.file, "The message file, or - for standard input")->required();
    // Positional arguments are filled in the order they are declared, so FILE has to come first:
    // "headers a.eml From To" reads a.eml and asks for two names.
    headers->add_option("NAME", headers_.names, "Print only these fields' values");
    headers->add_option("-p,--part", headers_.part, "The part (default: 0, the message's own fields)");
    headers->final_callback([this] { command_ = [this] { return RunHeaders(headers_); }; });
  }

  void AddDate() {
    CLI::App* date = app_.add_subcommand("date", "Normalise RFC 822 dates: one line per TEXT, as the library "
                                                 "reads and writes it");
    // Each argument is a text of its own, so a date with blanks needs quotes: 1 Jan 2024 without
    // them counts as three texts.
    date->add_option("TEXT", dates_, "A date text")->required();
    date->final_callback([this] { command_ = [this] { return RunDate(dates_); }; });
  }

  void AddType() {
    CLI::App* type = app_.add_subcommand(
        "type", "Print the content type of each FILE as the library decides it, as 'FILE: type/subtype'");
    type->add_option("FILE", types_, "A file")->required();
    type->final_callback([this] { command_ = [this] { return RunType(types_); }; });
  }

  void AddScan() {
    CLI::App* scan = app_.add_subcommand(
        "scan", "Read every message of mbox files, Maildir folders and message files: one line per message, "
                "with --json one JSON object (file, offset, message_id, date, from, to, cc, subject, parts "
                "with index, type, name, size and sha256; error with code and text when it failed)");
    scan->add_option("PATH", scan_.paths, "An mbox file, a Maildir folder, a message file, or - for standard "
                                          "input")
        ->required();
    scan->add_flag("--json", scan_.json, "Write JSON lines");
    // The range is checked only when the option is given, so "-j 0" is wrong usage while the
    // field's own default passes unchecked.
    scan->add_option("-j,--jobs", scan_.jobs, "Messages read at once (default: one per processor)")
        ->check(CLI::Range(1, kMaxScanJobs));
    scan->final_callback([this] { command_ = [this] { return RunScan(scan_); }; });
  }

  CLI::App app_;
  // Empty until a command's callback sets it during parsing.
  std::function<int()> command_;
  ShowOptions show_;
  ExtractOptions extract_;
  ComposeOptions compose_;
  HeadersOptions headers_;
  std::vector<std::string> dates_;
  std::vector<std::string> types_;
  ScanOptions scan_;
};

}  // namespace

}  // namespace ornamail_tool

int main(int argc, char** argv) {
  using namespace ornamail_tool;
  // Comes before anything is read or printed, because even a help request writes to standard
  // output.
  UseBinaryStandardStreams();
  Program program;
  // On failure the function returns at once, without the matching MimeUninitialize, which is due
  // only after a successful start.
  if (MimeInitializeA(nullptr, nullptr) != 1) {
    std::fprintf(stderr, "ornamail: the library cannot be initialised\n");
    return kExitFailed;
  }
  int code;
  // An exception from a command becomes a message and a failure code, so that control still
  // reaches MimeUninitialize below.
  try {
    code = program.Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ornamail: %s\n", error.what());
    code = kExitFailed;
  }
  MimeUninitialize();
  return code;
}
