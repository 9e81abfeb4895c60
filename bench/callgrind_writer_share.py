#!/usr/bin/python3
"""The mail writer's own instructions in a callgrind profile of `brackwater export`.

The writer's entry points are walked down the call graph; calls into the store reader (its
properties, tables and streams) are left out, so that what remains is the work of turning
properties into MIME text: headers, body copies, encoders, dates and the output stream.

    callgrind_writer_share.py PROFILE MESSAGES
prints the writer's inclusive and own instructions a message and the whole run's.
"""
import collections
import re
import sys

ENTRY = 'MIMEMailWriter::WriteMail('
READER = re.compile(
    r'platform::pst::|platform::\(anonymous namespace\)::Table|platform::TableObject::|platform::Answer|PropObject|MAPIFreeBuffer|'
    r'platform::memory::|UnknownImpl<|::Read\(|::Seek\(|::Stat\(|::QueryInterface')


def parse(path):
    names = {}
    calls = collections.defaultdict(collections.Counter)
    total = 0

    def name(token):
        m = re.match(r'\((\d+)\)(?: (.*))?', token)
        if not m:
            return token
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    function = callee = None
    after_calls = False
    with open(path) as profile:
        for line in profile:
            if line.startswith('fn='):
                function = name(line[3:].rstrip('\n'))
            elif line.startswith('cfn='):
                callee = name(line[4:].rstrip('\n'))
            elif line.startswith('calls='):
                after_calls = True
            elif line.startswith('summary:'):
                total = int(line.split()[1])
            elif line[:1].isdigit() or line[:1] in '+-*':
                parts = line.split()
                if after_calls and len(parts) > 1:
                    calls[function][callee] += int(parts[1])
                after_calls = False
    return calls, total


def main():
    path, messages = sys.argv[1], float(sys.argv[2])
    calls, total = parse(path)
    entries = {f for f in calls if ENTRY in f}
    # Inclusive cost of the entry points, from the calls made to them.
    inclusive = sum(cost for f in calls for c, cost in calls[f].items() if c in entries and f not in entries)
    reader = 0
    seen, stack = set(), list(entries)
    while stack:
        function = stack.pop()
        if function in seen:
            continue
        seen.add(function)
        for callee, cost in calls[function].items():
            if READER.search(callee):
                reader += cost
            elif callee not in seen:
                stack.append(callee)
    own = inclusive - reader
    print(f'writer inclusive {inclusive / messages:.0f} Ir/message, reader calls inside it {reader / messages:.0f}, '
          f'writer own {own / messages:.0f}; whole run {total / messages:.0f} Ir/message '
          f'(writer share {100.0 * own / total:.1f} %)')


if __name__ == '__main__':
    main()
