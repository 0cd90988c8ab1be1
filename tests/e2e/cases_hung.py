"""Windows whose thread stops pumping, a logoff query that arrives while Halvane waits on a slow
window, and windows put back by the next start after Halvane was killed. Under Wine, X input
aimed at a window whose thread does not pump never reaches the hook: these cases reach a hung
window through a posted request, the exit and the next start."""

import os
import signal
import time

import win32
from cases_opacity import CTRL_SHIFT, ghost, see_through
from cases_registry import balloon_text
from osd import check_osd_shows
from halvane import MAIN_CLASS
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import TEXT, formatted

NOT_RESPONDING = TEXT["TEXT_NOT_RESPONDING"]
EXIT_BOUND_S = 2.0


def stamped(window):
    return window.state()["halvaneStamp"]


def check_look(window, expected, what):
    """The window holds every key of expected now (a look of wait_for_state's kind)."""
    look = window.look()
    check_equal({key: look.get(key) for key in expected}, expected, what)


def grid_place(cell):
    """Twelve cells of 340 x 280, five to a row, clear of the probe window in the corner."""
    return f"at={40 + cell % 5 * 370},{40 + cell // 5 * 320},340,280"


# A ghost whose thread does not answer is given its own alpha at once, which sends nothing to it;
# its style and its band wait for it.
SHOWN_BACK_STILL_GHOST = {**ghost(60), "alpha": 255}
SLOW_HANDLER_MS = 3000


def close_within_the_bound(t, what):
    """WM_CLOSE, then Halvane's main window gone within the bound and the exit code 0; when it was asked."""
    asked = time.monotonic()
    t.halvane.post(win32.WM_CLOSE)
    gone = wait_until(lambda: not t.helper.windows(MAIN_CLASS) and time.monotonic(),
                      "Halvane's main window to go", 10.0)
    print(f"     the exit took {gone - asked:.2f} s {what}")
    check(gone - asked <= EXIT_BOUND_S + 0.3, f"the exit took {gone - asked:.2f} s, not within 2 s")
    check_equal(t.halvane.wait_exit(), 0, "the exit code")
    return asked


# Eleven windows that don't answer take more than the 2 s of an exit at 200 ms each.
EXIT_ROWS = [{"id": "one_hung_ghost", "hung": 1}, {"id": "eleven_hung_ghosts", "hung": 11}]


@case(needs_halvane=False, rows=EXIT_ROWS)
def exit_with_hung_windows_is_bounded_and_the_next_start_puts_them_back(t, row):
    other = t.open("Other", grid_place(0))
    hung = [t.open(f"Hung {i}", grid_place(i), "thread") for i in range(1, row["hung"] + 1)]
    before = {window.title: window.look() for window in [other] + hung}
    t.halvane = t.start_halvane()
    other.click()  # first, so that it takes the first slot and is put back first
    other.wheel(-1, CTRL_SHIFT)
    wait_for_state(other.look, see_through(95), "the other window at 95%")
    for window in hung:
        window.click()
        t.desktop.key("ctrl+alt+End")
        wait_for_state(window.look, ghost(60), f"ghost mode on '{window.title}', which will hang")
    check(all(stamped(window) for window in [other] + hung), "every changed window carries Halvane's stamp")

    for window in hung:
        t.helper.call("stall", window.target)
    time.sleep(0.3)  # their threads are in the wait now
    close_within_the_bound(t, f"with {len(hung)} hung ghost windows")
    check_equal(other.look(), before[other.title], "the window that answers, afterwards")
    check(not stamped(other), "no stamp on the window put back")
    for window in hung:
        check_look(window, SHOWN_BACK_STILL_GHOST, f"'{window.title}', its own alpha back, its style left")
        check(stamped(window), f"'{window.title}' keeps its stamp")

    started = time.monotonic()
    t.halvane = t.start_halvane()
    print(f"     the next start was ready in {time.monotonic() - started:.2f} s")
    for window in hung:
        check_look(window, SHOWN_BACK_STILL_GHOST, f"'{window.title}' still hung at the next start: left for later")
        t.helper.call("resume", window.target)
    resumed = time.monotonic()
    # The next sweep (every 5 s) puts them back once they answer.
    for window in hung:
        wait_for_state(window.look, before[window.title], f"'{window.title}' put back once it answers", 8.0)
        # The stamp goes last, after the window is put back.
        wait_until(lambda: not stamped(window), f"the stamp of '{window.title}' to go")
    print(f"     put back {time.monotonic() - resumed:.2f} s after they answer again")


