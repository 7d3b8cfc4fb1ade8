#!/usr/bin/python3
"""Imports every stand-alone card (*.vcf) of a directory with python3-vobject,
the way a Python program would: open the file, parse its first card, read the
value of every property.

  vobject_read_cards.py DIR [ROUNDS]   one untimed round, then ROUNDS timed
                                       rounds; prints "<cards> <seconds>" of
                                       the median round
  vobject_read_cards.py DIR serve      one untimed round, prints "ready", then
                                       for every line "round" on stdin one
                                       timed round, printed as
                                       "<cards> <seconds>" (the benchmark
                                       alternates these rounds with its own)
"""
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


def timed_round(paths):
    start = time.perf_counter()
    cards = import_all(paths)
    return cards, time.perf_counter() - start


def serve(paths):
    import_all(paths)
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() != "round":
            break
        cards, seconds = timed_round(paths)
        print(cards, f"{seconds:.6f}", flush=True)


def main(directory, mode):
    paths = sorted(glob.glob(os.path.join(directory, "*.vcf")))
    if mode == "serve":
        serve(paths)
        return
    import_all(paths)
    times = []
    for _ in range(int(mode)):
        cards, seconds = timed_round(paths)
        times.append(seconds)
    times.sort()
    print(cards, f"{times[len(times) // 2]:.6f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "1")
