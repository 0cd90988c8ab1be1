// The program's own threads besides its main one. The desktop runs on one real thread with a virtual
// clock, so a thread is run to its end as CreateThread starts it and its calls are taken down as steps:
// a call that sends to another program's window is done when that window's thread answers, at the
// virtual time the main thread's clock passes then; a call that waits on nothing is done at once after
// the one before. What a thread reads (a return value) is read as it starts. Only the calls that such a
// thread may make here are modelled: SetWindowLongW on another program's window and PostMessageW.
#include "desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim::detail {

bool OnWorkerThread() { return D().buildingThread >= 0; }

void AddThreadStep(ThreadStep step) { D().threads.at(static_cast<size_t>(D().buildingThread)).steps.push_back(std::move(step)); }

// Its first step begins now: done once the window's thread has taken the message and its handler returned,
// after whatever that thread was handling for another of the program's threads.
static void Reach(ThreadRec &t)
{
    if (t.steps.empty()) {
        t.ended = true;
        return;
    }
    const ThreadStep &step = t.steps.front();
    WindowRec *w = step.waitOn ? Find(step.waitOn) : nullptr;
    if (!w || !OnOtherThread(*w)) {
        t.due = D().now;
        return;
    }
    if (w->answerDelayMs == kNeverAnswers) {
        t.due = kWaitForever;
        return;
    }
    uint64_t start = std::max(D().now, w->busyUntil);
    t.due = start + static_cast<uint64_t>(w->answerDelayMs) + (step.styleChanging ? w->styleChangingMs : 0);
    w->busyUntil = t.due;
}

static ThreadRec *NextDue()
{
    ThreadRec *best = nullptr;
    for (ThreadRec &t : D().threads)
        if (!t.ended && t.due != kWaitForever && (!best || t.due < best->due)) best = &t;
    return best;
}

uint64_t NextThreadStepDue()
{
    ThreadRec *t = NextDue();
    return t ? t->due : kWaitForever;
}

// The earliest step due by `target`, if any, done at its time.
static bool RunOneStep(uint64_t target)
{
    ThreadRec *t = NextDue();
    if (!t || t->due > target) return false;
    D().now = std::max(D().now, t->due);
    int drop = t->steps.front().action();
    t->steps.pop_front();
    ++t->stepsDone;
    for (; drop > 0 && !t->steps.empty(); --drop) t->steps.pop_front();
    Reach(*t);
    return true;
}

void AdvanceTo(uint64_t target)
{
    while (RunOneStep(target)) {
    }
    D().now = std::max(D().now, target);
}

void WakeThreadsWaitingOn(HWND hwnd)
{
    for (ThreadRec &t : D().threads)
        if (!t.ended && t.due == kWaitForever && t.steps.front().waitOn == hwnd) Reach(t);
}

void EndProgramThreads()
{
    D().threads.clear();
    D().buildingThread = -1;
}

static ThreadRec *FindThread(HANDLE handle)
{
    for (ThreadRec &t : D().threads)
        if (t.handle == handle && t.handleOpen) return &t;
    return nullptr;
}

// Indexes into the thread table: a message played inside the wait may start a thread of its own.
static ThreadRec &Thread(size_t index) { return D().threads.at(index); }

// The first waited thread still running, and the call it is in: what the wait is for.
static const ThreadRec *Blocking(const std::vector<size_t> &waited)
{
    for (size_t i : waited)
        if (!Thread(i).ended) return &Thread(i);
    return nullptr;
}

static int Signalled(const std::vector<size_t> &waited)
{
    for (size_t i = 0; i < waited.size(); ++i)
        if (Thread(waited[i]).ended) return static_cast<int>(i);
    return -1;
}

// A message sent to the program meanwhile (an inside-wait action for this call, or for the call the
// thread waited for is in) wakes the wait; it is delivered by the PeekMessageW that follows, as a
// waiting thread takes sent messages only inside such a call.
static bool SentMessageArrives(const char *name, const std::string &call, HWND target)
{
    auto &queue = D().insideWaits;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        bool callMatches = it->call.empty() || it->call == name || it->call == call;
        if (callMatches && (!it->target || it->target == target)) {
            InsideWait sent = std::move(*it);
            queue.erase(it);
            sent.call = "PeekMessageW";
            queue.push_front(std::move(sent));
            return true;
        }
    }
    return false;
}