@case(needs_halvane=False)
def a_request_for_a_hung_window_shows_the_text_and_the_next_turn_is_served_at_once(t):
    hung = t.open("Hung", "at=200,150,500,350", "thread")
    other = t.open("Other", "at=800,150,500,350")
    before = hung.look()
    t.halvane = t.start_halvane()
    t.helper.call("stall", hung.target)
    time.sleep(0.3)
    check_osd_shows(t, hung, NOT_RESPONDING,
                    lambda: t.halvane.post(win32.WM_WHEEL_REQUEST, hung.hwnd, -win32.WHEEL_DELTA))
    check_equal(hung.look(), before, "the hung window, unchanged")
    other.click()
    turned = time.monotonic()
    other.wheel(-1, CTRL_SHIFT)
    served = wait_for_state(other.look, see_through(95), "the other window at 95%") and time.monotonic()
    print(f"     the turn over the other window was served in {served - turned:.2f} s")
    check(served - turned < 1.0, f"the other window changed {served - turned:.2f} s after its turn")
    t.helper.call("resume", hung.target)


@case(needs_halvane=False)
def a_logoff_query_inside_a_slow_style_write_leaves_the_window_as_it_was(t):
    slow = t.open("Slow", "at=300,200,600,400", "alpha=200", "thread")
    before = slow.look()
    t.halvane = t.start_halvane()
    slow.click()
    t.helper.call("styledelay", slow.target, 3000)
    started = time.monotonic()
    t.desktop.key("ctrl+alt+End")  # ghost mode on writes the style: WM_STYLECHANGING takes 3 s
    time.sleep(0.8)
    answer = t.halvane.send(win32.WM_QUERYENDSESSION)
    answered = time.monotonic()
    check_equal((answer["sent"], answer["result"]), (True, 1), "the answer to WM_QUERYENDSESSION")
    check(answered - started < 3.0, f"the logoff query was answered {answered - started:.2f} s after the "
          "change began, not inside its wait")
    wait_until(lambda: time.monotonic() - started > 3.5, "the style write to end", 10.0)
    wait_for_state(slow.look, before, "the window exactly as it was, not left changed and untracked")
    time.sleep(0.5)
    check_equal(slow.look(), before, "the window, a moment later")
    check(not stamped(slow), "no stamp left")
    t.helper.call("styledelay", slow.target, 0)
    slow.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(slow.look, ghost(60), "ghost mode from its true state: 78% lowered to 60%")


