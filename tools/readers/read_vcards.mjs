// Reads vCards with ical.js and prints every content line as one text line, in the form
// writers/vcard/testdata/read_vcards.py prints vobject's answer: name;param=value...=value,
// parameters sorted, structured values and lists joined by "|", binary values as
// "bytes:<size>:<hex of the first 8 bytes>", line breaks in values as "\n". Cards are
// separated by a line "--". Exit status 2 when ical.js cannot read the file.
import { readFileSync } from 'node:fs';
import ICAL from 'ical.js';

function decode(bytes, encoding) {
  if (encoding === 'utf-16' || encoding === 'utf-16-be') {
    let start = bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff ? 2 : 0;
    const swapped = Buffer.alloc(bytes.length - start);
    for (let i = start; i + 1 < bytes.length; i += 2) {
      swapped[i - start] = bytes[i + 1];
      swapped[i - start + 1] = bytes[i];
    }
    return swapped.toString('utf16le');
  }
  // Python's codec names, as the vobject script takes them, to the labels of the Encoding Standard.
  const labels = { cp1252: 'windows-1252', iso2022_jp: 'iso-2022-jp', shift_jis: 'shift_jis' };
  return new TextDecoder(labels[encoding] || encoding).decode(bytes);
}

function flat(value, type, params) {
  if (Array.isArray(value)) return value.map((v) => flat(v, type, params)).join('|');
  const encoding = (params.encoding || '').toLowerCase();
  if (type === 'binary' || encoding === 'b') {
    const bytes = Buffer.from(String(value), 'base64');
    return `bytes:${bytes.length}:${bytes.subarray(0, 8).toString('hex')}`;
  }
  return String(value).replace(/\r\n|\n|\r/g, '\\n');
}

function line(property) {
  const [name, params, type, ...values] = property;
  const shown = Object.keys(params)
    .filter((key) => !['encoding', 'charset'].includes(key.toLowerCase()))
    .sort()
    .map((key) => {
      const value = params[key];
      const list = (Array.isArray(value) ? value : String(value).split(',')).map((v) => String(v).toLowerCase());
      return `${key.toLowerCase()}=${list.sort().join(',')}`;
    });
  const head = name.toLowerCase() + (shown.length ? ';' + shown.join(';') : '');
  return `${head}=${values.map((v) => flat(v, type, params)).join('|')}`;
}

const [file, encoding = 'utf-8'] = process.argv.slice(2);
let parsed;
try {
  parsed = ICAL.parse(decode(readFileSync(file), encoding));
} catch (error) {
  console.log(`error: ${error.message}`);
  process.exit(2);
}
const cards = parsed.length > 0 && typeof parsed[0] === 'string' ? [parsed] : parsed;
for (const card of cards) {
  console.log('--');
  if (card[0] !== 'vcard') console.log(`component=${card[0]}`);
  for (const property of card[1]) console.log(line(property));
}
