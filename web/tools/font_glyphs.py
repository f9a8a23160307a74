#!/usr/bin/env python3
"""The characters the game can draw, for the page's font subset:

    font_glyphs.py CONTENT_DIR SOURCE_DIR... --text OUT.txt --range OUT.range --rest OUT.rest

Every string in the content's JSON files (labels, names, dialog), every non-ASCII character
inside a string literal of the game's sources (units such as the degree sign), and all of
printable ASCII, which the number formats and the driver's texts draw from. OUT.txt lists
them for pyftsubset; OUT.range is the CSS unicode-range of the same set and OUT.rest the
range of every other character, the full font's, so that the page asks for the full font
only for a character outside the set (a face whose range covers a text is loaded for it).
"""
import argparse
import json
import os
import re

LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def strings(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, list):
        for item in value:
            strings(item, out)
    elif isinstance(value, dict):
        for key, item in value.items():
            strings(item, out)


def collect(content, sources):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder, _, names in os.walk(content):
        for name in sorted(names):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    strings(json.load(f), chars)
    for root in sources:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        for literal in LITERAL.findall(f.read()):
                            chars.update(c for c in literal if ord(c) > 0x7E)
    # Line breaks and tabs lay out; they draw no glyph.
    return sorted(c for c in chars if ord(c) >= 0x20)


def spans(chars):
    out = []
    for p in sorted(ord(c) for c in chars):
        if out and p == out[-1][1] + 1:
            out[-1][1] = p
        else:
            out.append([p, p])
    return out


def others(taken):
    out, start = [], 0
    for a, b in taken:
        if a > start:
            out.append([start, a - 1])
        start = b + 1
    if start <= 0x10FFFF:
        out.append([start, 0x10FFFF])
    return out


def css(ranges):
    return ",".join(f"U+{a:X}" if a == b else f"U+{a:X}-{b:X}" for a, b in ranges)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("content")
    parser.add_argument("sources", nargs="*")
    parser.add_argument("--text", required=True)
    parser.add_argument("--range", required=True)
    parser.add_argument("--rest", required=True)
    args = parser.parse_args()
    chars = collect(args.content, args.sources)
    with open(args.text, "w", encoding="utf-8") as f:
        f.write("".join(chars))
    with open(args.range, "w", encoding="utf-8") as f:
        f.write(css(spans(chars)) + "\n")
    with open(args.rest, "w", encoding="utf-8") as f:
        f.write(css(others(spans(chars))) + "\n")


if __name__ == "__main__":
    main()
