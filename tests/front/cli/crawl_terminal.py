#!/usr/bin/env python3
"""`zelto crawl` on the demo site, in a pseudo-terminal as a user runs it.

Serves demo/site on 127.0.0.1 and runs the real `zelto` (build/bin/zelto)
with standard error on a pseudo-terminal and standard output on a pipe:
  1. the progress line is redrawn in place ("\\rCrawling: ") on standard
     error, standard output holds only the summary; with --json only the
     result record;
  2. one Ctrl+C during the crawl prints the "Stopping: " sentence, the
     checks still run, the summary says "stopped by you", status 0;
  3. two Ctrl+C print "Aborted.", status 130, and no process of the job's
     group is left;
  4. with standard error in a file, progress lines come only for counts
     that are multiples of 50;
  5. while a page answers slowly, the progress line's clock keeps ticking
     though no count changes;
  6. the words a new user reads: `zelto --version`, the crawl job's own
     options after "--" and the SEO gate's rule in `crawl --help` and
     `check --help`, an aborted crawl marked in `zelto sites`, and a read of
     the site saying that a crawl did not end;
  7. a watch crawl of three listed pages, newer than a crawl of the whole
     site: `zelto sites` calls it a watch crawl, and the site's name (for
     the readers and the gate's baseline) still means the whole-site crawl,
     the "(reading …)" line saying which crawl was passed over;
  8. a crawl stopped early (Ctrl+C) and one whose command was killed
     outright, both newer than a crawl of the site that ended: the site's
     name reads the crawl that ended and names the stopped ones, the killed
     command's job leaves its steps for Resume and says what it kept, and
     the SEO gate never passes a stopped crawl (exit 1);
  9. a crawl with a server log (`-- --log FILE`) while one bots' address
     list is missing: the terminal names the list and how to get it, the
     other bots are verified and the log checks ran;
 10. one Ctrl+C while the crawl reads its site's connected sources (Search
     Console and Analytics from the Google stand-in): a clean stop as in the
     crawl, recorded at the stage "data sources" with the sources read so
     far, the terminal saying what was kept and how to resume, status 0;
 11. the command killed outright after the crawl fetched everything, while
     its checks run: the crawl is marked stopped before its checks ended,
     its run log, its result, `zelto sites`, the gate and the MCP server's
     crawl_summary say its pages are
     whole and its checks and tickets missing (not that it stopped early),
     and Resume runs the checks;
 12. one Ctrl+C while the crawl renders its pages in Chrome: a clean stop of
     the rendering, recorded at the stage "rendering", Lighthouse (asked for)
     not run, the checks run, the summary says "stopped by you during Rendering
     in Chrome", status 0;
 13. a Ctrl+C that the command reads only once its job has given its result
     and ended (the command held still while the job's last lines wait
     unread, the Ctrl+C then pending beside them): the crawl ended whole, so
     the summary is printed and the status is 0, never "Aborted.";
 15. one Ctrl+C while the checks run: the checks end at once ("Stopping: the
     checks end now…"), the summary says "stopped by you", status 0, and the
     crawl, its run log, `zelto sites` and the MCP server's crawl_summary
     say it was stopped before its checks ended, its pages whole;
 14. the terminal's own Ctrl+C once the job has given its result and ended,
     while the command asks the engine for the crawl's summary (that
     request held on a crawl database another program has locked): the
     request is not ended by it, the summary is printed and the status is
     0, never "the engine stopped".
Exit 0 when all hold.
"""
import argparse
import base64
import json
import os
import pty
import re
import select
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STOPPING = ("Stopping: the current batch finishes and the crawl is saved, then the checks run. "
            "Ctrl+C again to abort.")
