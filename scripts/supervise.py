#!/usr/bin/env python3
"""Runs a test's command as a process tree that ends whole.

ctest ends a test at its timeout with SIGKILL to the process it started (some
versions also to that process's children of the moment), so nothing that
process traps runs, and whatever its tree started and left behind (an X
server, a grandchild whose parent died) lived on. Here the process ctest
started only waits: a keeper it forks holds the command's tree in a session of
its own, takes in every orphan of that tree (a child subreaper) and ends the
tree when the command ends, when a signal comes, or when the process ctest
started dies, however it died.

Usage: supervise.py COMMAND [ARG...]; the exit status is the command's.
"""
import ctypes
import os
import signal
import sys
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
ENDING = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
WATCHED = set(ENDING) | {signal.SIGCHLD}
GRACE_SECONDS = 3.0  # for the tree's own traps (an X server's clean-up) before SIGKILL


def prctl(option, value):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        sys.exit(f"supervise.py: prctl({option}) failed: {os.strerror(ctypes.get_errno())}")


def exit_like(status):
    """Ends this process as the waited-for one ended: same code, or same signal."""
    code = os.waitstatus_to_exitcode(status)
    if code >= 0:
        os._exit(code)
    if -code not in (signal.SIGKILL, signal.SIGSTOP):
        signal.signal(-code, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {-code})
    os.kill(os.getpid(), -code)
    os._exit(128 - code)


def descendants():
    """The processes below this one, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != b"Z":
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [os.getpid()]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def reap(command, status):
    """Reaps every dead child; returns the command's status once it has one."""
    while True:
        try:
            pid, child_status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return status
        if pid == 0:
            return status
        if pid == command:
            status = child_status


def end_tree(command, status, first_signal):
    """Sends first_signal to the tree, waits out the grace, then kills what is left."""
    for pid in descendants():
        try:
            os.kill(pid, first_signal)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + GRACE_SECONDS
    while descendants() and time.monotonic() < deadline:
        signal.sigtimedwait(WATCHED, 0.05)
        status = reap(command, status)
    while True:
        left = descendants()
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        status = reap(command, status)
        if not left:
            break
        signal.sigtimedwait(WATCHED, 0.05)
    return reap(command, status)


def keep(argv, starter):
    os.setsid()
    prctl(PR_SET_CHILD_SUBREAPER, 1)
    prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    ending = os.getppid() != starter  # the starter died before the death signal was set
    command = os.fork()
    if command == 0:
        for number in (signal.SIGPIPE, signal.SIGXFSZ):  # as Python found them
            signal.signal(number, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, WATCHED)
        try:
            os.execvp(argv[0], argv)
        except OSError as error:
            print(f"supervise.py: cannot run {argv[0]}: {error}", file=sys.stderr)
            os._exit(127)
    status = None
    while status is None and not ending:
        info = signal.sigtimedwait(WATCHED, 1.0)
        ending = info is not None and info.si_signo in ENDING
        status = reap(command, status)
    # A tree that outlives its command is ended too: nothing of a test stays behind.
    status = end_tree(command, status, signal.SIGTERM)
    if status is None:
        os._exit(1)
    exit_like(status)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: supervise.py COMMAND [ARG...]")
    os.environ["KESTO_SUPERVISED"] = "1"
    signal.pthread_sigmask(signal.SIG_BLOCK, WATCHED)
    starter = os.getpid()
    keeper = os.fork()
    if keeper == 0:
        keep(sys.argv[1:], starter)
    while True:
        info = signal.sigtimedwait(WATCHED, 1.0)
        if info is not None and info.si_signo in ENDING:
            os.kill(keeper, info.si_signo)
        pid, status = os.waitpid(keeper, os.WNOHANG)
        if pid == keeper:
            exit_like(status)


if __name__ == "__main__":
    main()
