"""Reads mail the way a strict reader does: Python's email package with policy.default, and its
mailbox module for mbox files. Usage: read_mails.py DATADIR mbox:FILE|eml:FILE ...

Prints for every file given a line "F <file number>", then one line per message and per part,
fields separated by tabs, texts as UTF-8 hex ("-" when empty):
  M <index> <subject> <from> <date>
  P <index> <path> <depth> <content type> <disposition> <file name> <data file>
  D <index> <path> <defect class> <header or "-">
<path> numbers the parts from 1 ("1", "1.2", ...); <depth> counts the message/rfc822 parts above
a part. The decoded payload of every leaf that is no multipart and no message is written to
DATADIR under <data file>. Every defect is listed: those of the structure of every part and
those of every header of every part."""
import email
import email.policy
import mailbox
import os
import sys


def hx(text):
    return (text or "").encode("utf-8", "surrogateescape").hex() or "-"


def header_defects(part):
    found = []
    for name in part.keys():
        for value in part.get_all(name, []):
            for defect in getattr(value, "defects", ()):
                found.append((type(defect).__name__, name))
    return found


class Reader:
    def __init__(self, datadir):
        self.datadir = datadir
        self.files = 0

    def walk(self, index, part, path, depth):
        for defect in part.defects:
            print("D\t%d\t%s\t%s\t-" % (index, path, type(defect).__name__))
        for name, header in header_defects(part):
            print("D\t%d\t%s\t%s\t%s" % (index, path, name, header))
        ctype = part.get_content_type()
        disposition = part.get_content_disposition() or "-"
        filename = part.get_filename() or ""
        data = "-"
        if not part.is_multipart():
            payload = part.get_payload(decode=True) or b""
            data = "%d.bin" % self.files
            self.files += 1
            with open(os.path.join(self.datadir, data), "wb") as out:
                out.write(payload)
        print("P\t%d\t%s\t%d\t%s\t%s\t%s\t%s" % (index, path, depth, ctype, disposition, hx(filename), data))
        if ctype == "message/rfc822":
            for n, inner in enumerate(part.get_payload(), 1):
                self.message(index, inner, "%s.%d" % (path, n), depth + 1)
        elif part.is_multipart():
            for n, child in enumerate(part.get_payload(), 1):
                self.walk(index, child, "%s.%d" % (path, n), depth)

    def message(self, index, message, path, depth):
        if depth == 0:
            print("M\t%d\t%s\t%s\t%s" % (index, hx(str(message.get("subject", ""))),
                                         hx(str(message.get("from", ""))), hx(str(message.get("date", "")))))
        self.walk(index, message, path, depth)


def read(reader, kind, path):
    if kind == "mbox":
        box = mailbox.mbox(path, factory=None, create=False)
        for index, key in enumerate(box.iterkeys()):
            message = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
            reader.message(index, message, "1", 0)
        box.close()
    else:
        with open(path, "rb") as source:
            message = email.message_from_binary_file(source, policy=email.policy.default)
        reader.message(0, message, "1", 0)


def main():
    reader = Reader(sys.argv[1])
    for number, argument in enumerate(sys.argv[2:]):
        kind, path = argument.split(":", 1)
        print("F\t%d" % number)
        read(reader, kind, path)


if __name__ == "__main__":
    main()