STOPPING_CHECKS = ("Stopping: the checks end now and nothing of them is stored; what was fetched "
                   "is kept. Ctrl+C again to abort.")


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def serve(build, site, folder):
    port_file = os.path.join(folder, "port-" + os.path.basename(site))
    child = subprocess.Popen(
        [os.path.join(build, "tools", "zelto-serve"), "--root", site, "--host", "127.0.0.1",
         "--port-file", port_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return child, open(port_file).read().strip()
        time.sleep(0.025)
    child.kill()
    fail("zelto-serve did not say which port it serves the demo site on.")


class Terminal:
    """zelto with standard error (and input) on a pseudo-terminal, standard output on a pipe."""

    def __init__(self, argv, env):
        out_r, out_w = os.pipe()
        pid, master = pty.fork()
        if pid == 0:
            os.dup2(out_w, 1)
            os.close(out_r)
            os.execve(argv[0], argv, env)
        os.close(out_w)
        self.pid, self.master, self.out_fd = pid, master, out_r
        self.screen, self.out = b"", b""
        self.status = None

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end and self.status is None:
            ready, _, _ = select.select([self.master, self.out_fd], [], [], 0.1)
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    data = b""
                if fd == self.master:
                    self.screen += data
                elif data:
                    self.out += data
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(status)
                self.drain()

    def drain(self):
        for fd in (self.master, self.out_fd):
            while True:
                ready, _, _ = select.select([fd], [], [], 0.2)
                if not ready:
                    break
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                if fd == self.master:
                    self.screen += data
                else:
                    self.out += data

    def wait_for(self, needle, seconds):
        end = time.time() + seconds
        while needle not in self.screen and time.time() < end and self.status is None:
            self.pump(0.2)
        return needle in self.screen

    def ctrl_c(self):
        os.write(self.master, b"\x03")

    def finish(self, seconds):
        self.pump(seconds)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            fail("zelto did not end in time; its terminal showed:\n" + self.text())
        return self.status

    def text(self):
        return self.screen.decode("utf-8", "replace")


def job_group(runs):
    """The process group of the running job, from its run folder's job record."""
    for _ in range(200):
        for name in os.listdir(runs):
            record = os.path.join(runs, name, "job.json")
            if os.path.exists(record):
                try:
                    job = json.load(open(record))
                    return int(job.get("pgid") or job["pid"])
                except (ValueError, KeyError):
                    pass
        time.sleep(0.05)
    fail("the crawl job wrote no job record.")


def kill_command(t, runs):
    """Kills the zelto command outright and waits for its crawl job to end."""
    group = job_group(runs)
    os.kill(t.pid, signal.SIGKILL)
    os.waitpid(t.pid, 0)
    for _ in range(600):
        if subprocess.run(["pgrep", "-g", str(group)], capture_output=True).returncode:
            return
        time.sleep(0.1)
    os.killpg(group, signal.SIGKILL)
    fail("the crawl job lived on for a minute after its terminal command was killed")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--site", required=True)
    p.add_argument("--part",
                   choices=["output", "signals", "clock", "words", "watch", "stopped", "loglists",
                            "sources", "orphaned", "later", "lastinstant", "summaryctrlc", "checksstop",
                            "all"],
                   default="all",
                   help="output: 1 (summary, JSON, baseline); signals: 2 to 5; clock: 6; words: 7; "
                        "watch: a watch crawl after a crawl of the whole site; stopped: 8; loglists: 9; "
                        "sources: 10; orphaned: 11; later: 12; lastinstant: 13; summaryctrlc: 14")
    args = p.parse_args()
    zelto = os.path.join(args.build, "bin", "zelto")
    with tempfile.TemporaryDirectory() as folder:
        server, port = serve(args.build, args.site, folder)
        try:
            url = f"http://127.0.0.1:{port}/"
            # A failing demo page is asked again after a hundredth of the usual wait.
            env = dict(os.environ, COLUMNS="100", ZELTO_BACKOFF_PERCENT="1")
            env.pop("ZELTO_HOME", None)

            def fresh(name):
                home = os.path.join(folder, name)
                os.makedirs(os.path.join(home, "runs"))
                os.makedirs(os.path.join(home, "data"))
                # The demo site is marked as the user's own, so it may be
                # crawled faster than 3 URLs a second; the crawls read the
                # raw HTML only (no Chrome, no Lighthouse, no external links).
                with open(os.path.join(home, "data", "crawl-settings.json"), "w") as f:
                    json.dump({"version": 1, "exclude": [],
                               "defaults": {"render": "off", "lighthouse": False,
                                            "external": False, "from_sitemaps": False},
                               "properties": {f"127.0.0.1:{port}": {"own_site": True}}}, f)
                return dict(env, ZELTO_RUNS=os.path.join(home, "runs"),
                            ZELTO_DATA=os.path.join(home, "data")), os.path.join(home, "runs")

            if args.part in ("output", "all"):
                # 1. The progress line in place, the summary alone on standard output.
                e, _ = fresh("plain")
                t = Terminal([zelto, "crawl", url, "--rps", "20"], e)
                if t.finish(120) != 0:
                    fail("zelto crawl ended with %s:\n%s" % (t.status, t.text()))
                screen = t.text()
                if "\rCrawling: " not in screen or "Step 1 of " not in screen:
                    fail("no progress line redrawn in place on the terminal:\n" + screen)
                for line in re.split(r"[\r\n]", screen):
                    if len(line.rstrip()) > 99:
                        fail("a line wider than the terminal's 100 columns minus one: " + line)
                out = t.out.decode()
                lines = out.rstrip("\n").split("\n")
                if not (lines[0].startswith("Done in ") and lines[-1].startswith("See it: zelto pages ")
                        and 2 <= len(lines) <= 4 and "HTML pages of" in lines[0]):
                    fail("standard output is not the summary alone:\n" + out)
                if "@Q" in screen or "@URL" in screen or "RESULT" in screen:
                    fail("the engine's raw lines reached the terminal:\n" + screen)
                # Once every URL is fetched, the line says what the crawl does
                # before its checks, not a count that stands still.
                if "; now asking pages in other languages" not in screen:
                    fail("after the last URL the progress line does not say what runs:\n" + screen)

                # Both crawls take the whole site: under a limit, which URLs make
                # it in depends on timing, and the twin would differ.
                e, _ = fresh("json")
                t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000", "--json"], e)
                if t.finish(120) != 0:
                    fail("zelto crawl --json ended with %s:\n%s" % (t.status, t.text()))
                record = json.loads(t.out.decode())
                for key in ("run", "label", "html200", "urls", "findings", "checks"):
                    if key not in record:
                        fail("the result record lacks %s: %s" % (key, record))

                # With a baseline: the summary on the terminal, the gate's JSON
                # alone on standard output (a crawl against its twin passes).
                t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000", "--json", "--baseline",
                              record["run"]], e)
                if t.finish(120) != 0:
                    fail("zelto crawl --baseline ended with %s:\n%s" % (t.status, t.text()))
                gate = json.loads(t.out.decode())
                if gate.get("baseline") != record["run"] or gate.get("passed") is not True:
                    fail("the gate's report is not the JSON alone: %r" % t.out)
                if "Done in " not in t.text():
                    fail("the summary is not on the terminal:\n" + t.text())

            if args.part in ("signals", "all"):
                # 2. One Ctrl+C: a clean stop, the checks still run.
                e, runs = fresh("stop")
                t = Terminal([zelto, "crawl", url, "--rps", "2"], e)
                if not t.wait_for(b"\rCrawling: ", 60):
                    fail("no progress line before the stop:\n" + t.text())
                t.ctrl_c()
                if t.finish(120) != 0:
                    fail("a clean stop ended with %s:\n%s" % (t.status, t.text()))
                screen = t.text()
                if STOPPING not in screen:
                    fail("the stop sentence is missing:\n" + screen)
                after = screen[screen.index(STOPPING):]
                if "Checks" not in after:
                    fail("the checks did not run after the stop:\n" + screen)
                if ", stopped by you: " not in t.out.decode():
                    fail("the summary does not say the crawl was stopped:\n" + t.out.decode())

                # 3. Two Ctrl+C: aborted, nothing of the job left.
                e, runs = fresh("abort")
                t = Terminal([zelto, "crawl", url, "--rps", "2"], e)
                if not t.wait_for(b"\rCrawling: ", 60):
                    fail("no progress line before the abort:\n" + t.text())
                group = job_group(runs)
                t.ctrl_c()
                if not t.wait_for(b"Stopping: ", 10):
                    fail("the first Ctrl+C was not taken:\n" + t.text())
                t.ctrl_c()
                if t.finish(30) != 130:
                    fail("an abort ended with %s:\n%s" % (t.status, t.text()))
                if "Aborted." not in t.text():
                    fail("no Aborted. on the terminal:\n" + t.text())
                if t.out:
                    fail("an aborted crawl printed on standard output: %r" % t.out)
                time.sleep(0.3)
                left = subprocess.run(["pgrep", "-g", str(group)], capture_output=True, text=True)
                if left.returncode == 0:
                    fail("processes of the job's group %d are left: %s" % (group, left.stdout))

                # 4. Standard error in a file: progress only at multiples of 50.
                e, _ = fresh("file")
                log = os.path.join(folder, "stderr.txt")
                with open(log, "w") as err, open(os.devnull, "w") as devnull:
                    status = subprocess.run([zelto, "crawl", url, "--rps", "20", "--max", "60"], env=e,
                                            stdout=devnull, stderr=err, timeout=120).returncode
                if status != 0:
                    fail("zelto crawl with standard error in a file ended with %s" % status)
                text = open(log).read()
                counts = [int(m.replace(",", "")) for m in
                          re.findall(r"^Crawling: ([\d,]+) of ", text, re.M)]
                if any(c % 50 for c in counts) or "\r" in text or "Step 1 of " not in text:
                    fail("progress lines in a file are not at multiples of 50: %s\n%s" % (counts, text))
                # 5. The command killed outright: its job does not live on
                # as an orphan, and what it fetched is kept for Resume.
                e, runs = fresh("orphan")
                t = Terminal([zelto, "crawl", url, "--rps", "2"], e)
                if not t.wait_for(b"\rCrawling: ", 60):
                    fail("no progress line before the kill:\n" + t.text())
                kill_command(t, runs)
                stopped = [sqlite3.connect(os.path.join(runs, name, "crawl.sqlite")).execute(
                    "SELECT value FROM settings WHERE key='stopped'").fetchone()
                    for name in os.listdir(runs) if not name.startswith(".")]
                if len(stopped) != 1 or not stopped[0] or not stopped[0][0]:
                    fail("the killed command's crawl was not saved as stopped: %r" % stopped)
            if args.part in ("clock", "all"):
                # 6. A page that takes seconds to answer: no count changes, the
                # clock of the redrawn line still moves on.
                slow = os.path.join(folder, "slow-site")
                os.makedirs(slow)
                with open(os.path.join(slow, "index.html"), "w") as f:
                    f.write("<title>Home</title><a href='/late.html'>late</a>")
                with open(os.path.join(slow, "late.html"), "w") as f:
                    f.write("<title>Late</title><p>late</p>")
                with open(os.path.join(slow, "_server.json"), "w") as f:
                    json.dump({"/late.html": {"delay": 6}}, f)
                slow_server, slow_port = serve(args.build, slow, folder)
                try:
                    e, _ = fresh("clock")
                    t = Terminal([zelto, "crawl", f"http://127.0.0.1:{slow_port}/"], e)
                    if t.finish(120) != 0:
                        fail("a crawl of a slow page ended with %s:\n%s" % (t.status, t.text()))
                finally:
                    slow_server.kill()
                    slow_server.wait()
                clocks = {}
                for draw in re.split(r"[\r\n]", t.text()):
                    m = re.match(r"(Crawling: .* in queue), [\d.]+ per second, (\d\d:\d\d:\d\d)\s*$",
                                 draw)
                    if m:
                        clocks.setdefault(m.group(1), set()).add(m.group(2))
                if not clocks or max(len(c) for c in clocks.values()) < 3:
                    fail("the progress line's clock stood still while the page answered slowly: "
                         "%s\n%s" % (clocks, t.text()))
            if args.part in ("words", "all"):
                words(zelto, url, fresh)
            if args.part in ("watch", "all"):
                watched(args.build, zelto, url, fresh)
            if args.part in ("stopped", "all"):
                stopped_early(zelto, url, fresh)
            if args.part in ("orphaned", "all"):
                orphaned_in_checks(args.build, zelto, url, fresh)
            if args.part in ("loglists", "all"):
                log_lists(zelto, url, fresh)
            if args.part in ("sources", "all"):
                sources_stopped(zelto, url, fresh, folder)
            if args.part in ("later", "all"):
                rendering_stopped(zelto, url, fresh)
            if args.part in ("lastinstant", "all"):
                last_instant(zelto, url, fresh)
            if args.part in ("summaryctrlc", "all"):
                ctrl_c_in_summary(zelto, url, fresh)
            if args.part in ("checksstop", "all"):
                stopped_in_checks(args.build, zelto, url, fresh)
        finally:
            server.kill()
            server.wait()
    print("zelto crawl in a terminal: progress, summary, stop and abort hold")


