"""Reads vCards with vobject and prints every content line as one text line:
name;param=value,...=value, parameters sorted, structured values joined by "|", binary values
as "bytes:<size>:<hex of the first 8 bytes>", line breaks in values as "\\n".
Cards are separated by a line "--". Exit status 2 when vobject cannot read the file."""
import sys

import vobject


def flat(value):
    if isinstance(value, (bytes, bytearray)):
        return "bytes:%d:%s" % (len(value), bytes(value[:8]).hex())
    if isinstance(value, vobject.vcard.Name):
        parts = [value.family, value.given, value.additional, value.prefix, value.suffix]
        return "|".join(flat(p) for p in parts)
    if isinstance(value, vobject.vcard.Address):
        parts = [value.box, value.extended, value.street, value.city, value.region, value.code, value.country]
        return "|".join(flat(p) for p in parts)
    if isinstance(value, (list, tuple)):
        return "|".join(flat(p) for p in value)
    return str(value).replace("\r\n", "\\n").replace("\n", "\\n").replace("\r", "\\n")


def params(line):
    out = []
    for key in sorted(line.params):
        if key.upper() in ("ENCODING", "CHARSET"):
            continue
        out.append("%s=%s" % (key.lower(), ",".join(sorted(v.lower() for v in line.params[key]))))
    return ";".join(out)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    encoding = sys.argv[2] if len(sys.argv) > 2 else "utf-8"
    text = data.decode(encoding)
    try:
        cards = list(vobject.readComponents(text))
    except Exception as error:  # noqa: BLE001 - any reader failure is the answer
        print("error: %s" % error)
        return 2
    for card in cards:
        print("--")
        for line in card.getChildren():
            p = params(line)
            name = line.name.lower() + (";" + p if p else "")
            print("%s=%s" % (name, flat(line.value)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
