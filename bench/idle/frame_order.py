#!/usr/bin/env python3
"""The link order of the code an idle frame runs, from callgrind profiles.

    frame_order.py PROGRAM OUT PROFILE...

Each PROFILE is a callgrind file (--dump-instr=yes) of PROGRAM left idle.
Writes to OUT the symbols of the functions called in every frame, or every
other one, of one of them, depth first from the frame in the order their calls
stand in their callers, for lld's --symbol-ordering-file: the linker then
lays them side by side, so a frame that wakes on a cold core reads its code
from a few pages rather than from one page per function.
"""
import collections
import re
import subprocess
import sys

FRAME = "rt::InstanceSystem::run_frame()"
ROOTS = (FRAME, "app::Program::step()")


def position(token, current):
    """An instruction address of a cost line, absolute or relative."""
    if token.startswith("0x"):
        return int(token, 16)
    if token[0] in "+-":
        step = int(token[1:], 16) if token[1:].startswith("0x") else int(token[1:])
        return current + step if token[0] == "+" else current - step
    return current  # "*": the same again


def read_profile(path, per_frame, callees):
    """Calls a frame by function, and each caller's callees with the address
    of their first call site, merged into the two tables."""
    names = {}
    calls = collections.Counter()
    function = callee = pending = None
    address = 0

    def named(rest):
        match = re.match(r"\((\d+)\)(?: (.*))?", rest)
        if not match:
            return rest
        if match.group(2) is not None:
            names[match.group(1)] = match.group(2)
        return names.get(match.group(1), rest)

    with open(path) as profile:
        for line in profile:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                function = named(line[3:])
            elif line.startswith("cfn="):
                callee = named(line[4:])
            elif line.startswith("calls="):
                calls[callee] += int(line[6:].split()[0])
                pending = callee
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                address = position(line.split()[0], address)
                if pending is not None:
                    callees[function].setdefault(pending, address)
                    pending = None
    frames = calls.get(FRAME, 0)
    if frames == 0:
        sys.exit(f"frame_order: {path} holds no frame")
    for function, count in calls.items():
        per_frame[function] = max(per_frame[function], count / frames)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, out, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
    per_frame = collections.defaultdict(float)
    callees = collections.defaultdict(dict)
    for path in profiles:
        read_profile(path, per_frame, callees)

    order, seen = [], set()
    stack = [root for root in reversed(ROOTS)]
    while stack:
        function = stack.pop()
        if function in seen:
            continue
        seen.add(function)
        order.append(function)
        called = sorted(callees.get(function, {}).items(), key=lambda item: item[1])
        stack.extend(name for name, _ in reversed(called) if per_frame.get(name, 0) >= 0.45 and name not in seen)

    def symbols(*flags):
        listing = subprocess.run(["nm", "--defined-only", *flags, program], capture_output=True, text=True, check=True)
        return listing.stdout.splitlines()

    by_name = collections.defaultdict(list)
    for raw, readable in zip(symbols(), symbols("-C")):
        raw_fields, readable_fields = raw.split(" ", 2), readable.split(" ", 2)
        if len(raw_fields) == 3 and raw_fields[1] in "tTwW":
            by_name[readable_fields[2]].append(raw_fields[2])
    written = []
    for function in order:
        for symbol in by_name.get(function, []):
            if symbol not in written:
                written.append(symbol)
    with open(out, "w") as listing:
        listing.write("\n".join(written) + "\n")
    print(f"frame_order: {len(written)} symbols of the {len(order)} functions an idle frame calls", file=sys.stderr)


if __name__ == "__main__":
    main()
