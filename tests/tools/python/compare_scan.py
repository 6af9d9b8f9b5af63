"""Reads `ornamail scan --json` output with Python's json module and each
message it names with Python's email package (policy.default), and prints
one line for every message whose structure or attachment names differ.

    compare_scan.py SCAN.jsonl

The structure is the list of parts in walking order with their content
types; a message/* part counts as one part, as the library keeps an
attached message as the text of its part. A name is what get_filename()
gives. A difference reads "DIFF file: ..."; a message the scan could not
read reads "ERROR file: ...". Prints "compared N messages" last.
"""
import json
import sys
from email import policy
from email.parser import BytesParser


def python_parts(path):
    with open(path, "rb") as source:
        message = BytesParser(policy=policy.default).parsebytes(source.read())
    parts = []

    def walk(part):
        parts.append((part.get_content_type(), part.get_filename()))
        if part.get_content_maintype() == "multipart" and part.is_multipart():
            for child in part.get_payload():
                walk(child)

    walk(message)
    return parts


def main(scan_output):
    compared = 0
    with open(scan_output, encoding="utf-8") as lines:
        for line in lines:
            record = json.loads(line)
            name = record["file"]
            if "error" in record:
                print("ERROR %s: %s" % (name, record["error"]["text"]))
                continue
            ours = [(part["type"], part["name"]) for part in record["parts"]]
            theirs = python_parts(name)
            compared += 1
            if [t for t, _ in ours] != [t for t, _ in theirs]:
                print("DIFF %s: types %s, Python %s" % (name, [t for t, _ in ours], [t for t, _ in theirs]))
            elif [n for _, n in ours] != [n for _, n in theirs]:
                print("DIFF %s: names %s, Python %s" % (name, [n for _, n in ours], [n for _, n in theirs]))
    print("compared %d messages" % compared)


if __name__ == "__main__":
    main(*sys.argv[1:])
