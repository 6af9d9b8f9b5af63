"""Reads a message with Python's email package (policy.default) and prints
what it finds there, one fact a line, for the interoperability tests.

    read_message.py MESSAGE OUTDIR

Strings are printed in square brackets with every character outside
printable ASCII (and the backslash) escaped as \\xNN or \\uNNNN. The
decoded bytes of every part that is not multipart go to OUTDIR/part-N.bin,
N counting the parts in walking order from 0.
"""
import sys
from email import policy
from email.parser import BytesParser


def escaped(text):
    out = []
    for character in text:
        code = ord(character)
        if character == "\\":
            out.append("\\\\")
        elif 32 <= code < 127:
            out.append(character)
        elif code < 256:
            out.append("\\x%02x" % code)
        else:
            out.append("\\u%04x" % code)
    return "[" + "".join(out) + "]"


def defect_names(defects):
    return [type(defect).__name__ for defect in defects]


def main(path, outdir):
    # parsebytes keeps the line ends as they are; parse() would read the
    # file through universal newlines and hand out LF where CR LF stands.
    with open(path, "rb") as source:
        message = BytesParser(policy=policy.default).parsebytes(source.read())
    for name in ("From", "To", "Cc"):
        header = message[name]
        if header is None:
            continue
        for defect in defect_names(header.defects):
            print("header-defect", name, defect)
        for address in header.addresses:
            print("address", name, escaped(address.display_name), address.addr_spec)
    subject = message["Subject"]
    if subject is not None:
        for defect in defect_names(subject.defects):
            print("header-defect Subject", defect)
        print("subject", escaped(str(subject)))
    for index, part in enumerate(message.walk()):
        for defect in defect_names(part.defects):
            print("defect", index, defect)
        disposition = part["Content-Disposition"]
        if disposition is not None:
            for defect in defect_names(disposition.defects):
                print("header-defect", index, "Content-Disposition", defect)
        filename = part.get_filename()
        print("part", index, part.get_content_type(), "-" if filename is None else escaped(filename))
        if not part.is_multipart():
            with open("%s/part-%d.bin" % (outdir, index), "wb") as payload:
                payload.write(part.get_payload(decode=True) or b"")


if __name__ == "__main__":
    main(*sys.argv[1:])
