"""Reads `ornamail scan --json` output with Python's json module and each
message it names with Python's email package (policy.default), and prints
one line for every message whose structure or attachment names differ.

    compare_scan.py SCAN.jsonl

A record's message is the file it names, or, in a file that starts with
a "From " line, the message of Python's mailbox module that starts at the
record's offset.

The structure is the list of parts in walking order with their content
types; a message/* part counts as one part, as the library keeps an
attached message as the text of its part. A part's name is read with
Python's header parser, from the sources the library reads, in its
order: the filename parameter when the disposition is "attachment", else
the name parameter of the Content-Type, else, in a part with an
X-Attachments or X-MS-Attachment field, a uuencode begin line among the
first 64 lines of its text. Encoded words in a name are decoded; bytes
that are not UTF-8 are read as ISO-8859-1.

A difference reads "DIFF file[@offset]: ..."; a message the scan could not
read reads "ERROR file[@offset]: ...". Prints "compared N messages" last.
"""
import email.errors
import email.header
import email.message
import email.utils
import json
import mailbox
import sys
from email import policy
from email.parser import BytesParser

PARSER = BytesParser(policy=policy.default)
BEGIN_LINE_SEARCH_LINES = 64


def without_surrogates(text):
    """Text with the 8-bit bytes Python kept as surrogates read as UTF-8,
    or as ISO-8859-1 when they are not UTF-8."""
    if not any("\udc80" <= c <= "\udcff" for c in text):
        return text
    raw = text.encode("utf-8", "surrogateescape")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def readable(text):
    """Decodes the encoded words of a name."""
    if text is None:
        return None
    text = without_surrogates(text)
    if "=?" in text:
        try:
            text = str(email.header.make_header(email.header.decode_header(text)))
        except (LookupError, UnicodeError, email.errors.HeaderParseError):
            pass
    return text


def begin_line_name(part):
    if part.get("X-Attachments") is None and part.get("X-MS-Attachment") is None:
        return None
    payload = part.get_payload(decode=False)
    if not isinstance(payload, str):
        return None
    for line in payload.split("\n")[:BEGIN_LINE_SEARCH_LINES]:
        line = line.replace("\r", "")
        if line.startswith("begin "):
            return line[10:]
    return None


def raw_param(part, header, param):
    """A parameter of a field as it stands in the message, its 8-bit bytes
    read as text first (Python's header objects would replace them)."""
    fields = email.message.Message()
    for name, value in part.raw_items():
        if name.lower() == header:
            fields[name] = without_surrogates(value)
    value = fields.get_param(param, header=header)
    return None if value is None else email.utils.collapse_rfc2231_value(value)


def name_of(part):
    disposition = str(part.get("Content-Disposition", ""))
    name = None
    if disposition[:10].lower() == "attachment":
        name = raw_param(part, "content-disposition", "filename")
    if name is None:
        name = raw_param(part, "content-type", "name")
    if name is None:
        name = begin_line_name(part)
    return readable(name)


def python_parts(message):
    parts = []

    def walk(part):
        parts.append((part.get_content_type(), name_of(part)))
        if part.get_content_maintype() == "multipart" and part.is_multipart():
            for child in part.get_payload():
                walk(child)

    walk(message)
    return parts


class Messages:
    """Python's reading of the files a scan names, each read once."""

    def __init__(self):
        self._mailboxes = {}

    def get(self, path, offset):
        with open(path, "rb") as source:
            is_mailbox = source.read(5) == b"From "
        if not is_mailbox:
            with open(path, "rb") as source:
                return PARSER.parsebytes(source.read())
        if path not in self._mailboxes:
            box = mailbox.mbox(path, factory=None, create=False)
            box.lock = box.unlock = lambda: None
            starts = {}
            for key in box.iterkeys():
                starts[box._toc[key][0]] = key
            self._mailboxes[path] = (box, starts)
        box, starts = self._mailboxes[path]
        if offset not in starts:
            return None
        return PARSER.parsebytes(box.get_bytes(starts[offset]))


def main(scan_output):
    compared = 0
    messages = Messages()
    with open(scan_output, encoding="utf-8") as lines:
        for line in lines:
            record = json.loads(line)
            where = record["file"]
            if record.get("offset"):
                where += "@%d" % record["offset"]
            if "error" in record:
                print("ERROR %s: %s" % (where, record["error"]["text"]))
                continue
            message = messages.get(record["file"], record["offset"])
            if message is None:
                print("DIFF %s: Python finds no message there" % where)
                continue
            ours = [(part["type"], part["name"]) for part in record["parts"]]
            theirs = python_parts(message)
            compared += 1
            if [t for t, _ in ours] != [t for t, _ in theirs]:
                print("DIFF %s: types %s, Python %s" % (where, [t for t, _ in ours], [t for t, _ in theirs]))
            elif [n for _, n in ours] != [n for _, n in theirs]:
                print("DIFF %s: names %s, Python %s" % (where, [n for _, n in ours], [n for _, n in theirs]))
    print("compared %d messages" % compared)


if __name__ == "__main__":
    main(*sys.argv[1:])
