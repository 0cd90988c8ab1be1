// Calls that wait on another program's thread: slow and hung threads, messages that reach the program
// inside the wait, and the program's process ending abnormally.
#include "desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim::detail {

static const uint64_t kHungAfterMs = 5000;  // IsHungAppWindow: no answer for 5 seconds

bool OnOtherThread(const WindowRec &w) { return w.pid != kProgramPid; }

// A thread that is merely slow does not count, however long its delay. If it stopped answering at
// 2000, it counts as hung from 7000 on.
static bool SeenAsHung(const WindowRec &w)
{
    return w.answerDelayMs == kNeverAnswers && D().now - w.hungSince >= kHungAfterMs;
}

// Plays at most one queued action, the oldest that fits, where an empty call name or null target
// fits anything. The observer then runs on every wait, whether or not an action was played.
static void PlayInsideWait(const std::string &call, HWND target)
{
    auto &queue = D().insideWaits;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((it->call.empty() || it->call == call) && (!it->target || it->target == target)) {
            // Moved out and erased before it runs, because the action may itself push to or clear
            // this queue, which would invalidate the iterator.
            std::function<void()> action = std::move(it->action);
            queue.erase(it);
            action();
            break;
        }
    }
    if (D().waitObserver) {
        auto observer = D().waitObserver;  // may be replaced by what it plays
        observer(call, target);
    }
}

// Stricter than PlayInsideWait: the call name must match exactly, so an entry with an empty name
// is not taken as a wildcard. The entry's target is ignored and the observer is not called.
void PlaySentInside(const std::string &call)
{
    auto &queue = D().insideWaits;
    auto it = std::find_if(queue.begin(), queue.end(), [&](const InsideWait &w) { return w.call == call; });
    if (it == queue.end()) return;
    std::function<void()> action = std::move(it->action);
    queue.erase(it);
    action();
}

bool WaitForAnswer(HWND hwnd, const char *call, uint64_t timeoutMs, bool abortIfHung, uint64_t extraMs)
{
    WindowRec *w = Find(hwnd);
    if (!w || !OnOtherThread(*w)) return true;
    TakeAnsweredAsyncZOrder();  // the other threads run while the program waits
    bool never = w->answerDelayMs == kNeverAnswers;
    if (never && timeoutMs == kWaitForever) {
        std::fprintf(stderr, "simwin: %s waits forever on window %#llx, whose thread does not answer\n", call,
                     static_cast<unsigned long long>(Key(hwnd)));
        std::abort();
    }
    // A thread still inside a message another thread of the program sent it takes this one after that.
    uint64_t busyFor = w->busyUntil > D().now ? w->busyUntil - D().now : 0;
    uint64_t needed = never ? kWaitForever : busyFor + static_cast<uint64_t>(w->answerDelayMs) + extraMs;
    bool givesUp = abortIfHung && SeenAsHung(*w);
    uint64_t waited = givesUp ? 0 : std::min(needed, timeoutMs);
    bool answered = !givesUp && needed <= timeoutMs;
    D().waitsSeen.push_back({call, hwnd, waited, answered});
    ++D().waitDepth;
    PlayInsideWait(call, hwnd);
    --D().waitDepth;
    AdvanceTo(D().now + waited);
    return answered;
}

void TakeAsyncZOrder(WindowRec &w)
{
    std::vector<HWND> requests;
    // The list is emptied first, so each request is taken once; they are then applied oldest
    // first.
    requests.swap(w.asyncZOrder);
    for (HWND insertAfter : requests) PlaceInZOrder(w.handle, insertAfter);
}

void TakeAnsweredAsyncZOrder()
{
    for (auto &entry : D().windows) {
        WindowRec &w = entry.second;
        if (w.alive && !w.asyncZOrder.empty() && w.answerDelayMs != kNeverAnswers) TakeAsyncZOrder(w);
    }
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

// A program window gets the message directly, with no timeout applied. For another program's
// window the message is only added to its received list, so *result stays 0 even on success.
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result)
{
    Log("SendMessageTimeoutW", hwnd, {message, static_cast<long long>(wParam), lParam, flags, timeout});
    if (result) *result = 0;
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return 0;
    if (!OnOtherThread(*w)) {
        LRESULT answer = Send(hwnd, message, wParam, lParam, kProgramPid);
        if (result) *result = static_cast<DWORD_PTR>(answer);
        return 1;
    }
    if (!WaitForAnswer(hwnd, "SendMessageTimeoutW", timeout, (flags & SMTO_ABORTIFHUNG) != 0)) {
        Fail(ERROR_TIMEOUT);
        return 0;
    }
    // Looked up again because an action played inside the wait may have destroyed the window.
    if (!(w = Find(hwnd))) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    w->received.push_back({message, wParam, lParam, false, kProgramPid});
    return 1;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    Log("SetUnhandledExceptionFilter", nullptr, {reinterpret_cast<const void *>(filter)});
    LPTOP_LEVEL_EXCEPTION_FILTER previous = D().exceptionFilter;
    D().exceptionFilter = filter;
    return previous;
}

namespace sim {

void SetAnswerDelay(HWND hwnd, int ms)
{
    WindowRec *w = Find(hwnd);
    if (!w) return;
    if (ms == kNeverAnswers && w->answerDelayMs != kNeverAnswers) w->hungSince = D().now;
    w->answerDelayMs = ms;
    if (ms != kNeverAnswers) {
        TakeAsyncZOrder(*w);
        WakeThreadsWaitingOn(hwnd);
    }
}

void PushInsideWait(std::function<void()> action, const std::string &call, HWND target)
{
    D().insideWaits.push_back({call, target, std::move(action)});
}

size_t PendingInsideWaits() { return D().insideWaits.size(); }

void ClearInsideWaits() { D().insideWaits.clear(); }

void OnEveryWait(std::function<void(const std::string &call, HWND target)> observer)
{
    D().waitObserver = std::move(observer);
}

const std::vector<WaitSeen> &WaitsSeen() { return D().waitsSeen; }

void KillProgram()
{
    if (D().programRunning) throw ProcessEnded{0, true};
}

void CrashProgram()
{
    if (!D().programRunning) return;
    EXCEPTION_RECORD record{0xC0000005, 0, nullptr, nullptr};  // EXCEPTION_ACCESS_VIOLATION
    EXCEPTION_POINTERS pointers{&record, nullptr};
    // The filter's return value is ignored, and the process ends whatever it answers. The context
    // record it receives is null, so a filter can read only the exception record.
    if (D().exceptionFilter) D().exceptionFilter(&pointers);
    throw ProcessEnded{static_cast<int>(0xC0000005), true};
}

}  // namespace sim
