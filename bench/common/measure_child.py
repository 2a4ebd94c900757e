#!/usr/bin/env python3
"""Runs a command and prints what it cost, for the shell benchmarks.

    measure_child.py COMMAND [ARG ...]

Prints one line: "cpu_seconds peak_kib write_calls bytes_written
disk_bytes status" - user + system CPU and peak RSS from wait4, and the
write system calls, the bytes they passed and the bytes sent to the disk
from /proc/self/io, read before the child starts and after it is reaped
(Linux adds a reaped child's I/O counts to its parent's). The command's
own output goes to /dev/null, or to the file MEASURE_CHILD_LOG names.
"""
import os
import sys


def io_counts():
    counts = {}
    with open("/proc/self/io") as f:
        for line in f:
            key, value = line.split(":")
            counts[key] = int(value)
    return counts


def main():
    if len(sys.argv) < 2:
        sys.exit("Give the command to measure, such as: measure_child.py wget2 --version")
    before = io_counts()
    pid = os.fork()
    if pid == 0:
        log = os.environ.get("MEASURE_CHILD_LOG")
        out = os.open(log or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        os.dup2(out, 1)
        os.dup2(out, 2)
        os.execvp(sys.argv[1], sys.argv[1:])
    _, status, usage = os.wait4(pid, 0)
    after = io_counts()
    print(f"{usage.ru_utime + usage.ru_stime:.3f} {usage.ru_maxrss} "
          f"{after['syscw'] - before['syscw']} {after['wchar'] - before['wchar']} "
          f"{after['write_bytes'] - before['write_bytes']} {os.waitstatus_to_exitcode(status)}")


main()
