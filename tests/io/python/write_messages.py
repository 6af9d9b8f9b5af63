"""Writes a message with Python's email package (policy.default) for the
interoperability tests: multipart/mixed holding a multipart/alternative
(a quoted-printable text and a base64 HTML part) and attachments whose
names Python writes in the RFC 2231 forms (always labelled utf-8) or as
quoted strings.

    write_messages.py OUTDIR

Writes OUTDIR/message.eml, and for every part that is not multipart its
decoded bytes to OUTDIR/expected-N.bin, N counting the parts in walking
order from 0. Prints one line a part: "part N TYPE NAME", NAME being the
bytes of the attachment's name as written (UTF-8), in hexadecimal, or "-".
"""
import sys
from email import policy
from email.message import EmailMessage

PNG = bytes(range(256)) * 3 + b"\x89PNG\r\n\x1a\n"
LONG_NAME = "a" * 40 + "\u00fc" * 30 + ".bin"


def build():
    message = EmailMessage(policy=policy.default)
    message["From"] = "J\u00fcrgen M\u00fcller <j@example.org>"
    message["To"] = '"Smith, John" <john@example.org>'
    message["Subject"] = "Gr\u00fc\u00dfe aus Python"
    message.set_content("Gr\u00fc\u00dfe, a text = with an equals sign\n" + "long " * 30 + "\n",
                        cte="quoted-printable")
    message.add_alternative("<p>Gr\u00fc\u00dfe</p>\n", subtype="html", cte="base64")
    names = []
    message.add_attachment(PNG, maintype="image", subtype="png", filename="Gr\u00fc\u00dfe.png")
    names.append("Gr\u00fc\u00dfe.png".encode("utf-8"))
    message.add_attachment(b"quoted name\x00\xff", maintype="application", subtype="octet-stream",
                           filename="Bericht, Juni.bin")
    names.append(b"Bericht, Juni.bin")
    message.add_attachment(b"long name", maintype="application", subtype="octet-stream", filename=LONG_NAME)
    names.append(LONG_NAME.encode("utf-8"))
    message.add_attachment("notes = text\n", subtype="plain", filename="notes.txt", cte="quoted-printable")
    names.append(b"notes.txt")
    return message, names


def main(outdir):
    message, names = build()
    with open(outdir + "/message.eml", "wb") as out:
        out.write(message.as_bytes())
    attachment = 0
    for index, part in enumerate(message.walk()):
        name = "-"
        if part.get_filename() is not None:
            name = names[attachment].hex()
            attachment += 1
        print("part", index, part.get_content_type(), name)
        if not part.is_multipart():
            with open("%s/expected-%d.bin" % (outdir, index), "wb") as payload:
                payload.write(part.get_payload(decode=True))


if __name__ == "__main__":
    main(*sys.argv[1:])
