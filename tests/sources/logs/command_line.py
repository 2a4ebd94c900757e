#!/usr/bin/env python3
"""bridge -m zelto_logs RUN LOG [--rdns] and the engine host's logs job on a
real crawl database and log: the progress lines, logs.json written compact
and ASCII, the summary, the refusals of a folder and of missing words, and
the job's result line."""
import argparse
import json
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile

LISTS = {"google-googlebot": "66.249.64.0/19", "google-special": "192.0.2.0/28",
         "google-userfetch": "192.0.2.16/28", "google-userfetch2": "2001:db8:4860::/48",
         "bing": "157.55.39.0/24", "openai-gptbot": "20.15.240.64/28",
         "openai-searchbot": "20.42.10.176/28", "openai-chatgptuser": "23.98.142.176/28",
         "anthropic": "160.79.104.0/23", "perplexity-bot": "3.224.62.45/32",
         "perplexity-user": "44.208.221.197/32", "meta-as32934": "31.13.24.0/21"}


def line(ip, when, path, status, ua):
    return f'{ip} - - [{when} +0000] "GET {path} HTTP/1.1" {status} 10 "-" "{ua}"\n'


def run(build, env, *words):
    return subprocess.run([os.path.join(build, "engine", "app", "bridge"), *words], env=env,
                          capture_output=True, text=True, timeout=60)


def dead_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="zelto-logs-") as folder:
        runs = os.path.join(folder, "runs")
        crawl = os.path.join(runs, "example.com-20250301")
        os.makedirs(crawl)
        db = sqlite3.connect(os.path.join(crawl, "crawl.sqlite"))
        db.executescript(
            "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
            "CREATE TABLE responses(url TEXT, status INTEGER, content_type TEXT);"
            "CREATE TABLE links(src TEXT, dst TEXT);"
            "CREATE TABLE urls(url TEXT, state TEXT);"
            "INSERT INTO urls VALUES('https://example.com/', 'fetched');"
            "INSERT INTO settings VALUES('start', 'https://example.com/');"
            "INSERT INTO responses VALUES('https://example.com/', 200, 'text/html');"
            "INSERT INTO responses VALUES('https://example.com/caf%C3%A9', 200, 'text/html');")
        db.commit()
        db.close()
        lists = os.path.join(folder, "lists")
        os.makedirs(lists)
        for name, prefix in LISTS.items():
            with open(os.path.join(lists, name + ".json"), "w") as f:
                json.dump({"creationTime": "2025-05-01", "prefixes": [{"ipv4Prefix": prefix}]}, f)
        log = os.path.join(folder, "access.log")
        with open(log, "w") as f:
            f.write(line("66.249.66.1", "04/Mar/2025:15:00:00", "/", 200, "Googlebot/2.1"))
            f.write(line("66.249.66.1", "05/Mar/2025:15:00:00", "/caf\u00e9", 200,
                         "Googlebot/2.1"))
            f.write(line("8.8.4.4", "05/Mar/2025:16:00:00", "/", 403, "Googlebot/2.1"))
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "ZELTO_DATA": os.path.join(folder, "data"),
               "ZELTO_RUNS": runs, "ZELTO_RANGES_DIR": lists,
               "ZELTO_DNS_SERVER": f"127.0.0.1:{dead_port()}", "TZ": "UTC"}

        done = run(args.build, env, "-m", "zelto_logs", crawl, log)
        out = done.stdout.split("\n", 2)
        if done.returncode != 0 or len(out) < 3:
            problems.append(f"the analysis failed: {done.returncode} {done.stderr!r}")
        else:
            if out[0] != ("read 3 lines of Apache or Nginx combined (3 lines) (0 not read, 0 exact "
                          "repeats counted once), 3 requests naming the 10 bots"):
                problems.append(f"first progress line: {out[0]!r}")
            if out[1] != ("checking 2 addresses: 1 on their company's published list, no DNS "
                          "asked (reverse DNS is off)"):
                problems.append(f"second progress line: {out[1]!r}")
            summary = json.loads(out[2])
            if summary["requests"] != 3 or summary["bots"]["Googlebot"] != \
                    "refused 0 of 2 verified (1 not verified), 2 of 2 HTML 200 pages visited":
                problems.append(f"the summary: {out[2]!r}")
            if not out[2].startswith('{\n "window": "Tuesday, March 4, 2025, 3:00 PM UTC to '):
                problems.append(f"the summary is not indented one space a level: {out[2][:80]!r}")
        with open(os.path.join(crawl, "logs.json"), "rb") as f:
            raw = f.read()
        if not raw.isascii() or b'", "' in raw or b'": ' in raw or raw.endswith(b"\n"):
            problems.append(f"logs.json is not compact ASCII JSON: {raw[:120]!r}")
        record = json.loads(raw)
        if record["per_url"].get("https://example.com/caf%C3%A9", {}).get("Googlebot", [0])[0] != 1:
            problems.append(f"the per-URL figures: {record['per_url']}")

        done = run(args.build, env, "-m", "zelto_logs", "--rdns", crawl, log)
        if done.returncode != 0 or "1 asked of DNS (reverse DNS is on)" not in done.stdout:
            problems.append(f"--rdns before the paths: {done.returncode} {done.stdout[:300]!r}")
        elif json.load(open(os.path.join(crawl, "logs.json")))["reverse_dns"] is not True:
            problems.append("--rdns was not written into logs.json")

        done = run(args.build, env, "-m", "zelto_logs", crawl, lists)
        if done.returncode != 1 or f"no such file: {lists}" not in done.stderr or done.stdout:
            problems.append(f"a folder as the log: {done.returncode} {done.stderr!r}")
        done = run(args.build, env, "-m", "zelto_logs", crawl)
        if done.returncode != 2 or "usage:" not in done.stderr:
            problems.append(f"a missing log: {done.returncode} {done.stderr!r}")

        done = run(args.build, env, "logs", "example.com-20250301", log)
        result = [l for l in done.stdout.splitlines() if l.startswith("RESULT ")]
        if done.returncode != 0 or not result:
            problems.append(f"the logs job: {done.returncode} {done.stdout!r} {done.stderr!r}")
        else:
            got = json.loads(result[0][7:])
            if got["requests"] != 3 or got["bots"]["Googlebot"] != {"refused": 0, "verified": 2} \
                    or not got["window"]["first"].startswith("Tuesday, March 4, 2025"):
                problems.append(f"the logs job's result: {got}")
        done = run(args.build, env, "logs", "no-such-crawl", log)
        if done.returncode == 0 or "There is no crawl" not in done.stderr:
            problems.append(f"a job for a missing crawl: {done.returncode} {done.stderr!r}")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
