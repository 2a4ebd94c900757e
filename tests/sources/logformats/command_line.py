#!/usr/bin/env python3
"""bridge -m zelto_logformats PATH...: one indented JSON summary per path,
the first 20 source names of a larger folder, non-ASCII text as escapes, and
a missing path ending the command with its sentence after the documents
of the paths before it."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

LINE = ('1.2.3.4 - - [02/Jan/2024:03:04:05 +0000] "GET /caf\u00e9 HTTP/1.1" 200 5 "-" '
        '"Googlebot"\n')


def run(build, env, *paths):
    return subprocess.run([os.path.join(build, "engine", "app", "bridge"), "-m", "zelto_logformats",
                           *paths], env=env, capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="zelto-logformats-") as folder:
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "ZELTO_DATA": os.path.join(folder, "data"),
               "ZELTO_RUNS": os.path.join(folder, "runs")}
        logs = os.path.join(folder, "logs")
        os.makedirs(logs)
        for i in range(25):
            with open(os.path.join(logs, f"access.log.{i:02d}"), "w", encoding="utf-8") as f:
                f.write(LINE + "not a log line\n")
        empty = os.path.join(folder, "empty.log")
        open(empty, "w").close()
        done = run(args.build, env, logs, empty)
        if done.returncode != 0:
            problems.append(f"two readable paths failed: {done.stderr.strip()}")
        decoder = json.JSONDecoder()
        text = done.stdout
        first, at = decoder.raw_decode(text)
        second, _ = decoder.raw_decode(text[at:].lstrip())
        if not text.isascii() or "\\u00e9" not in text:
            problems.append("non-ASCII text is not written as escapes")
        if '\n "files": [\n  "access.log.00",' not in text:
            problems.append(f"the document is not indented one space a level: {text[:200]!r}")
        want = {"file": logs, "files": [f"access.log.{i:02d}" for i in range(20)], "lines": 50,
                "read": 25, "not_read": 25, "formats": "Apache or Nginx combined (25 lines)",
                "first": {"ip": "1.2.3.4", "time": 1704164645.0, "path": "/caf\u00e9",
                          "status": 200, "ua": "Googlebot", "host": "",
                          "request": "GET /caf\u00e9 HTTP/1.1"}, "notes": []}
        if first != want:
            problems.append(f"the folder's summary: {json.dumps(first)}")
        if second != {"file": empty, "files": ["empty.log"], "lines": 0, "read": 0, "not_read": 0,
                      "formats": "no format Zelto reads", "first": None, "notes": []}:
            problems.append(f"the empty file's summary: {json.dumps(second)}")
        missing = os.path.join(folder, "missing.log")
        done = run(args.build, env, empty, missing, logs)
        if done.returncode == 0:
            problems.append("a missing path did not fail the command")
        if done.stdout.count('"file"') != 1:
            problems.append("the paths around the missing one were not handled in order")
        if "could not open the log" not in done.stderr or missing not in done.stderr:
            problems.append(f"the missing path was said as {done.stderr.strip()!r}")
        if os.path.exists(env["ZELTO_DATA"]):
            problems.append("reading logs wrote into the data folder")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
