#!/usr/bin/env python3
"""Runs the interop tests' Python scripts for test programs under Wine.

A Windows program under Wine can start a Linux process but can neither wait
for it nor read its exit status, so each request comes through a spool
folder (see tests/support/python_script.cpp): <id>.args holds the script and
its arguments separated by NUL, <id>.input its standard input, and <id>.ready
announces them; the answer is the exit status in <id>.status.

    python_bridge.py <spool folder>     (runs until killed)
"""
import os
import subprocess
import sys
import threading
import time


def answer(spool, request):
    with open(os.path.join(spool, request + ".args"), "rb") as f:
        arguments = [os.fsdecode(part) for part in f.read().split(b"\0")]
    with open(os.path.join(spool, request + ".input"), "rb") as f:
        data = f.read()
    status = subprocess.run(["/usr/bin/python3", *arguments], input=data).returncode
    # A status of a signal-killed script is negative, as the caller's -1.
    temporary = os.path.join(spool, request + ".status.tmp")
    with open(temporary, "w") as f:
        f.write(str(status if status >= 0 else -1))
    os.rename(temporary, os.path.join(spool, request + ".status"))


def main():
    spool = sys.argv[1]
    while True:
        for name in os.listdir(spool):
            if name.endswith(".ready"):
                os.remove(os.path.join(spool, name))
                threading.Thread(target=answer, args=(spool, name[: -len(".ready")]), daemon=True).start()
        time.sleep(0.01)


if __name__ == "__main__":
    main()