def words(zelto, url, fresh):
    """7. What a new user reads: the version, the help of the gate, an aborted crawl."""
    e, runs = fresh("words")
    t = Terminal([zelto, "--version"], e)
    if t.finish(30) != 0 or not re.fullmatch(r"zelto \d+\.\d+\.\d+\n", t.out.decode()):
        fail("zelto --version ended with %s and printed %r" % (t.status, t.out))
    fail_on = "--fail-on {fix,any} fix: issues to fix only (default); any: reviews too"
    gate = ("The SEO gate judges by check: it fails (exit 3) on a check that flags URLs where the "
            "baseline's flagged none, never on more URLs of a check the baseline already flagged, "
            "unless --max-growth")
    for command, said in (("crawl", ["-- OPTIONS...: the words after \"--\" go to the crawl job",
                                     gate, "--fail-on any counts reviews too", fail_on]),
                          ("check", [gate, "--max-growth 5", fail_on])):
        t = Terminal([zelto, command, "--help"], e)
        if t.finish(30) != 0:
            fail("zelto %s --help ended with %s" % (command, t.status))
        helped = " ".join(t.out.decode().split())
        for text in said:
            if text not in helped:
                fail("zelto %s --help does not say %r:\n%s" % (command, text, t.out.decode()))

    # A crawl that ended, then one aborted with two Ctrl+C.
    t = Terminal([zelto, "crawl", url, "--rps", "40"], e)
    if t.finish(120) != 0:
        fail("zelto crawl ended with %s:\n%s" % (t.status, t.text()))
    time.sleep(1.1)  # run folders are named to the second
    t = Terminal([zelto, "crawl", url, "--rps", "2"], e)
    if not t.wait_for(b"\rCrawling: ", 60):
        fail("no progress line before the abort:\n" + t.text())
    t.ctrl_c()
    if not t.wait_for(b"Stopping: ", 10):
        fail("the first Ctrl+C was not taken:\n" + t.text())
    t.ctrl_c()
    if t.finish(30) != 130:
        fail("an abort ended with %s:\n%s" % (t.status, t.text()))
    aborted = [name for name in os.listdir(runs)
               if os.path.exists(os.path.join(runs, name, "job.json"))]
    if len(aborted) != 1:
        fail("the aborted crawl left no job record: %r" % os.listdir(runs))
    time.sleep(0.3)

    t = Terminal([zelto, "sites"], dict(e, COLUMNS="250"))  # no cell is cut
    if t.finish(30) != 0:
        fail("zelto sites ended with %s" % t.status)
    rows = [line for line in t.out.decode().split("\n") if line.startswith(aborted[0])]
    if len(rows) != 1 or "crawl, interrupted" not in rows[0]:
        fail("zelto sites does not mark the aborted crawl as interrupted:\n" + t.out.decode())

    site = url.split("//")[1].rstrip("/")
    t = Terminal([zelto, "findings", site], e)
    if t.finish(60) != 0:
        fail("zelto findings %s ended with %s:\n%s" % (site, t.status, t.text()))
    notes = [line for line in t.text().splitlines() if line.startswith("(reading ")]
    if len(notes) != 1 or aborted[0] not in notes[0] or "did not end" not in notes[0]:
        fail("reading the site does not say which crawl did not end:\n" + t.text())



