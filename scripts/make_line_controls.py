#!/usr/bin/env python3
"""Writes src/core/utils/line_controls.inc: the code points of the Unicode
categories Cc, Cf, Zl and Zp as runs, from the Unicode Character Database,
and those of the property Extended_Pictographic (the emoji, which a flag's
tag characters follow) from its emoji data (both in Debian's unicode-data
package). Only this script reads the database; the program keeps the tables
it writes.

    python3 scripts/make_line_controls.py [/usr/share/unicode/UnicodeData.txt [.../emoji/emoji-data.txt]]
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


def emoji_runs(source):
    codes = []
    with open(source, encoding="utf-8") as data:
        for line in data:
            fields = line.split("#")[0].split(";")
            if len(fields) < 2 or fields[1].strip() != "Extended_Pictographic":
                continue
            first, _, last = fields[0].strip().partition("..")
            codes.append((int(first, 16), int(last or first, 16)))
    runs = []
    for first, last in sorted(codes):
        if runs and runs[-1][1] + 1 >= first:
            runs[-1][1] = max(runs[-1][1], last)
        else:
            runs.append([first, last])
    return runs


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
    folder = os.path.dirname(source)
    emoji_source = sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, "emoji", "emoji-data.txt")
    version = version_of(os.path.join(folder, "ReadMe.txt"), r"Version (\d+\.\d+\.\d+)")
    emoji_version = version_of(emoji_source, r"Emoji Version (\d+\.\d+)")
    controls = control_runs(source)
    emoji = emoji_runs(emoji_source)
    out_path = os.path.join(os.path.dirname(__file__), "..", "src", "core", "utils", "line_controls.inc")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// The code points of the Unicode categories Cc, Zl and Zp (Break) and Cf\n")
        out.write("// (Format), and those of the property Extended_Pictographic, as runs in\n")
        out.write("// ascending order. Written by scripts/make_line_controls.py from\n")
        out.write("// UnicodeData.txt of Unicode " + version + " and emoji-data.txt of Emoji " + emoji_version + ".\n")
        out.write("// Included by text_folding.cpp only.\n\n")
        out.write("constexpr ControlRun kLineControls[] = {\n")
        for first, last, kind in controls:
            out.write("    {0x%04X, 0x%04X, LineControl::%s},\n" % (first, last, kind))
        out.write("};\n\n")
        out.write("constexpr CodeRun kEmoji[] = {\n")
        for first, last in emoji:
            out.write("    {0x%04X, 0x%04X},\n" % (first, last))
        out.write("};\n")


if __name__ == "__main__":
    main()
