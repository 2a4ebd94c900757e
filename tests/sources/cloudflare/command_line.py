#!/usr/bin/env python3
"""bridge -m zelto_cloudflare ACTION [HOST] and the engine host's cloudflare
request: one line of compact JSON per answer, Cloudflare's refusals as
{"ok": false, "error": ...}, setup not available yet, the usage errors, and
the missing token ending the command."""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def run(build, env, *words):
    return subprocess.run([os.path.join(build, "engine", "app", "bridge"), *words], env=env,
                          capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="zelto-cloudflare-") as folder:
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "ZELTO_DATA": os.path.join(folder, "data"),
               "ZELTO_RUNS": os.path.join(folder, "runs"), "ZELTO_SECRETS_FILE": "1",
               "ZELTO_CF_API": "http://127.0.0.1:9/client/v4"}
        for words in (["-m", "zelto_cloudflare", "status", "https://www.Example.com/"],
                      ["cloudflare", "status", "www.example.com"]):
            done = run(args.build, env, *words)
            if done.returncode != 0 or done.stdout != \
                    '{"ok": true, "set": false, "host": "example.com"}\n':
                problems.append(f"{words}: {done.returncode} {done.stdout!r} {done.stderr!r}")
        done = run(args.build, env, "cloudflare", "pull", "shop.test", "--days", "7")
        if done.returncode != 0 or json.loads(done.stdout or "{}") != \
                {"ok": False, "error": "Cloudflare logs are not set up for shop.test."}:
            problems.append(f"pull of a host not set up: {done.returncode} {done.stdout!r}")
        done = run(args.build, env, "cloudflare", "setup", "example.com")
        if done.returncode != 1 or done.stdout or "No Cloudflare token is stored" not in done.stderr:
            problems.append(f"setup without a token: {done.returncode} {done.stdout!r} {done.stderr!r}")
        done = run(args.build, env, "-m", "zelto_cloudflare", "verify", "example.com")
        if done.returncode != 1 or done.stdout or "No Cloudflare token is stored" not in done.stderr:
            problems.append(f"verify without a token: {done.returncode} {done.stderr!r}")
        for words in (["-m", "zelto_cloudflare", "Status", "x"], ["-m", "zelto_cloudflare"],
                      ["-m", "zelto_cloudflare", "pull", "x", "--days", "many"]):
            done = run(args.build, env, *words)
            if done.returncode != 2 or done.stdout:
                problems.append(f"{words}: {done.returncode} {done.stdout!r} {done.stderr!r}")
        done = run(args.build, env, "-m", "zelto_cloudflare", "status")
        if done.returncode == 0 or done.stdout:
            problems.append(f"status without a host: {done.returncode} {done.stdout!r}")
        if os.path.exists(os.path.join(env["ZELTO_DATA"], "cloudflare.json")):
            problems.append("reading the status wrote a state file")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
