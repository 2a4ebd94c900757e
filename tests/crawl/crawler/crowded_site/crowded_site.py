#!/usr/bin/env python3
"""A site whose page and sitemap each hold one tag of 120,000 attributes (200,000 for the stops).

Served on 127.0.0.1 beside its twin, the same bytes with the names as one
attribute's value, and read by the real engine host and `zelto`:
  cost      the crawl job (crawl, checks, tickets) and the category
            screens' page facts and International requests over its crawl
            take about what the twin's take (a ratio in the same run);
            before, libxml2 read the tag in time quadratic in its
            attributes and the crowded crawl took minutes;
  window    the window's Stop (CONT and TERM to the job's process group) while the
            crawler reads the crowded page ends the crawl step, the checks
            and tickets still run and the job ends; a Stop during the
            Tickets step ends the job; a second Stop during the checks ends
            them and skips the tickets, saying so;
  terminal  `zelto crawl`'s first Ctrl+C while the crawler reads the page
            ends the crawl step and the job, the checks and tickets run; one
            during the Tickets step aborts the job at once, as in every step
            a stop does not end.
Every job ends within a generous limit, leaving no process of its group.
Exit 0 when all hold.
"""
import argparse
import http.server
import json
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

ATTRIBUTES = 120000
# The crowded sitemap's crowded entries besides the one of the crowded page.
SITEMAP_CROWDS = 8
# The stops' page, larger: before, its every read took minutes.
STOP_ATTRIBUTES = 200000
# The most times longer the crowded site may take than its twin.
AT_MOST_SLOWER = 4
# The bound on a job's end after a stop, and on any one crawl: generous, a
# loaded machine's; the crowded site took minutes before.
ENDS = 90
CRAWL_LIMIT = 300


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def crowded_site(crowded, origin, attributes):
    """The pages of the site by path: the crowded one or its twin."""
    words = ["d%d" % i for i in range(attributes)]
    div = "<div " + " ".join(words) + ">" if crowded else '<div class="' + " ".join(words) + '">'
    url = ("<url " + " ".join('%s="1"' % w for w in words) + ">" if crowded
           else '<url data="' + " ".join("%s=1" % w for w in words) + '">')
    home = ("<!doctype html><html lang=en><head><title>Tea house</title>"
            "<meta name=description content='Teas of the house'></head><body><h1>Tea</h1>"
            "<a href='/crowded'>Crowded</a> <a href='/slow/1'>Slow one</a> "
            "<a href='/slow/2'>Slow two</a></body></html>")
    page = ("<!doctype html><html lang=en><head><title>Crowded page</title>"
            "<meta name=description content='A page of one crowded tag'>"
            "<link rel=alternate hreflang=de href='/de'></head><body><h1>Crowded</h1>"
            + div + "<a href='/'>Home</a></div></body></html>")
    plain = ("<!doctype html><html lang=en><head><title>%s</title>"
             "<meta name=description content='%s'></head><body><h1>%s</h1>"
             "<a href='/'>Home</a></body></html>")
    # Several crowded entries, so that a sitemap reader handing libxml2 a
    # crowded tag whole costs the crawl many times its twin's time.
    sitemap = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">'
               + "".join(url + "<loc>%s/crowded?%d</loc></url>" % (origin, n)
                         for n in range(SITEMAP_CROWDS))
               + url + "<loc>%s/crowded</loc></url><url><loc>%s/de</loc></url></urlset>" % (origin, origin))
    return {
        "/": home.encode(),
        "/crowded": page.encode(),
        "/de": (plain % ("Teehaus", "Tee", "Tee")).encode(),
        "/slow/1": (plain % ("Slow one", "Slow", "Slow")).encode(),
        "/slow/2": (plain % ("Slow two", "Slow", "Slow")).encode(),
        "/robots.txt": ("User-agent: *\nAllow: /\nSitemap: %s/sitemap.xml\n" % origin).encode(),
        "/sitemap.xml": sitemap.encode(),
    }


