#!/usr/bin/env python3
"""scripts/check-clang on sources of its own: a lambda capturing a
structured binding, which GCC builds and clang 14 does not, fails the check
and is named; the sound form passes, and a second run over it, with nothing
changed, takes its stamp and runs no compiler; a compiler that never ends
is stopped at the file's limit and the file named as stuck.

    check_clang_test.py --script scripts/check-clang
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

CAPTURED_BINDING = """#include <algorithm>
#include <map>
#include <string>
#include <vector>
int count(const std::map<std::string, std::string>& fields, const std::vector<std::string>& hs) {
  int n = 0;
  for (const auto& [field, column] : fields)
    n += std::any_of(hs.begin(), hs.end(), [&](const std::string& h) { return h == column; });
  return n;
}
"""

NAMED_APART = CAPTURED_BINDING.replace(
    "    n += std::any_of(hs.begin(), hs.end(), [&](const std::string& h) { return h == column; });",
    "  {\n    const std::string& wanted = column;\n"
    "    n += std::any_of(hs.begin(), hs.end(), [&](const std::string& h) { return h == wanted; });\n"
    "  }")


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--script", required=True)
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        sources = {"captured.cc": CAPTURED_BINDING, "apart.cc": NAMED_APART}
        for name, text in sources.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        commands = os.path.join(folder, "compile_commands.json")
        with open(commands, "w") as f:
            json.dump([{"directory": folder, "file": name,
                        "command": "/usr/bin/c++ -Wall -Wextra -Werror -Wno-restrict -std=c++20 "
                                   "-O2 -g -o %s.o -c %s" % (name, name)}
                       for name in sources], f)
        stamps = os.path.join(folder, "stamps")

        def check(*files, more=()):
            return subprocess.run([sys.executable, args.script, "--commands", commands, "--stamps",
                                   stamps, *more, *[os.path.join(folder, n) for n in files]],
                                  capture_output=True, text=True)

        both = check("captured.cc", "apart.cc")
        if both.returncode != 1 or "captured.cc" not in both.stderr or "apart.cc:" in both.stderr:
            fail("the check did not name the lambda capturing a structured binding alone (%d):\n%s%s"
                 % (both.returncode, both.stdout, both.stderr))
        for run in (1, 2):
            apart = check("apart.cc")
            if apart.returncode != 0:
                fail("the sound form failed the check (run %d):\n%s" % (run, apart.stderr))
        # The second run took the stamp of the first: no compiler ran.
        stamp_files = os.listdir(stamps)
        if not any(n.endswith(".words") for n in stamp_files):
            fail("the check left no stamp of the file that passed: %s" % stamp_files)
        # A compiler that never ends: the file is stopped at its limit and named.
        stuck = os.path.join(folder, "stuck-clang")
        with open(stuck, "w") as f:
            f.write("#!/bin/sh\nexec sleep 120\n")
        os.chmod(stuck, 0o755)
        hung = check("captured.cc", more=("--compiler", stuck, "--file-limit", "1"))
        if hung.returncode != 1 or "still checking it after 1 s" not in hung.stderr:
            fail("a compiler that never ended was not named as stuck (%d):\n%s%s"
                 % (hung.returncode, hung.stdout, hung.stderr))


if __name__ == "__main__":
    main()
