#!/usr/bin/env python3
"""Writes a mail archive for the scan benchmark: an mbox of about SIZE
megabytes and, with --maildir, the same messages as a Maildir folder (one
file each, as the library imports them).

    make_mbox.py OUT.mbox SIZE_MB [--maildir DIR] [--seed N]

The messages are a fixed mix, the same for the same seed: plain-text notes
(62 %), text with an HTML alternative (20 %), messages with a base64
attachment of 20 to 300 KB (16 %) and with one of 0.5 to 2 MB (2 %); their
headers carry trace fields and encoded words, and their bodies lines that
start with "From " (quoted as ">From " in the mbox), as real archives do.
"""
import argparse
import base64
import os
import random
import re

QUOTED_ENVELOPE = re.compile(rb"(?m)^(>*From )")

WORDS = ("the of and to in is for on that with as at by from this be are was it an or not "
         "report meeting budget project schedule review draft invoice order shipment update "
         "quarterly release notes server network backup request approval").split()


def sentence(rng, words=12):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def paragraph_lines(rng, size):
    lines, total = [], 0
    while total < size:
        line = sentence(rng, rng.randint(6, 12))
        if rng.random() < 0.01:
            line = "From the archive: " + line
        lines.append(line)
        total += len(line) + 1
    return lines


def headers(rng, number, content_type, extra=()):
    day = 1 + number % 28
    sender = "user%d@example.%s" % (rng.randint(1, 500), rng.choice(("com", "org", "net")))
    subject = sentence(rng, rng.randint(3, 8))[:-1]
    if rng.random() < 0.2:
        subject = "=?utf-8?Q?Gr=C3=BC=C3=9Fe_" + "_".join(subject.split()[:3]) + "?="
    fields = ["Received: from mx%d.example.net (mx%d.example.net [192.0.2.%d]) by mail.example.org "
              "with ESMTP id %08X; %02d Mar 2024 10:%02d:00 +0000" % (i, i, i, rng.getrandbits(32), day, i)
              for i in range(rng.randint(2, 5))]
    fields += [
        "Return-Path: <%s>" % sender,
        "Message-ID: <%d.%08x@example.org>" % (number, rng.getrandbits(32)),
        "Date: %s, %02d Mar 2024 %02d:%02d:%02d +0100" % (rng.choice(("Mon", "Tue", "Wed", "Thu", "Fri")), day,
                                                        rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)),
        "From: \"Sender %d\" <%s>" % (number % 97, sender),
        "To: team%d@example.org, \"Ops\" <ops@example.org>" % rng.randint(1, 20),
        "Subject: " + subject,
        "MIME-Version: 1.0",
        "Content-Type: " + content_type,
    ]
    if rng.random() < 0.3:
        fields.append("Cc: manager@example.org")
    fields.extend(extra)
    return fields


def plain(rng, number):
    body = paragraph_lines(rng, rng.randint(1000, 8000))
    return headers(rng, number, "text/plain; charset=us-ascii", ["Content-Transfer-Encoding: 7bit"]) + [""] + body


def alternative(rng, number):
    boundary = "alt-%08x" % rng.getrandbits(32)
    text = paragraph_lines(rng, rng.randint(2000, 12000))
    html = ["<p>%s</p>" % line for line in paragraph_lines(rng, rng.randint(3000, 18000))]
    return (headers(rng, number, 'multipart/alternative; boundary="%s"' % boundary) + ["", "--" + boundary,
            "Content-Type: text/plain; charset=us-ascii", ""] + text + ["--" + boundary,
            "Content-Type: text/html; charset=us-ascii", ""] + html + ["--%s--" % boundary])


def with_attachment(rng, number, pool, low, high):
    boundary = "mix-%08x" % rng.getrandbits(32)
    size = rng.randint(low, high)
    start = rng.randint(0, len(pool) - size)
    data = base64.b64encode(pool[start:start + size]).decode("ascii")
    encoded = [data[i:i + 76] for i in range(0, len(data), 76)]
    name = "file%d.%s" % (number, rng.choice(("pdf", "png", "zip", "bin")))
    return (headers(rng, number, 'multipart/mixed; boundary="%s"' % boundary) + ["", "--" + boundary,
            "Content-Type: text/plain; charset=us-ascii", ""] + paragraph_lines(rng, rng.randint(300, 2000)) +
            ["--" + boundary, "Content-Type: application/octet-stream; name=\"%s\"" % name,
             "Content-Transfer-Encoding: base64", "Content-Disposition: attachment; filename=\"%s\"" % name, ""] +
            encoded + ["--%s--" % boundary])


def message(rng, number, pool):
    kind = rng.random()
    if kind < 0.62:
        return plain(rng, number)
    if kind < 0.82:
        return alternative(rng, number)
    if kind < 0.98:
        return with_attachment(rng, number, pool, 20_000, 300_000)
    return with_attachment(rng, number, pool, 500_000, 2_000_000)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mbox")
    parser.add_argument("size_mb", type=float)
    parser.add_argument("--maildir")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    pool = rng.randbytes(4_000_000)
    if args.maildir:
        for folder in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(args.maildir, folder), exist_ok=True)
    limit = int(args.size_mb * 1_000_000)
    written = number = 0
    with open(args.mbox, "wb") as mbox:
        while written < limit:
            text = ("\r\n".join(message(rng, number, pool)) + "\r\n").encode("ascii")
            envelope = b"From sender%d@example.org Mon Mar  4 10:00:00 2024\n" % number
            # Lines that would read as envelope lines are quoted, the mboxrd way.
            mbox.write(envelope + QUOTED_ENVELOPE.sub(rb">\1", text) + b"\n")
            written += len(envelope) + len(text) + 1
            if args.maildir:
                name = os.path.join(args.maildir, "cur", "%010d.bench:2,S" % number)
                with open(name, "wb") as single:
                    single.write(text)
            number += 1
    print("%d messages, %.1f MB" % (number, written / 1e6))


if __name__ == "__main__":
    main()
