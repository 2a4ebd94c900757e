#!/usr/bin/env python3
"""An exclusion from the Discovery box against a real slow crawl.

Serves the demo site on 127.0.0.1, starts a slow crawl with the engine host,
and once URLs under /blog/ are queued sends "crawlctl exclude RUN" with the
pattern on standard input, as the window's Discovery box does. The crawl
must answer "@CTL exclude <pattern> <n>" with n above 0, and crawl.sqlite
must hold exactly n URLs left out by the exclusion. Exit 0 when it does.
"""
import argparse
import json
import os
import queue
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

PATTERN = "/blog/"
WAIT_S = 90


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def serve(build, site, folder):
    port_file = os.path.join(folder, "port")
    child = subprocess.Popen(
        [os.path.join(build, "tools", "zelto-serve"), "--root", site, "--host", "127.0.0.1",
         "--port-file", port_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return child, open(port_file).read().strip()
        time.sleep(0.025)
    child.kill()
    fail("zelto-serve did not say which port it serves the demo site on.")


def reader(stream, lines):
    for line in stream:
        lines.put(line.rstrip("\n"))
    lines.put(None)


def queued_blog(db_path):
    # The store may exist a moment before the crawl has made its tables, or be
    # busy with a write: both read as nothing queued yet.
    try:
        with sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, timeout=5) as db:
            return db.execute("SELECT count(*) FROM urls WHERE state = 'queued' AND url LIKE ?",
                              (f"%{PATTERN}%",)).fetchone()[0]
    except sqlite3.OperationalError:
        return 0


def left_out(db_path):
    with sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, timeout=5) as db:
        return db.execute("SELECT count(*) FROM urls WHERE state = 'skipped' AND reason = 'excluded'"
                          ).fetchone()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    bridge = os.path.join(args.build, "engine", "app", "bridge")
    with tempfile.TemporaryDirectory(prefix="zelto-exclude-") as folder:
        env = dict(os.environ, ZELTO_DATA=os.path.join(folder, "data"),
                   ZELTO_RUNS=os.path.join(folder, "runs"), HOME=folder)
        os.makedirs(env["ZELTO_DATA"])
        os.makedirs(env["ZELTO_RUNS"])
        server, port = serve(args.build, args.site, folder)
        crawl = subprocess.Popen([bridge, "crawl", f"http://127.0.0.1:{port}/", "--rps=2", "--max=0"],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                 start_new_session=True)
        lines = queue.Queue()
        threading.Thread(target=reader, args=(crawl.stdout, lines), daemon=True).start()
        try:
            run, sent, answer = None, False, None
            deadline = time.time() + WAIT_S
            while time.time() < deadline and answer is None:
                try:
                    line = lines.get(timeout=0.5)
                except queue.Empty:
                    line = ""
                if line is None:
                    fail("The crawl ended before it answered the exclusion.")
                if line.startswith("@RUN"):
                    run = line.split(None, 1)[1].strip()
                if line.startswith("@CTL\texclude\t"):
                    answer = line.split("\t")
                    break
                if run and not sent:
                    db = os.path.join(env["ZELTO_RUNS"], run, "crawl.sqlite")
                    if os.path.exists(db) and queued_blog(db) > 0:
                        done = subprocess.run([bridge, "crawlctl", "exclude", run], input=PATTERN, env=env,
                                              capture_output=True, text=True, timeout=30)
                        if done.returncode != 0 or json.loads(done.stdout) != {}:
                            fail(f"crawlctl exclude failed: {done.stdout} {done.stderr}")
                        sent = True
            if answer is None:
                fail(f"No @CTL answer within {WAIT_S} s (run {run}, sent {sent}).")
            if answer[2] != PATTERN or answer[3] == "error":
                fail(f"Unexpected answer: {answer}")
            n = int(answer[3])
            stored = left_out(os.path.join(env["ZELTO_RUNS"], run, "crawl.sqlite"))
            if n <= 0 or stored != n:
                fail(f"@CTL says {n} queued URLs were left out; crawl.sqlite holds {stored}.")
            print(f"The exclusion left out {n} queued URLs, as crawl.sqlite holds.")
        finally:
            os.killpg(crawl.pid, signal.SIGTERM)
            try:
                crawl.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(crawl.pid, signal.SIGKILL)
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
