#!/usr/bin/env python3
"""A test run that is ended leaves no process of it behind.

A hung test program is run as the suite runs one on its own X server
(own_display.sh, then run_test.sh), and ended three ways: by a ctest time
limit (15 s: a loaded machine takes seconds to start the X server), by SIGKILL to the process that started it (what a runner does at its
time limit) and by SIGTERM. Each time, no process of the run (the program, an
orphan it made, the scripts, the X server) may remain. The run's processes
are told apart by a variable in their environment.

Usage: check_test_cleanup.py CMAKE CTEST
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import uuid

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
# It leaves an orphan behind, says it is up and hangs.
HUNG_PROGRAM = '#!/bin/sh\n(sleep 300 &)\ntouch "$1"\nsleep 300\n'


def processes_of(mark):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                if stat.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark in environ.read().split(b"\0"):
                    with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                        found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode()))
        except OSError:
            continue
    return found


def run_environment(mark):
    env = dict(os.environ, KESTO_CLEANUP_MARK=mark)
    env.pop("KESTO_SUPERVISED", None)
    return env


def command(work, started):
    program = f"{work}/hung.sh"
    with open(program, "w") as script:
        script.write(HUNG_PROGRAM)
    os.chmod(program, 0o755)
    return [f"{SCRIPTS}/own_display.sh", f"{SCRIPTS}/run_test.sh", program, started]


def wait_started(started, process):
    deadline = time.monotonic() + 60
    while not os.path.exists(started):
        if time.monotonic() > deadline or (process is not None and process.poll() is not None):
            return False
        time.sleep(0.05)
    return True


def left_behind(mark):
    """What of the run is still there once it had a few seconds to end."""
    deadline = time.monotonic() + 15
    while True:
        left = processes_of(f"KESTO_CLEANUP_MARK={mark}".encode())
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.1)


def end_by_ctest_timeout(work, cmake, ctest):
    started = f"{work}/started"
    project = f"{work}/project"
    os.mkdir(project)
    quoted = " ".join(f'"{arg}"' for arg in command(work, started))
    with open(f"{project}/CMakeLists.txt", "w") as lists:
        lists.write("cmake_minimum_required(VERSION 3.20)\nproject(hung NONE)\nenable_testing()\n"
                    f"add_test(NAME hung COMMAND {quoted})\n"
                    "set_tests_properties(hung PROPERTIES TIMEOUT 15)\n")
    subprocess.run([cmake, "-S", project, "-B", f"{project}/build"], check=True, stdout=subprocess.DEVNULL)
    mark = uuid.uuid4().hex
    result = subprocess.run([ctest, "--test-dir", f"{project}/build"], env=run_environment(mark),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if "Timeout" not in result.stdout or not os.path.exists(started):
        return mark, f"the hung test did not start and time out:\n{result.stdout}"
    return mark, None


def end_by_signal(work, number):
    started = f"{work}/started_{number}"
    mark = uuid.uuid4().hex
    process = subprocess.Popen(command(work, started), env=run_environment(mark))
    if not wait_started(started, process):
        process.kill()
        return mark, "the hung program did not start"
    process.send_signal(number)
    process.wait()
    return mark, None


def main():
    cmake, ctest = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        cases = [("a ctest time limit", lambda: end_by_ctest_timeout(work, cmake, ctest)),
                 ("SIGKILL to the run", lambda: end_by_signal(work, signal.SIGKILL)),
                 ("SIGTERM to the run", lambda: end_by_signal(work, signal.SIGTERM))]
        for name, end in cases:
            mark, problem = end()
            left = left_behind(mark)
            if problem:
                failures.append(f"{name}: {problem}")
            if left:
                failures.append(f"{name} left behind:\n" + "".join(f"  {pid} {line}\n" for pid, line in left))
            for pid, _ in left:  # so that this check leaves nothing either
                os.kill(pid, signal.SIGKILL)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
