#!/usr/bin/env python3
"""scripts/run (`make run`) on the demo site with LIGHTHOUSE=off, in
temporary data and runs folders: its first line says how long it takes and
why, the crawl leaves Lighthouse out, and the figures it prints last are
those of the crawl its workbook and report were written from (the checks
run again with the demo's decisions), as `zelto findings` counts them."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

FIGURES = re.compile(
    r"^  ([\d,]+) HTML pages? of ([\d,]+) URLs?, ([\d,]+) flags? from ([\d,]+) checks? that ran "
    r"of ([\d,]+), ([\d,]+) open tickets? of ([\d,]+)$",
    re.M,
)
COUNTED = re.compile(
    r"^Counted as the crawl's summary counts: ([\d,]+) flags? of .*; ([\d,]+) of ([\d,]+) counted "
    r"checks? ran$",
    re.M,
)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--build", required=True)
    args = p.parse_args()
    with tempfile.TemporaryDirectory(prefix="zelto-make-run-") as tmp:
        # The browser that prints the report keeps its profile in a home of
        # the run's own.
        home = os.path.join(tmp, "home")
        env = dict(os.environ, BUILD=args.build, LIGHTHOUSE="off", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                   XDG_RUNTIME_DIR=os.path.join(home, ".runtime"),
                   ZELTO_DATA=os.path.join(tmp, "data"), ZELTO_RUNS=os.path.join(tmp, "runs"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        started = time.monotonic()
        ran = subprocess.run([os.path.join(args.root, "scripts", "run")], env=env, text=True,
                             capture_output=True, timeout=560)
        print("make run LIGHTHOUSE=off took %.0f s" % (time.monotonic() - started))
        said = ran.stdout + "\n--- standard error ---\n" + ran.stderr
        if ran.returncode != 0:
            fail("make run ended with status %d:\n%s" % (ran.returncode, said))
        first = ran.stderr.splitlines()[0] if ran.stderr else ""
        if not first.startswith("Lighthouse is left out (LIGHTHOUSE=off): the demo site's audit "
                                "takes about a minute"):
            fail("the first line does not say how long the audit takes:\n" + said)
        if "Given here: --no-lighthouse (the crawl settings give --lighthouse)" not in ran.stderr:
            fail("the crawl did not leave Lighthouse out:\n" + said)
        head = ("The checks ran again with the demo's written decisions and Search Console "
                "export; the workbook and the report hold:")
        if head not in ran.stdout:
            fail("the figures of the files are not said:\n" + said)
        figures = FIGURES.search(ran.stdout[ran.stdout.index(head):])
        if not figures:
            fail("the files' figures are not in the summary's words:\n" + said)
        run = re.search(r"^See it: zelto pages (\S+) ", ran.stdout, re.M).group(1)
        zelto = os.path.join(args.build, "bin", "zelto")
        listed = subprocess.run([zelto, "findings", run, "--limit", "1"], env=env, text=True,
                                capture_output=True, timeout=120)
        counted = COUNTED.search(listed.stdout)
        if not counted:
            fail("zelto findings gave no counts line:\n" + listed.stdout + listed.stderr)
        said_flags, said_ran, said_checks = figures.group(3), figures.group(4), figures.group(5)
        if (said_flags, said_ran, said_checks) != counted.groups():
            fail("make run says %s flags from %s of %s checks, the rechecked crawl holds %s:\n%s" %
                 (said_flags, said_ran, said_checks, counted.groups(), said))
    print("ok")


if __name__ == "__main__":
    main()
