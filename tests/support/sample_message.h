// A small multipart message that holds every kind of part the library
// reads differently: a folded header, a quoted-printable text part (stored
// decoded), a quoted-printable application part, a base64 part, an
// x-uuencode part and a 7bit attachment, each attachment with its file
// name.
#ifndef ORNAMAIL_TESTS_SUPPORT_SAMPLE_MESSAGE_H
#define ORNAMAIL_TESTS_SUPPORT_SAMPLE_MESSAGE_H

#include <string>

namespace ornamail_test {

// The base64 part holds every byte value once, in order (AllByteValues());
// the x-uuencode part holds these bytes.
constexpr char kSampleNotes[] =
    "These are the notes.\r\nThey span two lines and some more bytes to fill a line: 0123456789.\r\n";

// The parts of the sample after part 0, in order.
enum SamplePart {
  kSampleQuotedPrintableText = 1,
  kSampleQuotedPrintableData = 2,
  kSampleBase64 = 3,
  kSampleUuencode = 4,
  kSample7bit = 5,
  kSamplePartCount = 6,
};

inline std::string SampleMessageText() {
  return "From: Alice <alice@example.com>\r\n"
         "To: Bob <bob@example.com>\r\n"
         "Subject: A subject folded\r\n"
         " over two lines\r\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
         "\r\n"
         "This is the preamble.\r\n"
         "--outer\r\n"
         "Content-Type: text/plain; charset=iso-8859-1\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n"
         "caf=E9 =3D ok=\r\n"
         "soft line\r\n"
         "--outer\r\n"
         "Content-Type: application/octet-stream; name=\"escaped.bin\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n"
         "a=3Db =C3=A9\r\n"
         "--outer\r\n"
         "Content-Type: application/octet-stream; name=\"bytes.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"bytes.bin\"\r\n"
         "\r\n"
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1\r\n"
         "Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWpr\r\n"
         "bG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6Ch\r\n"
         "oqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX\r\n"
         "2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==\r\n"
         "--outer\r\n"
         "Content-Type: text/plain; name=\"notes.txt\"\r\n"
         "Content-Transfer-Encoding: x-uuencode\r\n"
         "\r\n"
         "begin 644 notes.txt\r\n"
         "M5&AE<V4@87)E('1H92!N;W1E<RX-\"E1H97D@<W!A;B!T=V\\@;&EN97,@86YD\r\n"
         "M('-O;64@;6]R92!B>71E<R!T;R!F:6QL(&$@;&EN93H@,#$R,S0U-C<X.2X-\r\n"
         "!\"@``\r\n"
         "`\r\n"
         "end\r\n"
         "--outer\r\n"
         "Content-Type: text/plain\r\n"
         "Content-Transfer-Encoding: 7bit\r\n"
         "Content-Disposition: attachment; filename=\"plain.txt\"\r\n"
         "\r\n"
         "Plain text, written as stored.\r\n"
         "--outer--\r\n";
}

}  // namespace ornamail_test

#endif  // ORNAMAIL_TESTS_SUPPORT_SAMPLE_MESSAGE_H
