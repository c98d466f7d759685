#!/usr/bin/env python3
"""Lists the functions of `racer` that headless races run, for apps/racer/hot-functions.txt.

The build lays these out together at the front of the program's code (apps/racer/CMakeLists.txt):
every page of code a race touches stays resident, and the kernel maps code in blocks of 64 KiB,
so scattered among the window's code the same functions kept twice the memory. The list is taken
from callgrind's instruction addresses over a few short races (a cold bake cache on one, every
race type among them), so it follows the code as it stands: run it again after large changes. A
function that is missing only costs memory; one that no longer exists matches nothing.

    scripts/hot-code.py build/release/apps/racer/racer > apps/racer/hot-functions.txt
"""
import bisect
import collections
import os
import re
import subprocess
import sys
import tempfile

RACES = [
    {"--track": "Coastway"},
    {"--track": "Longmoor"},
    {"--track": "Longmoor", "--type": "Checkpoints", "--seed": "2"},
    {"--track": "Ridgeback", "--type": "Elimination", "--opponents": "3", "--seed": "3"},
    {"--track": "Coastway", "--type": "LapKnockout", "--opponents": "2", "--seed": "4", "--laps": None},
]
DEFAULTS = {"--laps": "1", "--opponents": "7", "--difficulty": "Hard", "--seed": "1"}   # None: left out


def functions(binary):
    """(address, size, symbol, readable name) of every function in `binary`, by address."""
    found = []
    for readable in (False, True):
        command = ["nm", "-S", "--defined-only"] + (["-C"] if readable else []) + [binary]
        lines = subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()
        names = [line.split(" ", 3) for line in lines]
        if not readable:
            found = [[int(n[0], 16), int(n[1], 16), n[3]] for n in names if len(n) == 4 and n[2] in "tTwW"]
        else:
            found = [f + [n[3]] for f, n in zip(found, [n for n in names if len(n) == 4 and n[2] in "tTwW"])]
    found.sort()
    return found


def executed(profile, binary, table, starts, seen):
    """Adds the functions of `binary` that `profile` saw run to `seen`, in first-run order."""
    suffix = "/" + os.path.basename(binary)
    objects = {}
    names = {}
    current = None
    function = None
    last = 0
    # Per object that may be the program (valgrind names some of its code's object "???"): the
    # addresses run, in order, and each function's first address by its readable name.
    addresses = collections.defaultdict(list)
    first = collections.defaultdict(dict)
    position = re.compile(r"^(0x[0-9a-fA-F]+|[+-]\d+|\*)\s")
    with open(profile) as lines:
        for line in lines:
            if line.startswith(("ob=", "cob=")):
                match = re.match(r"c?ob=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
                number, name = match.groups()
                if name:
                    objects[number] = name
                if line.startswith("ob="):
                    current = number if objects[number].endswith(suffix) or objects[number] == "???" else None
                continue
            if line.startswith(("fn=", "cfn=")):
                match = re.match(r"c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
                number, name = match.groups()
                if name:
                    names[number] = name
                if line.startswith("fn="):
                    function = names[number]
                continue
            match = position.match(line)
            if not match:
                continue
            token = match.group(1)
            if token.startswith("0x"):
                last = int(token, 16)
            elif token[0] in "+-":
                last += int(token)
            if current is not None:
                addresses[current].append(last)
                first[current].setdefault(function, last)
    at = {entry[3]: entry[0] for entry in table}
    for number, run in addresses.items():
        # Where valgrind loaded the code: the shift most of its functions agree on.
        shifts = collections.Counter(address - at[name] for name, address in first[number].items() if name in at)
        if not shifts:
            continue
        base, agreeing = shifts.most_common(1)[0]
        if agreeing * 2 < len(first[number]):
            continue   # mostly someone else's code
        for address in run:
            address -= base
            k = bisect.bisect_right(starts, address) - 1
            if k >= 0 and address < table[k][0] + max(table[k][1], 1):
                # Every name of the code there: a constructor's section may bear its alias's name.
                for entry in table[bisect.bisect_left(starts, table[k][0]):k + 1]:
                    seen.setdefault(entry[2], len(seen))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    table = functions(binary)
    starts = [entry[0] for entry in table]
    seen = {}
    with tempfile.TemporaryDirectory() as scratch:
        cache = os.path.join(scratch, "cache")   # empty: each track bakes first, as on a first run
        profiles = [os.path.join(scratch, f"race{k}.cg") for k in range(len(RACES))]
        runs = [["valgrind", "--tool=callgrind", "--dump-instr=yes", f"--callgrind-out-file={profile}", binary, "race"]
                + [word for option in {**DEFAULTS, **race}.items() if option[1] is not None for word in option] + ["--json"]
                for race, profile in zip(RACES, profiles)]
        # Three at a time, as the builds are.
        for k in range(0, len(runs), 3):
            started = [subprocess.Popen(run, env=dict(os.environ, RACER_CACHE=cache), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL) for run in runs[k:k + 3]]
            for process, run in zip(started, runs[k:k + 3]):
                if process.wait() != 0:
                    sys.exit("failed: " + " ".join(run))
        for profile in profiles:
            executed(profile, binary, table, starts, seen)
    print("# Functions headless races run, by their symbol up to any clone suffix, in first-run order;")
    print("# written by scripts/hot-code.py from callgrind's instruction addresses.")
    names = []
    for symbol in sorted(seen, key=seen.get):
        name = symbol.split(".")[0]
        if name and name not in names:
            names.append(name)
    print("\n".join(names))


if __name__ == "__main__":
    main()