@case(needs_halvane=False)
def after_a_kill_the_next_start_puts_windows_back_and_acts_on_the_true_original(t):
    ghosted = t.open("Ghosted", "at=200,150,500,350")
    eighty = t.open("Eighty", "at=800,150,500,350")
    before = {"ghosted": ghosted.look(), "eighty": eighty.look()}
    t.halvane = t.start_halvane()
    ghosted.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(ghosted.look, ghost(60), "ghost mode on")
    eighty.click()
    for percent in (95, 90, 85, 80):
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(eighty.look, see_through(percent), f"the other window at {percent}%")

    t.halvane.process.kill()  # SIGKILL: nothing of Halvane runs
    t.halvane.process.wait(timeout=10)
    wait_until(lambda: not t.helper.windows(MAIN_CLASS), "the killed copy's windows to go", 10.0)
    check_look(ghosted, ghost(60), "after the kill, still a ghost")
    check_look(eighty, see_through(80), "after the kill, still at 80%")

    t.halvane = t.start_halvane()
    wait_for_state(ghosted.look, before["ghosted"], "the ghost put back by the next start")
    wait_for_state(eighty.look, before["eighty"], "the 80% window put back by the next start")
    wait_until(lambda: not stamped(ghosted) and not stamped(eighty), "the stamps to go")
    eighty.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(eighty.look, ghost(60), "ghost mode from the true original: 100% lowered to 60%")
    t.desktop.key("ctrl+alt+Home")
    wait_for_state(eighty.look, before["eighty"], "reset to the true original")
    ghosted.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(ghosted.look, see_through(95), "a step from the true original: 95%")
    t.desktop.key("ctrl+alt+Home")
    wait_for_state(ghosted.look, before["ghosted"], "reset to the true original")


def waiting_text(count):
    return formatted("TEXT_ONE_WINDOW_WAITS" if count == 1 else "TEXT_WINDOWS_WAIT", count)


# The first sweep comes within 5 s of the reset; the one after they answer within 5 s more.
SWEEP_S = 5.0
RESET_ROWS = [{"id": "item_of_a_hung_window", "hung": 1, "answering": 1, "all": False},
              {"id": "reset_all_with_two_hung", "hung": 2, "answering": 1, "all": True}]


@case(needs_halvane=False, rows=RESET_ROWS)
def a_reset_a_hung_window_cannot_take_is_told_and_made_once_it_answers(t, row):
    hung = [t.open(f"Hung {i}", grid_place(i), "thread") for i in range(row["hung"])]
    answering = [t.open(f"Answering {i}", grid_place(row["hung"] + i)) for i in range(row["answering"])]
    before = {window.title: window.look() for window in hung + answering}
    t.halvane = t.start_halvane()
    for window in hung + answering:  # in this order, so the first hung window takes the first slot
        window.click()
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(window.look, see_through(95), f"'{window.title}' at 95%")
    for window in hung:
        t.helper.call("stall", window.target)
    time.sleep(0.3)

    def choose():
        t.halvane.open_menu()
        t.halvane.choose("reset_all" if row["all"] else None, None if row["all"] else 0)

    if row["all"]:
        choose()
        check_equal(wait_until(lambda: balloon_text(t), "a balloon", 8.0), waiting_text(row["hung"]), "the balloon")
        for window in answering:
            check_equal(window.look(), before[window.title], f"'{window.title}', which answers, put back")
    else:
        check_osd_shows(t, hung[0], NOT_RESPONDING, choose)
    # "Reset all windows" gives every window its own alpha at once, which sends nothing to it.
    waiting = {**see_through(95), "alpha": 255} if row["all"] else see_through(95)
    for window in hung:
        check_look(window, waiting, f"'{window.title}', its style left as it is while it does not answer")
    time.sleep(SWEEP_S)  # a sweep or more while they still don't answer
    for window in hung:
        check_look(window, waiting, f"'{window.title}', still hung after a sweep")
        t.helper.call("resume", window.target)
    resumed = time.monotonic()
    for window in hung:
        wait_for_state(window.look, before[window.title], f"'{window.title}' put back once it answers", SWEEP_S + 2.0)
        wait_until(lambda: not stamped(window), f"the stamp of '{window.title}' to go")
    print(f"     put back {time.monotonic() - resumed:.2f} s after they answer again")