class Site:
    """A loopback server of one site, telling when a path has been served."""

    def __init__(self, crowded, slow_seconds=0.0, attributes=ATTRIBUTES):
        self.served = []
        self.changed = threading.Condition()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path = self.path.split("?")[0]
                body = site.pages.get(path)
                if path.startswith("/slow/") and slow_seconds:
                    time.sleep(slow_seconds)  # the site answers slowly, not the test
                if body is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                else:
                    self.send_response(200)
                    kind = "text/plain" if path.endswith(".txt") else (
                        "application/xml" if path.endswith(".xml") else "text/html; charset=utf-8")
                    self.send_header("Content-Type", kind)
                    self.send_header("Content-Length", str(len(body)))
                    if path == "/crowded":
                        self.send_header("Connection", "close")
                        self.close_connection = True
                    self.end_headers()
                    self.wfile.write(body)
                    self.wfile.flush()
                    if path == "/crowded":
                        # The crawler closes the connection once it has the
                        # whole page, then reads it: "read" is that moment.
                        self.connection.settimeout(ENDS)
                        try:
                            while self.connection.recv(65536):
                                pass
                        except OSError:
                            pass
                        path = "/crowded read"
                with site.changed:
                    site.served.append(path)
                    site.changed.notify_all()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self.server.server_port
        self.pages = crowded_site(crowded, self.origin, attributes)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def wait_served(self, path, seconds):
        with self.changed:
            return self.changed.wait_for(lambda: path in self.served, seconds)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Home:
    """A data and runs folder of the engine's own, the site marked as the user's."""

    def __init__(self, folder, name, site):
        home = os.path.join(folder, name)
        self.runs = os.path.join(home, "runs")
        self.data = os.path.join(home, "data")
        os.makedirs(self.runs)
        os.makedirs(self.data)
        host = site.origin.split("//")[1]
        with open(os.path.join(self.data, "crawl-settings.json"), "w") as f:
            json.dump({"version": 1, "exclude": [],
                       "defaults": {"render": "off", "lighthouse": False, "external": False,
                                    "from_sitemaps": False},
                       "properties": {host: {"own_site": True}}}, f)
        self.env = dict(os.environ, ZELTO_RUNS=self.runs, ZELTO_DATA=self.data, COLUMNS="100",
                        ZELTO_BACKOFF_PERCENT="1")
        self.env.pop("ZELTO_HOME", None)


def group_empty(group):
    return subprocess.run(["pgrep", "-g", str(group)], capture_output=True).returncode != 0


def wait_group_gone(group, what):
    """Waits for the last process of the group to end (the group is reaped by then)."""
    end = time.time() + ENDS
    while not group_empty(group):
        if time.time() > end:
            os.killpg(group, signal.SIGKILL)
            fail("%s: a process of the job's group was still running %d s after it ended" % (what, ENDS))
        time.sleep(0.05)


class Job:
    """The crawl job as the window starts it: the engine host in its own process group."""

    def __init__(self, bridge, url, home):
        self.proc = subprocess.Popen([bridge, "crawl", url, "--rps", "20"], env=home.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.lines = []
        self.changed = threading.Condition()
        self.err = b""
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)
            self.changed.notify_all()

    def _read_err(self):
        self.err = self.proc.stderr.read()

    def wait_line(self, test, seconds):
        with self.changed:
            ok = self.changed.wait_for(
                lambda: None in self.lines or any(l is not None and test(l) for l in self.lines), seconds)
            return ok and any(l is not None and test(l) for l in self.lines)

    def stop(self):
        """The window's Stop as the shell sends it: CONT, then TERM, to the job's
        process group (its leader, not yet reaped, keeps the group while it ends)."""
        os.killpg(self.proc.pid, signal.SIGCONT)
        os.killpg(self.proc.pid, signal.SIGTERM)

    def end(self, what, seconds=ENDS):
        try:
            status = self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
            fail("%s: the job was still running %d s later:\n%s" % (what, seconds, self.text()))
        wait_group_gone(self.proc.pid, what)
        with self.changed:
            self.changed.wait_for(lambda: None in self.lines, 10)
        return status

    def text(self):
        return "\n".join(l for l in self.lines if l is not None) + "\n" + self.err.decode(
            "utf-8", "replace")

    def result(self):
        for line in reversed(self.lines):
            if line and line.startswith("RESULT "):
                return json.loads(line[7:])
        fail("the job gave no result:\n" + self.text())

    def said(self, prefix):
        return [l for l in self.lines if l and l.startswith(prefix)]


def is_step(name):
    return lambda line: line.startswith("STEP ") and line.endswith(" " + name)


def request(bridge, home, words):
    run = subprocess.run([bridge, *words], env=home.env, capture_output=True, timeout=CRAWL_LIMIT)
    if run.returncode != 0:
        fail("bridge %s ended with %d:\n%s" % (" ".join(words), run.returncode, run.stderr.decode()))
    return json.loads(run.stdout.decode())


def timed(fn):
    start = time.monotonic()
    value = fn()
    return time.monotonic() - start, value


