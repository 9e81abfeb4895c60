#!/usr/bin/env bash
# Writes seeds for the RTF fuzz target: small RTF documents of the kinds Outlook stores (plain
# text, HTML encapsulated in RTF, code-page and Unicode escapes, tables, pictures), each also as
# a compressed RTF value, uncompressed ("MELA") and LZFu-framed, as the target reads either.
#   tools/fuzz_rtf_seeds.sh SEED_FOLDER
set -euo pipefail
seeds=$1
mkdir -p "$seeds"
/usr/bin/python3 - "$seeds" <<'PY'
import struct, sys, zlib, os
out = sys.argv[1]
docs = {
 "plain": rb"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}\f0\fs20 Hello,\par second line\tab end.\par}",
 "html": rb"{\rtf1\ansi\ansicpg1252\fromhtml1 \deff0{\fonttbl{\f0\fswiss Arial;}}{\*\htmltag64 <html>}{\*\htmltag0 <body>}\htmlrtf {\htmlrtf0 Text {\*\htmltag84 <b>}bold{\*\htmltag92 </b>}\htmlrtf }\htmlrtf0 {\*\htmltag72 </body>}{\*\htmltag0 </html>}}",
 "escapes": rb"{\rtf1\ansi\ansicpg1251\uc1{\fonttbl{\f0\fcharset204 Times;}{\f1\fcharset128 MS Mincho;}}\f0 \'cf\'f0\'e8 \u1055?\u1088? {\f1 \u26085?\u26412?}\~\-\_\emdash\lquote\rquote\par}",
 "table": rb"{\rtf1\ansi{\fonttbl{\f0 Arial;}}\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard after\par{\field{\*\fldinst HYPERLINK \"http://example.com/\"}{\fldrslt link}}}",
 "picture": rb"{\rtf1\ansi{\*\generator x;}{\pict\pngblip\picw10\pich10 89504e470d0a1a0a}{\object\objemb{\*\objdata 0102}}\bin4 abcd text\par}",
 "nested": rb"{\rtf1{{{{{{{{\b\i\ul\strike deep}}}}}}}}{\*\unknown skipped}\'zz\u-3000?\par}",
}
def mela(raw):
    body = raw
    return struct.pack("<IIII", len(body) + 12, len(raw), 0x414C454D, 0) + body
def lzfu(raw):
    # Literals only, then the reference to the write position that ends the stream.
    body = bytearray()
    pos = 207
    i = 0
    while i < len(raw):
        chunk = raw[i:i+8]
        if len(chunk) == 8:
            body.append(0); body += chunk
        else:
            body.append(1 << len(chunk)); body += chunk
            body += struct.pack(">H", ((pos + len(chunk)) % 4096) << 4)
            break
        pos += 8; i += 8
    else:
        body.append(1); body += struct.pack(">H", (pos % 4096) << 4)
    return struct.pack("<IIII", len(body) + 12, len(raw), 0x75465A4C, 0) + bytes(body)
for name, raw in docs.items():
    for suffix, data in (("rtf", raw), ("mela", mela(raw)), ("lzfu", lzfu(raw))):
        with open(os.path.join(out, f"{name}.{suffix}"), "wb") as f:
            f.write(data)
PY
