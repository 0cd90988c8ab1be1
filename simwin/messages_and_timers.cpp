// Messages (posted queue, sent, default handling, the program's loop) and timers on the virtual clock.
#include "desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim::detail {

// Carries messages from a sender to a window procedure on a virtual clock. Send calls the
// procedure at once, while Post appends to D().posted. FetchReady takes the next ready message
// through NextReady, and when there is none it moves the clock in hops towards D().clockTarget.
// GetMessageW repeats FetchReady, playing the next action while nothing is ready, and
// DispatchMessageW passes the result on to Deliver. Timers are entries in D().timers that
// NextReady turns into WM_TIMER once they are due, so timer ticks are not queued.
static void Record(WindowRec &w, UINT message, WPARAM wParam, LPARAM lParam, bool posted, DWORD fromPid)
{
    w.received.push_back({message, wParam, lParam, posted, fromPid});
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD fromPid)
{
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The rights check comes before Record, so a refused message is not recorded here and does not
    // reach the procedure.
    if (DroppedForRights(*w, message, wParam, lParam, false, fromPid)) {
        Fail(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Recorded before the call: messages that the procedure sends to the same window from inside
    // then follow this one in w.received.
    Record(*w, message, wParam, lParam, false, fromPid);
    return w->proc ? w->proc(hwnd, message, wParam, lParam) : 0;
}

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD fromPid)
{
    WindowRec *w = Find(hwnd);
    // A null hwnd is accepted and queues a thread message. Just a handle that is given but unknown
    // fails.
    if (hwnd && !w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (w && DroppedForRights(*w, message, wParam, lParam, true, fromPid)) {
        Fail(ERROR_ACCESS_DENIED);
        return false;
    }
    if (w && !w->proc) {  // another process's window: it receives the message in its own queue
        Record(*w, message, wParam, lParam, true, fromPid);
        return true;
    }
    // The MSG has no field for the sender, so fromPid ends here. msg.pt stays zero, because
    // NextReady fills it from the cursor when the message is taken.
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(D().now);  // a posted message keeps the time it was queued
    D().posted.push_back(msg);
    return true;
}

LRESULT Deliver(const MSG &msg)
{
    WindowRec *w = Find(msg.hwnd);
    // A timer with a procedure is handled before the window is checked, so thread timers with a
    // null hwnd work too. The window procedure is bypassed and nothing is recorded.
    if (msg.message == WM_TIMER && msg.lParam) {
        reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
        return 0;
    }
    // Thread messages, and messages whose window was destroyed while they waited in the queue, end
    // here with 0.
    if (!w) return 0;
    Record(*w, msg.message, msg.wParam, msg.lParam, true, kSystemPid);
    LRESULT result = w->proc ? w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
    // Looked up again because the procedure may have destroyed the window, in which case w must
    // not be used any more. A window that is gone or hidden by now is excused from the check. For
    // one still visible and invalid, NextReady would offer the same WM_PAINT again and again, so
    // the run stops with a message instead of hanging.
    WindowRec *after = Find(msg.hwnd);
    if (msg.message == WM_PAINT && after && after->invalid && IsVisible(*after)) {
        std::fprintf(stderr, "simwin: WM_PAINT left window %#llx invalid (no BeginPaint/EndPaint or DefWindowProcW);"
                             " Windows would send WM_PAINT forever\n",
                     static_cast<unsigned long long>(Key(msg.hwnd)));
        std::abort();
    }
    return result;
}

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRec *w = Find(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyTree(hwnd, true); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    // Clearing invalid is what stops NextReady from offering this window's WM_PAINT again.
    case WM_PAINT:
        w->invalid = false;
        w->erasePending = false;
        return 0;
    // 1 tells the sender that the background is erased, and a class without a brush answers 0.
    case WM_ERASEBKGND: return w->classBrush ? 1 : 0;
    case WM_GETTEXT: return CopyOut(w->title, reinterpret_cast<wchar_t *>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
    case WM_SETTEXT:
        w->title = lParam ? reinterpret_cast<const wchar_t *>(lParam) : L"";
        return TRUE;
    default: return 0;
    }
}

// With a filter window, a message passes if it is for that window or for one whose root is that
// window. A range of 0 to 0 means no range, otherwise both ends are included: WM_TIMER to WM_TIMER
// lets just WM_TIMER through.
static bool Matches(const MSG &m, HWND filter, UINT filterMin, UINT filterMax)
{
    if (filter && m.hwnd != filter && RootOf(m.hwnd) != filter) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Picks the earliest due time, then the lower order number on a tie. At now = 100, with timers due
// at 90 (order 2), 90 (order 1) and 120, it returns the one with order 1. The pointer leads into
// D().timers, so use it before a timer is added or removed.
static TimerRec *DueTimer()
{
    TimerRec *best = nullptr;
    for (TimerRec &t : D().timers)
        if (t.due <= D().now && (!best || t.due < best->due || (t.due == best->due && t.order < best->order))) best = &t;
    return best;
}

// Posted messages in order, then the quit, then paint, then due timers. Taking a paint message
// leaves the window invalid (only painting validates it); taking a timer starts its next period.
bool NextReady(MSG &msg, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    msg = MSG{};
    // The current time stands for quit, paint and timer messages. A posted message replaces it
    // below with the time it was queued.
    msg.time = static_cast<DWORD>(D().now);
    msg.pt = D().cursor;
    auto &q = D().posted;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (Matches(*it, filter, filterMin, filterMax)) {
            msg.hwnd = it->hwnd;
            msg.message = it->message;
            msg.wParam = it->wParam;
            msg.lParam = it->lParam;
            msg.time = it->time;
            // The erase invalidates the iterator, so the fields are copied first and the loop is
            // left at once.
            if (remove) q.erase(it);
            return true;
        }
    }
    // The quit ignores both filters, so it is returned whatever window or range the caller asked
    // for. It stays pending when the caller just peeks.
    if (D().quitPending) {
        if (remove) D().quitPending = false;
        msg.message = WM_QUIT;
        msg.wParam = static_cast<WPARAM>(D().quitCode);
        return true;
    }
    for (auto &entry : D().windows) {
        WindowRec &w = entry.second;
        // Windows without a procedure belong to other processes and are not painted by this loop.
        if (w.alive && w.proc && w.invalid && IsVisible(w) && (!filter || RootOf(w.handle) == filter) &&
            Matches(MSG{w.handle, WM_PAINT, 0, 0, 0, {}}, filter, filterMin, filterMax)) {
            msg.hwnd = w.handle;
            msg.message = WM_PAINT;
            return true;
        }
    }
    if (TimerRec *t = DueTimer(); t && Matches(MSG{t->hwnd, WM_TIMER, 0, 0, 0, {}}, filter, filterMin, filterMax)) {
        msg.hwnd = t->hwnd;
        msg.message = WM_TIMER;
        msg.wParam = t->id;
        msg.lParam = reinterpret_cast<LPARAM>(t->proc);
        // The next period counts from now and not from the old due time, so missed periods merge
        // into one. A 50 ms timer due at 100 but taken at 230 is next due at 280, and the ticks
        // for 150 and 200 do not appear.
        if (remove) t->due = D().now + t->elapse;
        return true;
    }
    return false;
}

bool FetchReady(MSG &msg, HWND filter, UINT filterMin, UINT filterMax)
{
    TakeAnsweredAsyncZOrder();  // other programs' threads have run since the program last looked
    for (;;) {
        // Hook procedures run before each look, because they may change windows and so change
        // which message is ready.
        DeliverWinEvents();
        if (NextReady(msg, filter, filterMin, filterMax, true)) return true;
        if (D().clockTarget <= D().now) return false;
        // The clock to the next timer, step of a thread of the program or the target, whichever is first.
        uint64_t next = std::min(D().clockTarget, NextThreadStepDue());
        for (const TimerRec &t : D().timers) next = std::min(next, t.due);
        // The clock stops at the nearest event instead of jumping to the target. With now = 100, a
        // target of 500 and a timer due at 250, it moves to 250, and the next turn of the loop
        // returns that WM_TIMER before time goes on.
        AdvanceTo(std::max(next, D().now));
    }
}

// A null hwnd would remove the thread timers, since they are stored with a null hwnd.
void RemoveTimersOf(HWND hwnd)
{
    auto &t = D().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const TimerRec &r) { return r.hwnd == hwnd; }), t.end());
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

