#!/usr/bin/python3
"""Imports every stand-alone card (*.vcf) of a directory with python3-vobject,
the way a Python program would: open the file, parse its first card, read the
value of every property. Prints "<cards> <seconds>" for the loop alone
(interpreter start and import excluded)."""
import glob
import os
import sys
import time

import vobject


def main(directory, rounds):
    paths = sorted(glob.glob(os.path.join(directory, "*.vcf")))
    cards = 0
    start = time.perf_counter()
    for _ in range(rounds):
        for path in paths:
            with open(path, encoding="utf-8", newline="") as f:
                card = vobject.readOne(f.read())
            for prop in card.getChildren():
                _ = prop.value
            cards += 1
    seconds = time.perf_counter() - start
    print(cards, f"{seconds:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1)