def watched(build, zelto, url, fresh):
    """7. A watch crawl newer than a crawl of the whole site."""
    e, runs = fresh("watch")
    t = Terminal([zelto, "crawl", url, "--rps", "40"], e)
    if t.finish(120) != 0:
        fail("zelto crawl ended with %s:\n%s" % (t.status, t.text()))
    whole = [name for name in os.listdir(runs) if not name.startswith(".")]
    if len(whole) != 1:
        fail("one crawl should be stored: %r" % whole)
    whole = whole[0]
    time.sleep(1.1)
    # The watch crawl as the assistant's watch runs it: the crawl module on
    # a list of pages, then the checks.
    listed = os.path.join(runs, "..", "watch-list.txt")
    with open(listed, "w") as f:
        f.write("".join(url + page + "\n" for page in ("", "about/", "contact/")))
    run = os.path.join(runs, whole + "-watch")
    bridge = os.path.join(build, "engine", "app", "bridge")
    for argv in ([bridge, "-m", "zelto_crawl", "--list", listed, "--rps", "20", "--", url, run],
                 [bridge, "-m", "zelto_checks", "--", run], [bridge, "-m", "zelto_tickets", run]):
        step = subprocess.run(argv, env=e, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=120)
        if step.returncode != 0:
            fail("%s ended with %s:\n%s" % (argv[2], step.returncode, step.stderr[-2000:]))
    watch = os.path.basename(run)

    t = Terminal([zelto, "sites"], dict(e, COLUMNS="250"))
    if t.finish(30) != 0:
        fail("zelto sites ended with %s" % t.status)
    kinds = {line.split()[0]: line.split()[1] for line in t.out.decode().split("\n")
             if line.startswith(whole)}
    if kinds.get(watch) != "watch" or kinds.get(whole) != "crawl":
        fail("zelto sites does not tell the watch crawl from the crawl of the whole site:\n" +
             t.out.decode())

    # Its tickets cover the watched pages, and the list says so of what it
    # is, not as a crawl of part of the site.
    t = Terminal([zelto, "tickets", watch], e)
    if t.finish(60) != 0:
        fail("zelto tickets %s ended with %s:\n%s" % (watch, t.status, t.text()))
    listed = t.out.decode() + t.text()
    if "This crawl is a watch crawl of the pages on its watch list; its tickets cover those " \
            "pages." not in listed or "part of the site" in listed:
        fail("zelto tickets does not say what the watch crawl's tickets cover:\n" + listed)

    site = url.split("//")[1].rstrip("/")
    t = Terminal([zelto, "findings", site], e)
    if t.finish(60) != 0:
        fail("zelto findings %s ended with %s:\n%s" % (site, t.status, t.text()))
    notes = [line for line in t.text().splitlines() if line.startswith("(reading ")]
    said = "; the newer watch crawl %s covers only part of the site)" % watch
    if len(notes) != 1 or (", %s;" % whole) not in notes[0] or not notes[0].endswith(said):
        fail("reading the site does not read the whole-site crawl and name the watch crawl:\n" +
             t.text())

    # The gate's baseline named by the site is the crawl of the whole site,
    # and the gate does not pass the watch crawl: its checks of the whole
    # site's links judged the site on three pages.
    t = Terminal([zelto, "check", watch, "--baseline", site], e)
    status = t.finish(60)
    refused = "the crawl %s is a watch crawl of the pages on its watch list, so the SEO gate " \
        "cannot pass it" % watch
    if status != 1 or refused not in t.text():
        fail("the gate judged the watch crawl (status %s):\n%s" % (status, t.text()))
    if ("(reading Crawl of " not in t.text()) or (", %s;" % whole) not in t.text():
        fail("the site's name as a baseline is not its crawl of the whole site:\n" + t.text())


def reading_note(zelto, site, e):
    """The "(reading …)" line `zelto findings SITE` writes on a terminal."""
    t = Terminal([zelto, "findings", site], e)
    if t.finish(60) != 0:
        fail("zelto findings %s ended with %s:\n%s" % (site, t.status, t.text()))
    notes = [line for line in t.text().splitlines() if line.startswith("(reading ")]
    if len(notes) != 1:
        fail("zelto findings %s wrote no one reading line:\n%s" % (site, t.text()))
    return notes[0]


def stopped_early(zelto, url, fresh):
    """8. Crawls stopped early are never read as whole ones."""
    e, runs = fresh("stopped")
    site = url.split("//")[1].rstrip("/")
    t = Terminal([zelto, "crawl", url, "--rps", "40"], e)
    if t.finish(120) != 0:
        fail("zelto crawl ended with %s:\n%s" % (t.status, t.text()))
    whole = [name for name in os.listdir(runs) if not name.startswith(".")][0]
    time.sleep(1.1)  # run folders are named to the second

    # Stopped with Ctrl+C, the gate last: it says so and ends with status 1.
    t = Terminal([zelto, "crawl", url, "--rps", "2", "--baseline", whole], e)
    if not t.wait_for(b"\rCrawling: ", 60):
        fail("no progress line before the stop:\n" + t.text())
    t.ctrl_c()
    if t.finish(120) != 1:
        fail("the gate of a stopped crawl ended with %s:\n%s" % (t.status, t.text()))
    if "so the SEO gate cannot pass it" not in t.text() or t.out:
        fail("the gate of a stopped crawl did not say why it cannot pass:\n%r\n%s"
             % (t.out, t.text()))
    stopped = [name for name in os.listdir(runs) if not name.startswith(".") and name != whole][0]
    note = reading_note(zelto, site, e)
    if (", %s;" % whole) not in note or \
            not re.search(r"; the newer crawl %s stopped early at [\d,]+ of [\d,]+ URLs\)$"
                          % re.escape(stopped), note):
        fail("reading the site does not pass over the stopped crawl:\n" + note)
    t = Terminal([zelto, "check", stopped, "--baseline", whole], e)
    if t.finish(60) != 1 or "stopped early at" not in t.text():
        fail("zelto check of the stopped crawl ended with %s:\n%s" % (t.status, t.text()))
    time.sleep(1.1)

    # The command killed outright: the job ends without a word to anyone,
    # leaves its steps for Resume and says in its log what it kept.
    t = Terminal([zelto, "crawl", url, "--rps", "2", "--", "--render=on"], e)
    if not t.wait_for(b"\rCrawling: ", 60):
        fail("no progress line before the kill:\n" + t.text())
    kill_command(t, runs)
    killed = [name for name in os.listdir(runs)
              if not name.startswith(".") and name not in (whole, stopped)][0]
    log = open(os.path.join(runs, killed, "crawl.log"), encoding="utf-8").read()
    if "previous audit" in log or "STEP 2/" in log:
        fail("the killed command's job went on or spoke of an audit it never had:\n" + log)
    for said in ("@SKIPPED\tRendering\tthe zelto command that started the job ended",
                 "The zelto command that started this crawl ended, so the crawl stopped early: "):
        if said not in log:
            fail("the killed command's job does not say %r:\n%s" % (said, log))
    note = reading_note(zelto, site, e)
    if (", %s;" % whole) not in note or ("; the newer crawl %s stopped early at " % killed) not in note:
        fail("reading the site does not pass over the killed command's crawl:\n" + note)
    t = Terminal([zelto, "check", site, "--baseline", whole, "--json"], e)
    if t.finish(60) != 0 or json.loads(t.out.decode() or "{}").get("crawl") != whole:
        fail("the gate on the site's name does not read its crawl that ended (%s):\n%r\n%s"
             % (t.status, t.out, t.text()))