UINT WINAPI RegisterWindowMessageW(LPCWSTR name)
{
    Log("RegisterWindowMessageW", nullptr, {Text(name)});
    DWORD error;
    if (Injected("RegisterWindowMessageW", &error)) {
        Fail(error);
        return 0;
    }
    if (!name || !*name) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // emplace leaves an existing entry alone, so a name registered again, in whatever case, gets
    // its first number back. The counter moves on just for a new name.
    auto [it, added] = D().registeredMessages.emplace(Lower(name), D().nextRegisteredMessage);
    if (added) ++D().nextRegisteredMessage;
    return it->second;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    Log("GetMessageW", hwnd, {filterMin, filterMax});
    if (hwnd && !Find(hwnd)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        // -1 is neither TRUE nor FALSE: a loop that tests for nonzero would carry on with an
        // unfilled message.
        return -1;
    }
    // While loopDepth is above zero, AdvanceClock just moves the target and leaves delivery to
    // this loop. The decrement below must balance it, or later calls of AdvanceClock would stop
    // pumping.
    ++D().loopDepth;
    MSG ready;
    while (!FetchReady(ready, hwnd, filterMin, filterMax)) PlayNextAction("GetMessageW");
    --D().loopDepth;
    D().messageTime = static_cast<LONG>(ready.time);
    if (msg) *msg = ready;
    return ready.message == WM_QUIT ? FALSE : TRUE;
}

