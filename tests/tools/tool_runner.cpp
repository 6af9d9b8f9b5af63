/*
 * Runs the program through the shell and collects what it did. The arguments are quoted into one
 * command line whose three standard streams are redirected to files in a scratch directory, and
 * the exit status comes back separately as the shell's own output. Python scripts go through the
 * same quoting, but their output is returned directly. The sample message and its decoded
 * attachment are defined here too.
 */
#include "tools/tool_runner.h"

#include <cstdlib>
#include <sstream>

#include "support/test_support.h"

namespace ornamail_test {

namespace {

// `text` in single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
      // quote added and the text reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

}  // namespace

const char kMixedMessage[] =
    "From: Alice <alice@example.com>\r\n"
    "To: Bob <bob@example.com>\r\n"
    "Subject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?= from Alice\r\n"
    "Date: Tue, 02 Jan 2001 09:05:07 -0500\r\n"
    "Message-ID: <m1@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--outer\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "Hello Bob.\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf\r\n"
    "\r\n"
    "JVBERi0xLjQKJcOkw7zDtsOfCg==\r\n"
    "--outer\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>Gr=C3=BC=C3=9Fe</p>\r\n"
    "--outer--\r\n";
// These 19 bytes must stay in step with the base64 text in kMixedMessage.
const char kAttachmentBytes[] = "%PDF-1.4\n%\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x9f\n";

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input, const std::string& directory) {
  ScratchDir io;
  WriteFile(io.File("in"), input);
  std::string command;
  // The cd comes first, so a relative path in the arguments is resolved in `directory`.
  if (!directory.empty()) command += "cd " + Quoted(directory) + " && ";
  command += Quoted(ORNAMAIL_TOOL);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " <" + Quoted(io.File("in")) + " >" + Quoted(io.File("out")) + " 2>" + Quoted(io.File("err"));
  // The program's output is already redirected, so the number is all that the shell itself prints.
  command += "; echo $?";
  bool ran = false;
  const std::string status = RunShellCommand(command, &ran);
  ToolRun run;
  // For example, "1\n" gives 1, while 139 (signal 11) ends as -1 below.
  run.exitCode = ran ? std::atoi(status.c_str()) : -1;
  // A shell reports a program ended by a signal as 128 + the signal.
  if (run.exitCode >= 128) run.exitCode = -1;
  run.out = ReadFile(io.File("out"));
  run.err = ReadFile(io.File("err"));
  return run;
}

// A final line feed adds no empty line, but blank lines inside the text are kept: "a\n\nb\n" gives
// three.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

bool PythonAvailable() {
  bool ok = false;
  RunShellCommand("python3 -c 'import email.parser, json' >/dev/null 2>&1", &ok);
  return ok;
}

std::string RunPythonScript(const std::string& script, const std::vector<std::string>& args, bool* ok) {
  std::string command = "python3 " + Quoted(std::string(ORNAMAIL_TOOL_TEST_DIR) + "/python/" + script);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  return RunShellCommand(command, ok);
}

}  // namespace ornamail_test