def held_in_checks(zelto, url, fresh, name):
    """A crawl of the whole demo site, its job's group held still once its checks step began."""
    e, runs = fresh(name)
    t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000"], e)
    if not t.wait_for(b"Step 2 of 3: Checks", 120):
        fail("the checks step never showed:\n" + t.text())
    group = job_group(runs)
    os.killpg(group, signal.SIGSTOP)
    return e, runs, t, group


def orphaned_in_checks(build, zelto, url, fresh):
    """11. The command killed once the crawl fetched everything, while its checks run."""
    # The job is held still while its command goes, so the checks are
    # surely under way when it learns that nobody waits for it.
    e, runs, t, group = held_in_checks(zelto, url, fresh, "orphaned")
    os.kill(t.pid, signal.SIGKILL)
    os.waitpid(t.pid, 0)
    os.killpg(group, signal.SIGCONT)
    for _ in range(600):
        if subprocess.run(["pgrep", "-g", str(group)], capture_output=True).returncode:
            break
        time.sleep(0.1)
    else:
        os.killpg(group, signal.SIGKILL)
        fail("the crawl job lived on for a minute after its terminal command was killed")
    run = [name for name in os.listdir(runs) if not name.startswith(".")][0]
    db = sqlite3.connect(os.path.join(runs, run, "crawl.sqlite"))
    stopped = dict(db.execute("SELECT key, value FROM settings")).get("stopped") or ""
    db.close()
    if not stopped.endswith(", before its checks ended; Resume runs them"):
        fail("the crawl killed during its checks is not marked stopped: %r" % stopped)
    log = open(os.path.join(runs, run, "crawl.log"), encoding="utf-8").read()
    # Its fetch had ended whole: what it kept says its pages are whole and
    # its checks and tickets did not run, never that the crawl stopped early.
    kept = ("URLs are saved, every URL it found, so its pages are whole; its checks and tickets "
            "did not run, so it has no findings yet. Resume it in the Zelto app")
    if kept not in log or "stopped early" in log:
        fail("the killed command's job does not say its pages are whole and its checks did not "
             "run:\n" + log[-2000:])
    # Its result is no success either, and says why as a stop in a later step does.
    ended = [line for line in log.splitlines() if line.startswith("RESULT ")]
    result = json.loads(ended[-1][7:]) if ended else {}
    if result.get("ok") is not False or result.get("stopped") != stopped:
        fail("the job killed in its checks ended with a result that says ok:\n" + log[-2000:])
    # The run list and the gate say what the kill left: every URL fetched,
    # the checks and the tickets missing.
    sites = subprocess.run([zelto, "sites"], env=dict(e, COLUMNS="400"), capture_output=True,
                           text=True, timeout=60)
    listed = [line for line in sites.stdout.splitlines() if "stopped" in line]
    if (sites.returncode != 0 or not listed or "stopped early" in sites.stdout
            or "stopped in its checks step" not in sites.stdout or "every URL fetched" not in sites.stdout):
        fail("zelto sites does not say the crawl stopped in its checks:\n" + sites.stdout + sites.stderr)
    gate = subprocess.run([zelto, "check", run, "--baseline", run], env=e, capture_output=True,
                          text=True, timeout=60)
    if gate.returncode == 0 or "every URL was fetched, but the checks and the tickets are missing" \
            not in gate.stderr or "cover only what it fetched" in gate.stderr:
        fail("the gate's refusal does not say what the kill in the checks left (%s):\n%s"
             % (gate.returncode, gate.stderr))
    # So does the MCP server, through the official client.
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    said = subprocess.run(
        ["node", os.path.join(root, "tests", "front", "mcp", "node", "call_tool.mjs"),
         os.path.join(build, "engine", "app", "bridge"), "crawl_summary",
         json.dumps({"crawl_id": run})], env=e, capture_output=True, text=True, timeout=120)
    note = json.loads(said.stdout or "{}").get("stopped_early") or ""
    if said.returncode != 0 or "every URL was fetched, but the checks and the tickets are missing" \
            not in note or "cover only what it fetched" in note:
        fail("the MCP server's crawl_summary does not say what the kill in the checks left (%s):\n%s%s"
             % (said.returncode, said.stdout[-2000:], said.stderr[-2000:]))
    # Resume runs the checks the kill cut short: the crawl is whole after it.
    done = subprocess.run([os.path.join(build, "engine", "app", "bridge"), "resume", run],
                          env=e, capture_output=True, text=True, timeout=300)
    result = [line for line in done.stdout.splitlines() if line.startswith("RESULT ")]
    if done.returncode != 0 or not result or json.loads(result[-1][7:]).get("checks") != "done":
        fail("resuming the crawl did not run its checks (%s):\n%s\n%s"
             % (done.returncode, done.stdout[-2000:], done.stderr[-2000:]))
    db = sqlite3.connect(os.path.join(runs, run, "crawl.sqlite"))
    ran = db.execute("SELECT count(*) FROM checks_run").fetchone()[0]
    db.close()
    if ran < 100:
        fail("after Resume only %d checks are recorded" % ran)