// Sent messages waiting for the thread are delivered first (a test plays them as the inside-wait
// actions named "PeekMessageW"); it never waits and never moves the clock.
BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    Log("PeekMessageW", hwnd, {filterMin, filterMax, removeMsg});
    if (hwnd && !Find(hwnd)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PlaySentInside("PeekMessageW");
    DeliverWinEvents();
    MSG ready;
    // Without PM_REMOVE nothing changes: the posted message stays queued, the quit stays pending
    // and a due timer does not start its next period.
    if (!NextReady(ready, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)) return FALSE;
    D().messageTime = static_cast<LONG>(ready.time);
    if (msg) *msg = ready;
    return TRUE;
}

LONG WINAPI GetMessageTime(void)
{
    Log("GetMessageTime", nullptr);
    return D().messageTime;
}

BOOL WINAPI TranslateMessage(const MSG *msg)
{
    Log("TranslateMessage", msg ? msg->hwnd : nullptr, {msg ? msg->message : 0});
    if (!msg) return FALSE;
    UINT m = msg->message;
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

LRESULT WINAPI DispatchMessageW(const MSG *msg)
{
    if (!msg) return 0;
    Log("DispatchMessageW", msg->hwnd, {msg->message, static_cast<long long>(msg->wParam), msg->lParam});
    return Deliver(*msg);
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log("PostMessageW", hwnd, {message, static_cast<long long>(wParam), lParam});
    DWORD error;
    if (Injected("PostMessageW", &error)) {
        Fail(error);
        return FALSE;
    }
    if (OnWorkerThread()) {  // posted when the thread gets there; a window gone by then is not posted to
        // The lambda copies the arguments because it runs after this call has returned. The caller
        // gets TRUE straight away, so a failure of the later Post does not show in the return
        // value.
        AddThreadStep({nullptr, false, "PostMessageW", [=] {
                           Post(hwnd, message, wParam, lParam, kProgramPid);
                           return 0;
                       }});
        return TRUE;
    }
    return Post(hwnd, message, wParam, lParam, kProgramPid) ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log("SendMessageW", hwnd, {message, static_cast<long long>(wParam), lParam});
    // The wait happens before Send, which looks the window up again, so a window destroyed during
    // the wait gives an error instead of a stale record.
    if (WindowRec *w = Find(hwnd); w && OnOtherThread(*w)) WaitForAnswer(hwnd, "SendMessageW", kWaitForever, false);
    return Send(hwnd, message, wParam, lParam, kProgramPid);
}

void WINAPI PostQuitMessage(int exitCode)
{
    Log("PostQuitMessage", nullptr, {exitCode});
    // Just a flag and a code are stored, so a second call before the quit is fetched replaces the
    // exit code.
    D().quitPending = true;
    D().quitCode = exitCode;
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log("DefWindowProcW", hwnd, {message, static_cast<long long>(wParam), lParam});
    return DefaultProc(hwnd, message, wParam, lParam);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    Log("SetTimer", hwnd, {static_cast<long long>(id), elapse, reinterpret_cast<const void *>(timerProc)});
    DWORD error;
    if (Injected("SetTimer", &error)) {
        Fail(error);
        return 0;
    }
    WindowRec *w = Find(hwnd);
    if (hwnd && !w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w && !IsProgramWindow(*w)) {
        Fail(ERROR_ACCESS_DENIED);
        return 0;
    }
    // An elapse of 0 becomes USER_TIMER_MINIMUM, so a timer's next due time always lies ahead of
    // the clock when it is set.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    if (!hwnd && id == 0) id = 0x7FF0 + D().timers.size();  // a thread timer gets an id of its own
    // Window and id together identify a timer. Starting it over keeps its order number, and with
    // it its place among timers due at the same time.
    for (TimerRec &t : D().timers) {
        if (t.hwnd == hwnd && t.id == id) {  // the same timer starts over
            t.elapse = elapse;
            t.due = D().now + elapse;
            t.proc = timerProc;
            return hwnd && !id ? 1 : id;
        }
    }
    D().timers.push_back({hwnd, id, elapse, D().now + elapse, timerProc, D().timerOrder++});
    // Since 0 means failure, a window timer with id 0 is reported as 1. The stored id stays 0, and
    // that is the id KillTimer and FindTimer look for.
    return hwnd && !id ? 1 : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id)
{
    Log("KillTimer", hwnd, {static_cast<long long>(id)});
    auto &t = D().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const TimerRec &r) { return r.hwnd == hwnd && r.id == id; });
    if (it == t.end()) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // WM_TIMER is made from this entry on demand, so once it is erased no tick of the timer is
    // left to be fetched.
    t.erase(it);
    return TRUE;
}

