#!/usr/bin/env python3
"""bridge -m zelto_ranges status|update [--into DIR] and the engine host's
ranges request, against a stand-in for the operators' sites on 127.0.0.1:
the bare status list, an update into another folder, the request's
{"lists": ...} answer with its note on a list still missing, and the usage
errors."""
import argparse
import functools
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

HOSTS = ["GOOGLE_DEVELOPERS", "BING", "OPENAI", "CLAUDE", "PERPLEXITY", "RIPE_STAT"]
PATHS = ["static/crawling/ipranges/common-crawlers.json",
         "static/crawling/ipranges/special-crawlers.json",
         "static/crawling/ipranges/user-triggered-fetchers.json",
         "static/crawling/ipranges/user-triggered-fetchers-google.json",
         "toolbox/bingbot.json", "gptbot.json", "searchbot.json", "chatgpt-user.json",
         "crawling/bots.json", "perplexitybot.json", "perplexity-user.json"]
LIST = {"creationTime": "2025-05-01T12:00:00Z",
        "prefixes": [{"ipv4Prefix": "192.0.2.0/24"}, {"ipv6Prefix": "2001:db8::/32"}]}


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    for path in PATHS:
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as f:
            json.dump(LIST, f)
    os.makedirs(os.path.join(folder, "data", "announced-prefixes"))
    with open(os.path.join(folder, "data", "announced-prefixes", "data.json"), "w") as f:
        f.write('{"data": {"query_endtime": "2025-04-01T08:00:00", "prefixes": []}}')
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run(build, env, *words):
    return subprocess.run([os.path.join(build, "engine", "app", "bridge"), *words], env=env,
                          capture_output=True, text=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="zelto-ranges-") as folder:
        server = serve(os.path.join(folder, "site"))
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "ZELTO_DATA": os.path.join(folder, "data"),
               "ZELTO_RUNS": os.path.join(folder, "runs")}
        env.update({f"ZELTO_ENDPOINT_{h}": origin for h in HOSTS})

        done = run(args.build, env, "-m", "zelto_ranges", "status", "--into", "ignored")
        lists = json.loads(done.stdout) if done.returncode == 0 else []
        if len(lists) != 12 or lists[0]["list"] != "google-googlebot":
            problems.append(f"status: {done.returncode} {done.stdout[:200]!r} {done.stderr!r}")
        if '[\n {\n  "list": "google-googlebot",' not in done.stdout:
            problems.append("the status is not indented one space a level")

        fresh = os.path.join(folder, "fresh")
        done = run(args.build, env, "-m", "zelto_ranges", "update", "--into", fresh)
        result = json.loads(done.stdout) if done.returncode == 0 else {}
        if list(result) != ["updated_on", "failed", "lists"]:
            problems.append(f"update: {done.returncode} {done.stdout[:200]!r} {done.stderr!r}")
        elif list(result["failed"]) != ["meta-as32934"] or "no prefixes" not in \
                result["failed"]["meta-as32934"]:
            problems.append(f"update's failures: {result['failed']}")
        if sorted(os.listdir(fresh)) != sorted(
                e["list"] + ".json" for e in lists if e["list"] != "meta-as32934"):
            problems.append(f"update wrote {sorted(os.listdir(fresh))}")
        if os.path.exists(os.path.join(env["ZELTO_RUNS"], "_ranges")):
            problems.append("an update into another folder wrote the usual copies too")

        # The window's request: "lists" in both answers.
        done = run(args.build, env, "ranges", "update")
        answer = json.loads(done.stdout) if done.returncode == 0 else {}
        if [e["copy"] for e in answer.get("lists", [])].count("updated") != 11:
            problems.append(f"ranges update: {done.returncode} {done.stdout[:300]!r} {done.stderr!r}")
        done = run(args.build, env, "ranges", "status")
        answer = json.loads(done.stdout) if done.returncode == 0 else {}
        if list(answer) != ["lists", "note"] or answer["lists"][4]["copy"] != "updated" or \
                answer["lists"][4]["dated"] != "May 1, 2025":
            problems.append(f"ranges status: {done.returncode} {done.stdout[:300]!r}")
        # The list the update could not get is named, with how to get it.
        elif not answer["note"].startswith(
                "1 of the 12 bots' address lists (meta-as32934) is not on this computer") or \
                "`bridge ranges update`" not in answer["note"]:
            problems.append(f"ranges status's note: {answer['note']!r}")

        for words in (["-m", "zelto_ranges"], ["-m", "zelto_ranges", "refresh"],
                      ["-m", "zelto_ranges", "update", "--into"],
                      ["-m", "zelto_ranges", "status", "--other", "x"]):
            done = run(args.build, env, *words)
            if done.returncode != 2 or done.stdout or "usage:" not in done.stderr:
                problems.append(f"{words}: {done.returncode} {done.stdout!r} {done.stderr!r}")
        done = run(args.build, env, "-m", "zelto_ranges", "--help")
        if done.returncode != 0 or "where the fresh lists go" not in done.stdout:
            problems.append(f"--help: {done.returncode} {done.stdout!r}")

        blocked = os.path.join(folder, "a-file")
        open(blocked, "w").close()
        done = run(args.build, env, "-m", "zelto_ranges", "update", "--into", blocked)
        if done.returncode in (0, 2) or done.stdout or "could not be made" not in done.stderr:
            problems.append(f"an update into a file: {done.returncode} {done.stderr!r}")
        server.shutdown()
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