def stopped_in_checks(build, zelto, url, fresh):
    """15. One Ctrl+C once the crawl fetched everything, while its checks run."""
    # The job is held still while the Ctrl+C reaches it, so its checks are
    # surely under way when it is asked to stop.
    e, runs, t, group = held_in_checks(zelto, url, fresh, "checksstop")
    t.ctrl_c()
    if not t.wait_for(STOPPING_CHECKS.encode(), 60):
        os.killpg(group, signal.SIGCONT)
        fail("the Ctrl+C in the checks did not say the checks end:\n" + t.text())
    os.killpg(group, signal.SIGCONT)
    if t.finish(120) != 0:
        fail("a clean stop in the checks ended with %s:\n%s" % (t.status, t.text()))
    if "Aborted." in t.text():
        fail("the first Ctrl+C in the checks aborted:\n" + t.text())
    if ", stopped by you" not in t.out.decode():
        fail("the summary does not say the crawl was stopped:\n" + t.out.decode())
    run = [name for name in os.listdir(runs) if not name.startswith(".")][0]
    db = sqlite3.connect(os.path.join(runs, run, "crawl.sqlite"))
    stopped = dict(db.execute("SELECT key, value FROM settings")).get("stopped") or ""
    findings = db.execute("SELECT count(*) FROM findings").fetchone()[0]
    db.close()
    if stopped != "by the user, before its checks ended; Resume runs them":
        fail("the crawl stopped in its checks is not marked stopped: %r" % stopped)
    if findings:
        fail("the ended checks stored %d findings" % findings)
    log = open(os.path.join(runs, run, "crawl.log"), encoding="utf-8").read()
    ended = [line for line in log.splitlines() if line.startswith("RESULT ")]
    result = json.loads(ended[-1][7:]) if ended else {}
    if result.get("ok") is not False or result.get("checks") != "stopped" \
            or result.get("stopped") != stopped:
        fail("the job stopped in its checks ended with a result that says ok:\n" + log[-2000:])
    sites = subprocess.run([zelto, "sites"], env=dict(e, COLUMNS="400"), capture_output=True,
                           text=True, timeout=60)
    if sites.returncode != 0 or "stopped in its checks step" not in sites.stdout \
            or "every URL fetched" not in sites.stdout:
        fail("zelto sites does not say the crawl stopped in its checks:\n" + sites.stdout
             + sites.stderr)
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    said = subprocess.run(
        ["node", os.path.join(root, "tests", "front", "mcp", "node", "call_tool.mjs"),
         os.path.join(build, "engine", "app", "bridge"), "crawl_summary",
         json.dumps({"crawl_id": run})], env=e, capture_output=True, text=True, timeout=120)
    note = json.loads(said.stdout or "{}").get("stopped_early") or ""
    if said.returncode != 0 or "every URL was fetched, but the checks and the tickets are missing" \
            not in note:
        fail("the MCP server's crawl_summary does not say the checks were stopped (%s):\n%s%s"
             % (said.returncode, said.stdout[-2000:], said.stderr[-2000:]))


# Every bots' address list but Google's common crawlers, each holding the
# network its bots in the log below come from.
LISTS = {
    "google-special": "192.0.2.0/28", "google-userfetch": "192.0.2.16/28",
    "google-userfetch2": "2001:db8:4860::/48", "bing": "157.55.39.0/24",
    "openai-gptbot": "20.15.240.64/28", "openai-searchbot": "20.42.10.176/28",
    "openai-chatgptuser": "23.98.142.176/28", "anthropic": "160.79.104.0/23",
    "perplexity-bot": "3.224.62.45/32", "perplexity-user": "44.208.221.197/32",
    "meta-as32934": "31.13.24.0/21",
}


def log_lists(zelto, url, fresh):
    """9. A server log read while the list google-googlebot is missing."""
    e, runs = fresh("loglists")
    lists = os.path.join(runs, "_ranges")
    os.makedirs(lists)
    for name, prefix in LISTS.items():
        with open(os.path.join(lists, name + ".json"), "w") as f:
            json.dump({"creationTime": "2026-12-01T12:00:00Z",
                       "prefixes": [{"ipv4Prefix": prefix}]}, f)
    log = os.path.join(runs, "..", "access.log")
    with open(log, "w") as f:
        for i in range(3):
            f.write('66.249.66.%d - - [27/Dec/2026:10:0%d:00 +0000] "GET / HTTP/1.1" 200 512 "-" '
                    '"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"\n'
                    % (i + 1, i))
            f.write('20.15.240.7%d - - [27/Dec/2026:11:0%d:00 +0000] "GET / HTTP/1.1" 200 512 "-" '
                    '"Mozilla/5.0 (compatible; GPTBot/1.2; +https://openai.com/gptbot)"\n' % (i, i))
    t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "10", "--", "--log", log], e)
    if t.finish(180) != 0:
        fail("zelto crawl with a server log ended with %s:\n%s" % (t.status, t.text()))
    said = " ".join(t.text().split())
    for text in ("The address lists of Google (google-googlebot) are not on this computer",
                 "Update the lists in Technical, Logs (or run `bridge ranges update`)"):
        if text not in said:
            fail("the terminal does not say %r:\n%s" % (text, t.text()))
    run = [name for name in os.listdir(runs) if os.path.exists(os.path.join(runs, name, "logs.json"))]
    if len(run) != 1:
        fail("the crawl wrote no logs.json: %r\n%s" % (os.listdir(runs), t.text()))
    record = json.load(open(os.path.join(runs, run[0], "logs.json")))
    bots = {b["name"]: b for b in record["bots"]}
    if bots["GPTBot"]["verified"] != 3 or bots["Googlebot"]["verified"] != 0:
        fail("the other bots are not verified, or Googlebot is without its list: %r" % bots)
    if [u["list"] for u in record["unread_lists"]] != ["google-googlebot"]:
        fail("the record does not name the missing list: %r" % record["unread_lists"])
    db = sqlite3.connect(os.path.join(runs, run[0], "crawl.sqlite"))
    needs = dict(db.execute(
        "SELECT check_id, needs FROM checks_run WHERE check_id IN ('TE-033', 'TE-035')"))
    if len(needs) != 2 or any("server log" not in (n or "") for n in needs.values()):
        fail("the log checks did not judge the log: %r" % needs)


GOOGLE_STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kit",
                              "google_standin.py")
SOURCES_STOPPING = ("Stopping: the source being read is left for Resume in the Zelto app and the "
                    "sources read so far are kept, then the checks run. Ctrl+C again to abort.")


