"""Checks that every plain-text body libpff (pypff) reads in a store is the plain-text body of
one mail of an export of it: prints one line per body that no exported mail has, and exits 1
when there is any. Mail comes from every .mbox under the export folder, read with Python's
email package in its default policy.

    plain_bodies_match.py STORE EXPORT_FOLDER"""

import email
import email.policy
import mailbox
import pathlib
import sys

import pypff


def normal(text):
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    return "\n".join(line.rstrip() for line in lines).strip()


def store_bodies(path):
    store = pypff.file()
    store.open(path)
    found = []
    pending = [store.get_root_folder()]
    while pending:
        folder = pending.pop()
        for i in range(folder.number_of_sub_messages):
            try:
                body = folder.get_sub_message(i).plain_text_body
            except OSError:
                continue  # an item libpff cannot read says nothing about ours
            text = normal(body.decode("utf-8", "replace")) if body else ""
            if text:
                found.append(text)
        pending.extend(folder.get_sub_folder(j) for j in range(folder.number_of_sub_folders))
    return found


def exported_bodies(folder):
    found = set()
    for path in pathlib.Path(folder).rglob("*.mbox"):
        for message in mailbox.mbox(str(path), factory=lambda f: email.message_from_binary_file(f, policy=email.policy.default)):
            part = message.get_body(preferencelist=("plain",))
            if part is not None:
                found.add(normal(part.get_content()))
    return found


def main():
    theirs = store_bodies(sys.argv[1])
    ours = exported_bodies(sys.argv[2])
    missing = [body for body in theirs if body not in ours]
    for body in missing:
        print("not exported: %r" % body[:120])
    print("%d bodies, %d not exported" % (len(theirs), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
