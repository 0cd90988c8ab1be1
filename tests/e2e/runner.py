"""A small test runner: cases registered by decorator (one case per table row), checks that
poll with deadlines, and a closing line "N passed, N failed"."""

import fnmatch
import textwrap
import time
import traceback

CASES = []


class CaseFailure(AssertionError):
    pass


class Case:
    def __init__(self, name, function, row, needs_halvane):
        self.name = name
        self.function = function
        self.row = row
        self.needs_halvane = needs_halvane

    def run(self, context):
        if self.row is None:
            self.function(context)
        else:
            self.function(context, self.row)


def case(needs_halvane=True, rows=None):
    """Registers a case named group.function, the group being its module cases_GROUP; with rows
    ({"id": ..., ...} each), one case per row, named group.function[id]."""
    def register(function):
        name = f"{function.__module__.replace('cases_', '')}.{function.__name__}"
        if rows is None:
            CASES.append(Case(name, function, None, needs_halvane))
        for row in rows or ():
            CASES.append(Case(f"{name}[{row['id']}]", function, row, needs_halvane))
        return function
    return register


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise CaseFailure(f"{what}: expected {expected!r}, got {actual!r}")


def wait_until(probe, what, timeout=5.0, interval=0.02):
    """Polls probe() until it returns a true value, and returns that value."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise CaseFailure(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def wait_for_state(read, expected, what, timeout=5.0):
    """Polls read() (a dict) until it holds every key of expected with that value; the failure
    names the keys that differ at the deadline."""
    last = {}

    def matches():
        nonlocal last
        last = read()
        return all(last.get(key) == value for key, value in expected.items())

    try:
        wait_until(matches, what, timeout)
    except CaseFailure:
        differing = {key: last.get(key) for key, value in expected.items() if last.get(key) != value}
        raise CaseFailure(f"timed out after {timeout:.1f} s waiting for {what}: expected {expected}, "
                          f"still {differing}") from None
    return last


def select(cases, patterns):
    if not patterns:
        return list(cases)
    return [c for c in cases if any(fnmatch.fnmatchcase(c.name, p) or p in c.name for p in patterns)]


def run_cases(cases, make_context, log=print):
    """Runs each case in a fresh context; returns (passed, failed names)."""
    passed, failed = 0, []
    for each in cases:
        started = time.monotonic()
        context = make_context(each)
        error = None
        try:
            context.set_up()
            each.run(context)
        except CaseFailure as failure:
            error = str(failure)
        except Exception:  # a fault of the harness or the program; report it as the case's failure
            error = traceback.format_exc().rstrip()
        finally:
            if error:
                context.keep_evidence()
            cleanup_error = context.tear_down()
            if cleanup_error and not error:
                error = f"clean-up: {cleanup_error}"
        seconds = time.monotonic() - started
        if error:
            failed.append(each.name)
            log(f"FAIL {each.name} ({seconds:.1f} s)\n" + textwrap.indent(error, "     "))
        else:
            passed += 1
            log(f"ok   {each.name} ({seconds:.1f} s)")
    return passed, failed