def slowdown(crowded, twin, rounds=3):
    """The median ratio of the crowded call's time to the twin's, timed one after the other."""
    ratios = []
    for _ in range(rounds):
        took_twin, _ = timed(twin)
        took, _ = timed(crowded)
        ratios.append(took / max(took_twin, 1e-3))
    return sorted(ratios)[len(ratios) // 2]


def crawled(bridge, folder, name, crowded):
    site = Site(crowded)
    try:
        home = Home(folder, name, site)
        job = Job(bridge, site.origin + "/", home)
        took, status = timed(lambda: job.end(name + " crawl", CRAWL_LIMIT))
        result = job.result()
        if status != 0 or not result.get("ok") or result.get("checks") != "done" \
                or result.get("tickets") != "done":
            fail("the %s crawl did not end whole (%s):\n%s" % (name, status, job.text()))
        for path in ("/crowded read", "/sitemap.xml"):
            if path not in site.served:
                fail("the %s crawl never asked for %s" % (name, path))
        return took, home, result["run"]
    finally:
        site.close()


def cost(bridge, folder):
    took_twin, twin_home, twin_run = crawled(bridge, folder, "twin", False)
    took, home, run = crawled(bridge, folder, "crowded", True)
    print("crawl, checks and tickets: crowded %.1f s, twin %.1f s (x%.2f)"
          % (took, took_twin, took / took_twin))
    if took / took_twin > AT_MOST_SLOWER:
        fail("the crowded site took %.1f s to crawl, check and ticket, its twin %.1f s"
             % (took, took_twin))
    # What the page's readers look up on and around the crowded tag came through.
    facts = request(bridge, home, ["pagefacts", "get", run])
    crowded_url = [u for u in facts["hreflang"] if u.endswith("/crowded")]
    if not crowded_url or facts["hreflang"][crowded_url[0]][0][0] != "de":
        fail("the page facts lost the crowded page's hreflang: %s" % facts["hreflang"])
    for words in (["pagefacts", "get"], ["international", "get"]):
        ratio = slowdown(lambda: request(bridge, home, words + [run]),
                         lambda: request(bridge, twin_home, words + [twin_run]))
        print("%s: x%.2f the twin's" % (" ".join(words), ratio))
        if ratio > AT_MOST_SLOWER:
            fail("%s over the crowded crawl took %.1f times what it took over the twin"
                 % (" ".join(words), ratio))


def stopped_in_crawl(bridge, folder):
    """The window's Stop while the crawler reads the crowded page."""
    site = Site(True, slow_seconds=3, attributes=STOP_ATTRIBUTES)
    try:
        home = Home(folder, "window-crawl", site)
        job = Job(bridge, site.origin + "/", home)
        if not site.wait_served("/crowded read", ENDS):
            job.end("the crawl before the stop")
            fail("the crawl never asked for the crowded page:\n" + job.text())
        job.stop()
        job.end("a Stop while the crawler reads the crowded page")
        result = job.result()
        if "by the user" not in (result.get("stopped") or "") or result.get("ok") is not False:
            fail("the stopped crawl does not say it was stopped by the user: %s" % result)
        if not job.said("@STOPPED\tCrawl"):
            fail("the job does not say the crawl step was stopped:\n" + job.text())
        # The first stop leaves the checks and the tickets to run on what was kept.
        if result.get("checks") != "done" or result.get("tickets") != "done":
            fail("the checks or tickets did not run after one stop: %s" % result)
    finally:
        site.close()


def stopped_in_tickets(bridge, folder):
    """The window's Stop during the Tickets step."""
    site = Site(True, attributes=STOP_ATTRIBUTES)
    try:
        home = Home(folder, "window-tickets", site)
        job = Job(bridge, site.origin + "/", home)
        if not job.wait_line(is_step("Tickets"), CRAWL_LIMIT):
            job.end("the crawl before its tickets")
            fail("the job never reached its tickets:\n" + job.text())
        job.stop()
        status = job.end("a Stop during the Tickets step")
        result = job.result()
        # Every step had run when the stop came: the crawl ended whole.
        if status != 0 or result.get("checks") != "done" or result.get("tickets") != "done" \
                or result.get("stopped") is not None:
            fail("a stop during the tickets left the crawl's result untrue (%s): %s"
                 % (status, result))
    finally:
        site.close()


def stopped_twice(bridge, folder):
    """A second Stop during the checks ends them and skips the tickets."""
    site = Site(True, slow_seconds=3, attributes=STOP_ATTRIBUTES)
    try:
        home = Home(folder, "window-twice", site)
        job = Job(bridge, site.origin + "/", home)
        if not site.wait_served("/crowded read", ENDS):
            job.end("the crawl before the stop")
            fail("the crawl never asked for the crowded page:\n" + job.text())
        job.stop()
        if not job.wait_line(is_step("Checks"), ENDS):
            job.end("the crawl before its checks")
            fail("the stopped crawl never reached its checks:\n" + job.text())
        job.stop()
        job.end("a second Stop during the checks")
        result = job.result()
        if result.get("tickets") != "skipped" or not job.said("@SKIPPED\tTickets\t"):
            fail("the tickets of checks a second stop ended were not skipped, or not said so:\n"
                 + job.text())
        if "by the user" not in (result.get("stopped") or "") or result.get("ok") is not False:
            fail("the stopped crawl's result is untrue: %s" % result)
    finally:
        site.close()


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
        self.screen, self.out, self.status = b"", b"", None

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
                else:
                    self.out += data
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = os.waitstatus_to_exitcode(status)
                for fd in (self.master, self.out_fd):
                    while select.select([fd], [], [], 0.2)[0]:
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

    def finish(self, what, group=None):
        self.pump(ENDS)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            if group:
                os.killpg(group, signal.SIGKILL)
            fail("%s: zelto was still running %d s later; its terminal showed:\n%s"
                 % (what, ENDS, self.text()))
        return self.status

    def text(self):
        return self.screen.decode("utf-8", "replace")


def job_group(runs):
    """The process group of the running job, from its run folder's job record."""
    end = time.time() + ENDS
    while time.time() < end:
        for name in os.listdir(runs):
            record = os.path.join(runs, name, "job.json")
            try:
                with open(record) as f:
                    job = json.load(f)
                return int(job.get("pgid") or job["pid"])
            except (OSError, ValueError, KeyError):
                pass
        time.sleep(0.05)
    fail("the crawl job wrote no job record.")


def terminal(zelto, folder):
    """`zelto crawl`'s first Ctrl+C while the crawler reads the page, and during the tickets."""
    site = Site(True, slow_seconds=3, attributes=STOP_ATTRIBUTES)
    try:
        home = Home(folder, "terminal-crawl", site)
        t = Terminal([zelto, "crawl", site.origin + "/", "--rps", "20"], home.env)
        group = job_group(home.runs)
        if not site.wait_served("/crowded read", ENDS):
            t.finish("the crawl before the Ctrl+C", group)
            fail("the crawl never asked for the crowded page:\n" + t.text())
        t.ctrl_c()
        if t.finish("a Ctrl+C while the crawler reads the crowded page", group) != 0:
            fail("a clean stop ended with %s:\n%s" % (t.status, t.text()))
        if ", stopped by you: " not in t.out.decode():
            fail("the summary does not say the crawl was stopped:\n" + t.out.decode() + t.text())
        wait_group_gone(group, "a Ctrl+C while the crawler reads the crowded page")
    finally:
        site.close()
    site = Site(True, attributes=STOP_ATTRIBUTES)
    try:
        home = Home(folder, "terminal-tickets", site)
        t = Terminal([zelto, "crawl", site.origin + "/", "--rps", "20"], home.env)
        group = job_group(home.runs)
        if not t.wait_for(b": Tickets", CRAWL_LIMIT):
            t.finish("the crawl before its tickets", group)
            fail("the crawl never reached its tickets:\n" + t.text())
        t.ctrl_c()
        # A stop does not end the steps from the checks on, so a Ctrl+C there
        # aborts the job at once, whatever page its step reads; unless the
        # job had ended first, and then the crawl is whole.
        status = t.finish("a Ctrl+C during the Tickets step", group)
        wait_group_gone(group, "a Ctrl+C during the Tickets step")
        if status == 130:
            if "Aborted." not in t.text():
                fail("the aborted crawl does not say so:\n" + t.text())
        elif status != 0 or not t.out.decode().startswith("Done in "):
            fail("a Ctrl+C during the tickets ended with %s:\n%s%s"
                 % (status, t.out.decode(), t.text()))
    finally:
        site.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--part", choices=["cost", "window", "terminal"], required=True)
    args = p.parse_args()
    bridge = os.path.join(args.build, "engine", "app", "bridge")
    zelto = os.path.join(args.build, "bin", "zelto")
    with tempfile.TemporaryDirectory() as folder:
        if args.part == "cost":
            cost(bridge, folder)
        elif args.part == "window":
            stopped_in_crawl(bridge, folder)
            stopped_in_tickets(bridge, folder)
            stopped_twice(bridge, folder)
        else:
            terminal(zelto, folder)


if __name__ == "__main__":
    main()
