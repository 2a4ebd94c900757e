#!/usr/bin/env python3
"""Fails when a table cell of docs/architecture.md runs past a line or two.

The map reads in one screen while each cell is short; the detail of a
folder belongs in its own README.md.
"""
import argparse
import pathlib
import sys

LONGEST = 400


def long_cells(text):
    for number, line in enumerate(text.splitlines(), 1):
        if not line.startswith("|"):
            continue
        for cell in line.strip().strip("|").split("|"):
            if len(cell.strip()) > LONGEST:
                yield number, cell.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    text = (pathlib.Path(args.root) / "docs" / "architecture.md").read_text(encoding="utf-8")
    found = list(long_cells(text))
    for number, cell in found:
        print(f"docs/architecture.md line {number} has a cell of {len(cell)} characters, more "
              f"than {LONGEST}: keep it to a line or two and move the detail into the folder's "
              f"README.md ({cell[:60]}…).")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