// At most one message sent to the program per step of the thread waited for.
static bool SentInThisStep(const std::vector<size_t> &waited, const char *name)
{
    ThreadRec *blocking = const_cast<ThreadRec *>(Blocking(waited));
    std::string call = blocking ? blocking->steps.front().call : name;
    HWND target = blocking ? blocking->steps.front().waitOn : nullptr;
    if (blocking && blocking->sentInStep == blocking->stepsDone) return false;
    if (!SentMessageArrives(name, call, target)) return false;
    if (blocking) blocking->sentInStep = blocking->stepsDone;
    D().waitsSeen.push_back({call, target, 0, false});
    return true;
}

static DWORD WaitForThreads(const char *name, DWORD count, const HANDLE *handles, DWORD timeout, bool sentWakes)
{
    std::vector<size_t> waited;
    for (DWORD i = 0; i < count; ++i) {
        ThreadRec *t = handles ? FindThread(handles[i]) : nullptr;
        if (!t) {
            Fail(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        waited.push_back(static_cast<size_t>(t - D().threads.data()));
    }
    if (int i = Signalled(waited); i >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    if (sentWakes && SentInThisStep(waited, name)) return WAIT_OBJECT_0 + count;
    const ThreadRec *blocking = Blocking(waited);
    std::string call = blocking ? blocking->steps.front().call : name;
    HWND target = blocking ? blocking->steps.front().waitOn : nullptr;
    if (D().waitObserver) {
        auto observer = D().waitObserver;  // may be replaced by what it plays
        observer(call, target);
    }
    uint64_t began = D().now;
    uint64_t deadline = timeout == INFINITE ? kWaitForever : D().now + timeout;
    while (RunOneStep(deadline)) {
        if (int i = Signalled(waited); i >= 0) {
            D().waitsSeen.push_back({call, target, D().now - began, true});
            return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        }
        if (sentWakes && SentInThisStep(waited, name)) return WAIT_OBJECT_0 + count;
    }
    if (deadline == kWaitForever) {
        std::fprintf(stderr, "simwin: %s waits forever on a thread that never ends\n", name);
        std::abort();
    }
    AdvanceTo(deadline);
    D().waitsSeen.push_back({call, target, D().now - began, false});
    return WAIT_TIMEOUT;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD creationFlags, LPDWORD threadId)
{
    Log("CreateThread", nullptr, {static_cast<long long>(stackSize), creationFlags});
    if (OnWorkerThread() || creationFlags != 0 || !start) {
        std::fprintf(stderr, "simwin: CreateThread: only a thread that starts at once, made by the main thread\n");
        std::abort();
    }
    ThreadRec rec;
    rec.handle = NewHandle<HANDLE>();
    D().threads.push_back(rec);
    D().buildingThread = static_cast<int>(D().threads.size() - 1);
    start(parameter);
    ThreadRec &made = D().threads.at(static_cast<size_t>(D().buildingThread));
    D().buildingThread = -1;
    if (threadId) *threadId = static_cast<DWORD>(Key(made.handle));
    Reach(made);
    return made.handle;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Log("WaitForSingleObject", nullptr, {handle, milliseconds});
    return WaitForThreads("WaitForSingleObject", 1, &handle, milliseconds, false);
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE *handles, DWORD milliseconds, DWORD wakeMask,
                                         DWORD flags)
{
    Log("MsgWaitForMultipleObjectsEx", nullptr, {count, milliseconds, wakeMask, flags});
    if (wakeMask & ~static_cast<DWORD>(QS_SENDMESSAGE)) {
        std::fprintf(stderr, "simwin: MsgWaitForMultipleObjectsEx: only QS_SENDMESSAGE is modelled\n");
        std::abort();
    }
    return WaitForThreads("MsgWaitForMultipleObjectsEx", count, handles, milliseconds, wakeMask != 0);
}

namespace sim::detail {

// CloseHandle of a thread handle; false: not one.
bool CloseThreadHandle(HANDLE handle)
{
    ThreadRec *t = FindThread(handle);
    if (!t) return false;
    t->handleOpen = false;
    return true;
}

}  // namespace sim::detail

namespace sim {

void SetStyleChangingDelay(HWND hwnd, int ms)
{
    if (WindowRec *w = Find(hwnd)) w->styleChangingMs = ms;
}

bool ProgramThreadWaitsOn(HWND hwnd)
{
    for (const ThreadRec &t : D().threads)
        if (!t.ended && !t.steps.empty() && t.steps.front().waitOn == hwnd) return true;
    return false;
}

int RunningProgramThreads()
{
    int running = 0;
    for (const ThreadRec &t : D().threads) running += t.ended ? 0 : 1;
    return running;
}

}  // namespace sim
