"""Prints, for every folder libpff (pypff) reads in a PST or OST file, one line
"<count>\t<path>": the number of messages and the folder names from the root down, joined
by "\\". Exit status 2 when pypff cannot open the file."""
import sys

import pypff


def walk(folder, path, out):
    out.append("%d\t%s" % (folder.number_of_sub_messages, path))
    for i in range(folder.number_of_sub_folders):
        child = folder.get_sub_folder(i)
        walk(child, path + "\\" + (child.name or ""), out)


def main():
    store = pypff.file()
    try:
        store.open(sys.argv[1])
    except OSError as error:
        print("error: %s" % error)
        return 2
    lines = []
    walk(store.get_root_folder(), "", lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
