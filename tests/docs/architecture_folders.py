#!/usr/bin/env python3
"""Fails when an engine folder is missing from docs/architecture.md.

Every folder engine/<role>/ and engine/<role>/<name>/ that holds a file
git knows of must appear in the document as `engine/<role>/<name>/`, so
the map a new engineer reads names every module.
"""
import argparse
import pathlib
import subprocess
import sys


def engine_folders(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "engine"],
                            capture_output=True, text=True, check=True).stdout.split()
    folders = set()
    for path in listed:
        parts = path.split("/")
        if "node_modules" in parts:
            continue
        if len(parts) >= 3:
            folders.add("/".join(parts[:2]) + "/")
        if len(parts) >= 4:
            folders.add("/".join(parts[:3]) + "/")
    return folders


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    text = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
    missing = sorted(f for f in engine_folders(root) if f"`{f}`" not in text)
    for folder in missing:
        print(f"docs/architecture.md does not name the folder {folder}; add a row for it.")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