def google_standin(folder, origin):
    """The Google stand-in: Search Console made of the site's pages, each Analytics report late."""
    os.makedirs(folder)
    with open(os.path.join(folder, "gsc.json"), "w") as f:
        json.dump({"page_base": origin}, f)
    with open(os.path.join(folder, "ga4.json"), "w") as f:
        json.dump({"rows": {"landingPage/sessionDefaultChannelGroup": 12}, "delay": 3}, f)
    port_file = os.path.join(folder, "port")
    with open(port_file, "w") as out, open(os.path.join(folder, "stderr.txt"), "w") as err:
        child = subprocess.Popen(
            ["/usr/bin/python3", GOOGLE_STANDIN, folder, "--gsc", os.path.join(folder, "gsc.json"),
             "--ga4", os.path.join(folder, "ga4.json"), "--refresh-token", "refresh-1"],
            stdout=out, stderr=err)
    for _ in range(400):
        text = open(port_file).read()
        if text.endswith("\n"):
            return child, "https://127.0.0.1:" + text.strip()
        if child.poll() is not None:
            break
        time.sleep(0.025)
    child.kill()
    child.wait()
    fail("the Google stand-in did not say its port: " + open(os.path.join(folder, "stderr.txt")).read())


def connect_google(e, runs, origin):
    """Google signed in and the site's Analytics property chosen, as Connections leaves them."""
    store = {"accounts": {"me@example.com": {"client_id": "c", "client_secret": "s",
                                             "refresh_token": "refresh-1",
                                             "email": "me@example.com"}},
             "default": "me@example.com"}
    secrets = os.path.join(e["ZELTO_DATA"], "secrets.json")
    with open(secrets, "w") as f:
        json.dump({"zelto-google-token": base64.b64encode(json.dumps(store).encode()).decode()}, f)
    os.chmod(secrets, 0o600)
    with open(os.path.join(runs, "_connections.json"), "w") as f:
        json.dump({"sites": {origin[len("http://"):]: {"gsc": "", "ga4": "123", "account": ""}}}, f)


def analytics_asked(folder):
    path = os.path.join(folder, "requests.jsonl")
    return os.path.exists(path) and ":runReport" in open(path).read()


def sources_stopped(zelto, url, fresh, folder):
    """10. One Ctrl+C during the Data Sources step stops it cleanly."""
    e, runs = fresh("sources")
    origin = url.rstrip("/")
    google_folder = os.path.join(folder, "google")
    google, base = google_standin(google_folder, origin)
    try:
        connect_google(e, runs, origin)
        e = dict(e, ZELTO_SECRETS_FILE="1", ZELTO_CA_FILE=os.path.join(google_folder, "ca.pem"))
        for name in ("GOOGLE_OAUTH", "GOOGLE_SEARCH_CONSOLE", "GOOGLE_URL_INSPECTION",
                     "GOOGLE_ANALYTICS_DATA"):
            e["ZELTO_ENDPOINT_" + name] = base
        t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000"], e)
        if not t.wait_for(b": Data Sources", 120):
            fail("the crawl did not reach its Data Sources step:\n" + t.text())
        # Search Console is read first; the stop comes once Analytics is asked.
        end = time.time() + 120
        while not analytics_asked(google_folder) and time.time() < end and t.status is None:
            t.pump(0.2)
        if not analytics_asked(google_folder):
            fail("the crawl never asked Analytics:\n" + t.text())
        t.ctrl_c()
        status = t.finish(180)
    finally:
        google.kill()
        google.wait()
    screen = t.text()
    if status != 0:
        fail("a stop during Data Sources ended with %s:\n%s" % (status, screen))
    said = " ".join(screen.split())
    for text in (SOURCES_STOPPING,
                 "The crawl was stopped during its Data Sources: it keeps what Google Search "
                 "Console read; Resume it in the Zelto app to read Google Analytics 4."):
        if text not in said:
            fail("the terminal does not say %r:\n%s" % (text, screen))
    if "Checks" not in screen[screen.index("Stopping: "):]:
        fail("the checks did not run after the stop:\n" + screen)
    if ", stopped by you during Data Sources (Resume in the Zelto app goes on there): " not in t.out.decode():
        fail("the summary does not say where the crawl was stopped:\n" + t.out.decode())
    run = [name for name in os.listdir(runs) if os.path.exists(os.path.join(runs, name, "crawl.sqlite"))]
    if len(run) != 1:
        fail("not one crawl in the runs folder: %r" % os.listdir(runs))
    db = sqlite3.connect(os.path.join(runs, run[0], "crawl.sqlite"))
    settings = dict(db.execute("SELECT key, value FROM settings WHERE key IN "
                               "('stopped_stage', 'data_sources_read')"))
    if settings != {"stopped_stage": "data sources", "data_sources_read": "gsc"}:
        fail("the stop is not recorded at its stage with the sources read: %r" % settings)
    held = dict(db.execute("SELECT source, count(*) FROM source_rows GROUP BY source"))
    if not held.get("gsc") or held.get("ga4"):
        fail("the crawl does not keep Search Console's rows alone: %r" % held)


STEP_STOPPING = ("Stopping: what this step did so far is kept and the steps left are not run, then "
                 "the checks run on what is stored. Ctrl+C again to abort.")


def rendered_pages(runs):
    """Pages the running crawl has rendered so far."""
    for name in os.listdir(runs):
        path = os.path.join(runs, name, "crawl.sqlite")
        if not os.path.exists(path):
            continue
        try:
            db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
            return db.execute("SELECT count(*) FROM rendered WHERE state='rendered'").fetchone()[0]
        except sqlite3.Error:
            return 0
    return 0


def rendering_stopped(zelto, url, fresh):
    """12. One Ctrl+C while the pages are rendered in Chrome stops the rendering cleanly."""
    e, runs = fresh("rendering")
    # Chromium writes into its home and runtime folders: ones of the test's own.
    home = os.path.join(os.path.dirname(runs), "home")
    for sub in ("config", "cache", "data", "runtime"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    e = dict(e, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
             XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
             XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000", "--",
                  "--render=all", "--lighthouse", "--lighthouse-pages=1"], e)
    if not t.wait_for(b": Rendering in Chrome", 180):
        fail("the crawl did not reach its rendering step:\n" + t.text())
    end = time.time() + 180
    while rendered_pages(runs) < 1 and time.time() < end and t.status is None:
        t.pump(0.2)
    if rendered_pages(runs) < 1:
        fail("no page was rendered:\n" + t.text())
    t.ctrl_c()
    status = t.finish(240)
    screen = t.text()
    if status != 0:
        fail("a stop during the rendering ended with %s:\n%s" % (status, screen))
    said = " ".join(screen.split())
    if STEP_STOPPING not in said:
        fail("the terminal does not say what the stop keeps:\n" + screen)
    after = screen[screen.index("Stopping: "):]
    if ": Checks" not in after:
        fail("the checks did not run after the stop:\n" + screen)
    if ": Lighthouse" in after:
        fail("Lighthouse ran after the stop:\n" + screen)
    if ", stopped by you during Rendering in Chrome (Resume in the Zelto app goes on there): " not in t.out.decode():
        fail("the summary does not say where the crawl was stopped:\n" + t.out.decode())
    run = [name for name in os.listdir(runs) if os.path.exists(os.path.join(runs, name, "crawl.sqlite"))]
    db = sqlite3.connect(os.path.join(runs, run[0], "crawl.sqlite"))
    stage = db.execute("SELECT value FROM settings WHERE key='stopped_stage'").fetchone()
    if not stage or stage[0] != "rendering":
        fail("the stop is not kept at the stage rendering: %r" % (stage,))