namespace sim {

void AdvanceClock(UINT ms)
{
    // Calls made while a loop is waiting add up: at now = 100, two calls with 50 move the target
    // to 150 and then to 200.
    D().clockTarget = std::max(D().clockTarget, D().now) + ms;
    if (D().loopDepth == 0) PumpMessages();  // no program loop is waiting: deliver now
}

uint64_t Now() { return D().now; }

// Moves the clock without delivering anything. Timers that fall due meanwhile are found at the
// next fetch, and the target is pulled up so that it does not lie behind the clock.
void PassTime(UINT ms)
{
    D().now += ms;
    D().clockTarget = std::max(D().clockTarget, D().now);
}

std::vector<TimerView> Timers()
{
    std::vector<TimerView> out;
    for (const TimerRec &t : D().timers) out.push_back({t.hwnd, t.id, t.elapse, t.due});
    return out;
}

std::optional<TimerView> FindTimer(HWND hwnd, UINT_PTR id)
{
    for (const TimerRec &t : D().timers)
        if (t.hwnd == hwnd && t.id == id) return TimerView{t.hwnd, t.id, t.elapse, t.due};
    return std::nullopt;
}

LRESULT SendFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(hwnd, message, wParam, lParam, kOtherPid);
}

bool PostFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null hwnd is refused here, so another process cannot queue a thread message this way.
    return hwnd && Post(hwnd, message, wParam, lParam, kOtherPid);
}

}  // namespace sim