@case(needs_halvane=False)
def sweeps_with_windows_that_answer_slowly_hold_up_no_request(t):
    slow = [t.open(f"Slow {i}", grid_place(i + 1), "thread") for i in range(10)]
    other = t.open("Other", grid_place(0))
    before = other.look()
    t.halvane = t.start_halvane()
    for window in slow:
        window.click()
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(window.look, see_through(95), f"'{window.title}' at 95%")
    t.halvane.process.kill()  # leaves them stamped for the next start
    t.halvane.process.wait(timeout=10)
    wait_until(lambda: not t.helper.windows(MAIN_CLASS), "the killed copy's windows to go", 10.0)
    for window in slow:
        t.helper.call("stall", window.target, 300)  # answers within 300 ms: never seen as hung
    t.halvane = t.start_halvane()
    left = [window for window in slow if stamped(window)]
    print(f"     {len(left)} of the 10 slow windows left for the sweeps after the start")
    check(left, "some slow windows left for the sweeps")
    # Requests for the other window through two sweeps and more, each served before the next.
    latencies = []
    ends = time.monotonic() + 2 * SWEEP_S + 1.0
    down = True
    while time.monotonic() < ends:
        sent = time.monotonic()
        t.halvane.post(win32.WM_WHEEL_REQUEST, other.hwnd, -win32.WHEEL_DELTA if down else win32.WHEEL_DELTA)
        wait_for_state(other.look, see_through(95) if down else before, "the other window served", 5.0)
        latencies.append(time.monotonic() - sent)
        down = not down
        time.sleep(0.05)
    latencies.sort()
    print(f"     {len(latencies)} requests for the other window: median {latencies[len(latencies) // 2]:.3f} s, "
          f"slowest {latencies[-1]:.3f} s; {sum(stamped(w) for w in slow)} slow windows still changed")
    for window in slow:
        t.helper.call("resume", window.target)
    check(latencies[-1] < 0.75, f"a request for the other window waited {latencies[-1]:.2f} s behind a sweep")


@case(needs_halvane=False)
def a_window_slow_over_its_style_change_holds_up_no_other(t):
    slow = t.open("Slow", "at=200,150,500,350", "alpha=200", "thread")
    other = t.open("Other", "at=800,150,500,350")
    before = {"slow": slow.look(), "other": other.look()}
    t.halvane = t.start_halvane()
    slow.click()
    t.helper.call("styledelay", slow.target, SLOW_HANDLER_MS)
    asked = {}

    def ghost_mode_on():  # writes the style: WM_STYLECHANGING takes 3 s, WM_NULL is answered at once
        asked["at"] = time.monotonic()
        t.desktop.key("ctrl+alt+End")

    check_osd_shows(t, slow, NOT_RESPONDING, ghost_mode_on)
    started = asked["at"]
    print(f"     'not responding' over the slow window {time.monotonic() - started:.2f} s after the request")
    other.click()
    turned = time.monotonic()
    other.wheel(-1, CTRL_SHIFT)  # its first step writes its style too
    served = wait_for_state(other.look, see_through(95), "the other window at 95%") and time.monotonic()
    print(f"     the other window was served in {served - turned:.2f} s while the slow write ran")
    check(served - started < 2.0, f"the other window changed {served - started:.2f} s after the slow request")
    wait_for_state(slow.look, ghost(60), "the slow window's change finished once its write ended", 8.0)
    t.helper.call("styledelay", slow.target, 0)
    t.halvane.post(win32.WM_CLOSE)
    check_equal(t.halvane.wait_exit(), 0, "the exit code")
    check_equal(slow.look(), before["slow"], "the slow window, put back at the exit")
    check_equal(other.look(), before["other"], "the other window, put back at the exit")


# Busy past the bound of a check once its style has changed, and longer than the style change.
BUSY_AFTER_STYLE_MS = 4000


