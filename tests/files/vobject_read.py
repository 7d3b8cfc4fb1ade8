#!/usr/bin/env python3
"""Reads the first card of a vCard file with python3-vobject and prints what
it found, one "KEY=value" a line, for the interoperability test."""
import sys

import vobject


def types_of(prop):
    words = list(prop.singletonparams)
    for value in prop.params.get("TYPE", []):
        words.extend(value.split(","))
    return ",".join(sorted(w.upper() for w in words))


def main(path):
    with open(path, encoding="utf-8", newline="") as f:
        card = vobject.readOne(f.read())
    out = []

    def put(key, value):
        out.append(f"{key}={value}")

    for prop in card.getChildren():
        name = prop.name.upper()
        if name == "VERSION":
            put("VERSION", prop.value)
        elif name == "FN":
            put("FN", prop.value)
        elif name == "N":
            n = prop.value
            for part in ("family", "given", "additional", "prefix", "suffix"):
                put("N." + part, getattr(n, part))
        elif name == "ORG":
            for i, unit in enumerate(prop.value):
                put(f"ORG.{i}", unit)
        elif name == "TITLE":
            put("TITLE", prop.value)
        elif name == "ADR":
            a = prop.value
            put("ADR.types", types_of(prop))
            for part in ("box", "extended", "street", "city", "region", "code", "country"):
                put("ADR." + part, getattr(a, part))
        elif name in ("TEL", "EMAIL"):
            put(f"{name};{types_of(prop)}", prop.value)
        else:
            put("OTHER", name)
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