class HeldChat:
    """Slack's incoming webhook, holding the crawl end message until let go."""

    def __init__(self):
        self.arrived, self.release = threading.Event(), threading.Event()
        held = self

        class Hook(BaseHTTPRequestHandler):
            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                held.arrived.set()
                held.release.wait(120)
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")

            def log_message(self, *_):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Hook)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d/hook" % self.server.server_port

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def process_state(pid):
    """The state letter of a process ("T" stopped, "Z" ended, not yet reaped), or "" when gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


def wait_until(test, seconds, what):
    end = time.time() + seconds
    while not test():
        if time.time() > end:
            fail(what)
        time.sleep(0.02)


def sigint_pending(pid):
    """Whether a SIGINT waits for the process, not yet read."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("ShdPnd:", "SigPnd:")) and int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)):
                return True
    return False


def last_instant(zelto, url, fresh):
    """13. A Ctrl+C read only once the job gave its result and ended: the crawl ended whole."""
    e, runs = fresh("lastinstant")
    chat = HeldChat()
    try:
        data = e["ZELTO_DATA"]
        with open(os.path.join(data, "secrets.json"), "w") as f:
            json.dump({"zelto-slack-webhook": chat.url()}, f)
        os.chmod(os.path.join(data, "secrets.json"), 0o600)
        e = dict(e, ZELTO_SECRETS_FILE="1")
        t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000"], e)
        job = job_group(runs)
        # The crawl end message comes after the Tickets step, the job's last:
        # while it is held, the job's result is not written yet.
        end = time.time() + 150
        while not chat.arrived.is_set() and time.time() < end and t.status is None:
            t.pump(0.2)
        if not chat.arrived.is_set():
            fail("the crawl end message never came:\n" + t.text())
        # The command is held still, then the job gives its result and ends:
        # its last lines wait unread in the pipe, and a Ctrl+C waits beside
        # them (a signal rather than the terminal's ^C, so that it is
        # pending before the command goes on).
        os.kill(t.pid, signal.SIGSTOP)
        wait_until(lambda: process_state(t.pid) == "T", 30, "zelto was not held still")
        chat.release.set()
        wait_until(lambda: process_state(job) in ("Z", ""), 120,
                   "the crawl job did not end once its end message was let go")
        os.kill(t.pid, signal.SIGINT)
        wait_until(lambda: sigint_pending(t.pid), 10, "the Ctrl+C is not pending for zelto")
        os.kill(t.pid, signal.SIGCONT)
        status = t.finish(60)
    finally:
        chat.close()
    screen, out = t.text(), t.out.decode()
    if status != 0 or "Aborted." in screen:
        fail("a Ctrl+C read after the job had ended whole ended the command with %s:\n%s" % (status, screen))
    if not out.startswith("Done in ") or ", stopped by you" in out:
        fail("the summary of the crawl that ended whole is not printed:\n" + out)


def engine_requests(pid):
    """The engine host requests a process started and still runs, each as its words."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % name, "rb") as f:
                words = f.read().decode("utf-8", "replace").split("\0")
        except (OSError, IndexError, ValueError):
            continue
        if parent == pid and words and words[0].endswith("bridge"):
            found.append(words[1:])
    return found


def ctrl_c_in_summary(zelto, url, fresh):
    """14. The terminal's Ctrl+C while the command asks for the summary of a job that ended whole."""
    e, runs = fresh("summaryctrlc")
    chat = HeldChat()
    lock = None
    try:
        data = e["ZELTO_DATA"]
        with open(os.path.join(data, "secrets.json"), "w") as f:
            json.dump({"zelto-slack-webhook": chat.url()}, f)
        os.chmod(os.path.join(data, "secrets.json"), 0o600)
        e = dict(e, ZELTO_SECRETS_FILE="1")
        t = Terminal([zelto, "crawl", url, "--rps", "40", "--max", "1000"], e)
        job = job_group(runs)
        # The crawl end message comes after the Tickets step, the job's last.
        end = time.time() + 150
        while not chat.arrived.is_set() and time.time() < end and t.status is None:
            t.pump(0.2)
        if not chat.arrived.is_set():
            fail("the crawl end message never came:\n" + t.text())
        # Another program holds a crawl database of the runs folder locked:
        # the list of crawls the command asks for once the job has ended
        # waits on it (for up to the engine's five seconds a read).
        held = os.path.join(runs, "held.example-20260101-000000")
        os.makedirs(held)
        lock = sqlite3.connect(os.path.join(held, "crawl.sqlite"), isolation_level=None)
        lock.execute("PRAGMA journal_mode=DELETE")
        lock.execute("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)")
        lock.execute("BEGIN EXCLUSIVE")
        chat.release.set()
        end = time.time() + 120
        while not any(w[:1] == ["sites"] for w in engine_requests(t.pid)):
            if time.time() > end or t.status is not None:
                fail("the command asked for no list of crawls after its job:\n" + t.text())
            t.pump(0.02)
        if process_state(job) not in ("Z", ""):
            fail("the command asked for the summary before its job ended")
        # The terminal's Ctrl+C goes to its foreground group; its echo says
        # the terminal has sent it.
        t.ctrl_c()
        if not t.wait_for(b"^C", 10):
            fail("the terminal did not take the Ctrl+C:\n" + t.text())
        lock.execute("ROLLBACK")
        lock.close()
        lock = None
        status = t.finish(60)
    finally:
        if lock is not None:
            lock.close()
        chat.close()
    screen, out = t.text(), t.out.decode()
    if status != 0 or "the engine stopped" in screen:
        fail("a Ctrl+C while the command read the summary of a whole crawl ended it with %s:\n%s"
             % (status, screen))
    if not out.startswith("Done in ") or ", stopped by you" in out:
        fail("the summary of the crawl that ended whole is not printed:\n" + out)


if __name__ == "__main__":
    main()
