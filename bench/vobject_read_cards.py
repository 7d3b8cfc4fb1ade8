#!/usr/bin/python3
"""Imports every stand-alone card (*.vcf) of a directory with python3-vobject,
the way a Python program would: open the file, parse its first card, read the
value of every property. One untimed round first (so that lazy set-up in
the interpreter and the library is done), then `rounds` timed rounds. Prints
"<cards> <seconds>" of the median round."""
import glob
import os
import sys
import time

import vobject


def import_all(paths):
    for path in paths:
        with open(path, encoding="utf-8", newline="") as f:
            card = vobject.readOne(f.read())
        for prop in card.getChildren():
            _ = prop.value
    return len(paths)


def main(directory, rounds):
    paths = sorted(glob.glob(os.path.join(directory, "*.vcf")))
    import_all(paths)
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        cards = import_all(paths)
        times.append(time.perf_counter() - start)
    times.sort()
    print(cards, f"{times[len(times) // 2]:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1)