@case(needs_halvane=False)
def a_reset_whose_style_write_runs_over_is_made_when_the_write_ends(t):
    slow = t.open("Slow", "at=200,150,500,350", "thread")
    before = slow.look()
    t.halvane = t.start_halvane()
    slow.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(slow.look, see_through(95), "the window at 95%")
    t.helper.call("styledelay", slow.target, SLOW_HANDLER_MS)
    t.helper.call("busyafterstyle", slow.target, BUSY_AFTER_STYLE_MS)
    asked = {}

    def reset():
        asked["at"] = time.monotonic()
        t.halvane.open_menu()
        t.halvane.choose(None, 0)

    check_osd_shows(t, slow, NOT_RESPONDING, reset)
    # The write itself puts the style back: nothing after it waits for the busy thread.
    wait_until(lambda: not stamped(slow), "the stamp to go once the write ends", 10.0)
    took = time.monotonic() - asked["at"]
    print(f"     put back {took:.2f} s after the reset, the handler taking {SLOW_HANDLER_MS / 1000:.0f} s")
    check(took < (SLOW_HANDLER_MS + BUSY_AFTER_STYLE_MS) / 1000, f"put back only {took:.2f} s after the reset")
    check_equal(slow.look(), before, "the window as it was")
    t.helper.call("styledelay", slow.target, 0)
    t.helper.call("busyafterstyle", slow.target, 0)


@case(needs_halvane=False)
def exit_with_a_slow_window_first_puts_back_the_three_that_answer(t):
    slow = t.open("Slow", grid_place(0), "thread")
    others = [t.open(f"Answers {i}", grid_place(i)) for i in range(1, 4)]
    before = {window.title: window.look() for window in [slow] + others}
    t.halvane = t.start_halvane()
    for window in [slow] + others:  # the slow one takes the first slot
        window.click()
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(window.look, see_through(95), f"'{window.title}' at 95%")
    t.helper.call("styledelay", slow.target, SLOW_HANDLER_MS)
    asked = close_within_the_bound(t, "with a window slow over its style change first")
    for window in others:
        check_equal(window.look(), before[window.title], f"'{window.title}', put back")
        check(not stamped(window), f"no stamp on '{window.title}'")
    check_equal(slow.look().get("alpha"), 255, "the slow window's own alpha, back at once")
    check(stamped(slow), "the slow window keeps its stamp")
    wait_until(lambda: time.monotonic() - asked > SLOW_HANDLER_MS / 1000 + 0.5, "the slow handler to end", 10.0)
    t.helper.call("styledelay", slow.target, 0)
    t.halvane = t.start_halvane()
    wait_for_state(slow.look, before[slow.title], "the slow window put back by the next start")
    wait_until(lambda: not stamped(slow), "its stamp to go")


def prefix_processes(t, image):
    """The Unix pids of this prefix's Wine processes running image (other runs have prefixes of their own)."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if image in command.lower() and f"WINEPREFIX={t.desktop.prefix}".encode() in environ:
            pids.append(int(entry))
    return pids


@case(needs_halvane=False)
def exit_with_the_taskbar_stopped_keeps_its_bound(t):
    window = t.open("Changed", "at=300,200,600,400")
    before = window.look()
    t.halvane = t.start_halvane()
    window.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(window.look, see_through(95), "the window at 95%")
    trays = t.helper.windows("Shell_TrayWnd")
    check(trays, "the taskbar's window, of class Shell_TrayWnd")
    explorers = prefix_processes(t, "explorer.exe")
    check(explorers, "the prefix's explorer.exe, whose thread holds the taskbar")
    for pid in explorers:
        os.kill(pid, signal.SIGSTOP)
    try:
        asked = time.monotonic()
        t.halvane.post(win32.WM_CLOSE)
        code = t.halvane.wait_exit(15.0)
        ended = time.monotonic()
        gone = [w for w in t.helper.windows(MAIN_CLASS)]
    finally:
        for pid in explorers:
            os.kill(pid, signal.SIGCONT)
    # `wine` passes the exit code on 1-2 s after the program ends.
    print(f"     with the taskbar stopped, wine returned {ended - asked:.2f} s after the exit was asked")
    check_equal(code, 0, "the exit code")
    check(not gone, "Halvane's main window is gone")
    check(ended - asked <= EXIT_BOUND_S + 2.5, f"the process lived {ended - asked:.2f} s after the exit was asked")
    check_equal(window.look(), before, "the window, put back")
