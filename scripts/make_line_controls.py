#!/usr/bin/env python3
"""Writes src/core/utils/line_controls.inc: the code points of the Unicode
categories Cc, Cf, Zl and Zp as runs, from the Unicode Character Database
(in Debian's unicode-data package). Only this script reads the database; the
program keeps the table it writes.

    python3 scripts/make_line_controls.py [/usr/share/unicode/UnicodeData.txt]
"""
import os
import re
import sys

KINDS = {"Cc": "Break", "Zl": "Break", "Zp": "Break", "Cf": "Format"}


def version_of(readme_path, pattern):
    try:
        with open(readme_path, encoding="utf-8") as readme:
            found = re.search(pattern, readme.read())
            if found:
                return found.group(1)
    except OSError:
        pass
    return "?"


def control_runs(source):
    runs = []
    with open(source, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            kind = KINDS.get(fields[2])
            if kind is None:
                continue
            # None of these categories is given as a <..., First>/<..., Last> pair.
            if fields[1].endswith("First>") or fields[1].endswith("Last>"):
                sys.exit("unexpected range in " + source + ": " + line)
            code = int(fields[0], 16)
            if runs and runs[-1][2] == kind and runs[-1][1] + 1 == code:
                runs[-1][1] = code
            else:
                runs.append([code, code, kind])
    return runs


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
    folder = os.path.dirname(source)
    version = version_of(os.path.join(folder, "ReadMe.txt"), r"Version (\d+\.\d+\.\d+)")
    controls = control_runs(source)
    out_path = os.path.join(os.path.dirname(__file__), "..", "src", "core", "utils", "line_controls.inc")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// The code points of the Unicode categories Cc, Zl and Zp (Break) and Cf\n")
        out.write("// (Format), as runs in ascending order. Written by\n")
        out.write("// scripts/make_line_controls.py from UnicodeData.txt of Unicode " + version + ".\n")
        out.write("// Included by text_folding.cpp only.\n\n")
        out.write("constexpr ControlRun kLineControls[] = {\n")
        for first, last, kind in controls:
            out.write("    {0x%04X, 0x%04X, LineControl::%s},\n" % (first, last, kind))
        out.write("};\n")


if __name__ == "__main__":
    main()
