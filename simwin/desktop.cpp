// The desktop's state, its reset, the script of user actions and running the program.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <iterator>

namespace sim::detail {

Desktop &D()
{
    static Desktop desktop;
    static bool ready = false;
    if (!ready) {  // a test that never resets still starts from the default desktop
        // Set before the reset, which calls D() itself: the other way round, the two would call
        // each other without end.
        ready = true;
        sim::ResetDesktop();
    }
    return desktop;
}

uintptr_t NewHandleValue()
{
    uintptr_t value = D().nextHandle;
    D().nextHandle += 4;
    return value;
}

std::wstring Lower(const std::wstring &text)
{
    std::wstring out = text;
    for (wchar_t &c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

bool SameText(const std::wstring &a, const std::wstring &b) { return Lower(a) == Lower(b); }

// Returns the units copied without the terminator, cutting to fit: "hello" into a buffer of 4
// gives "hel" and 3. With no buffer or no room nothing is written, not even the terminator.
int CopyOut(const std::wstring &text, wchar_t *buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    int n = static_cast<int>(text.size());
    if (n > size - 1) n = size - 1;
    wmemcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = L'\0';
    return n;
}

// Tells a simulated call whether it must fail now, and uses up one failure. With a count of 2 two
// calls fail and the third goes through; a negative count is not used up and lasts until
// StopFailing or a reset. The error is written only when the result is true.
bool Injected(const char *name, DWORD *error)
{
    auto it = D().failures.find(name);
    if (it == D().failures.end() || it->second.remaining == 0) return false;
    if (it->second.remaining > 0) --it->second.remaining;
    *error = it->second.error;
    return true;
}

void Fail(DWORD error) { D().lastError = error; }

void PlayNextAction(const char *where)
{
    // Nothing else could wake the waiting program, so an empty script ends the test run here
    // instead of hanging it.
    if (D().script.empty()) {
        std::fprintf(stderr, "simwin: scenario ran out of actions (the program waits in %s)\n", where);
        std::fflush(stderr);
        std::abort();
    }
    // Taken off the script before it runs: an action can lead into a modal loop that plays the
    // next action, and would otherwise find itself at the front again.
    std::function<void()> action = std::move(D().script.front());
    D().script.pop_front();
    action();
}

// `idle` runs each time the loop finds nothing to do, before the next action plays.
bool RunModalLoop(const std::function<bool()> &open, const char *where, const std::function<void()> &idle)
{
    ++D().loopDepth;
    bool quit = false;
    while (open()) {
        MSG msg;
        if (!FetchReady(msg, nullptr, 0, 0)) {
            if (idle) idle();
            if (!open()) continue;
            PlayNextAction(where);
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;  // the modal loop ends and hands the quit on to the outer loop
            break;
        }
        D().messageTime = static_cast<LONG>(msg.time);
        Deliver(msg);
    }
    --D().loopDepth;
    if (quit) {
        D().quitPending = true;
    }
    return !quit;
}

static void InitMonitorsAndDesktopWindow()
{
    // The work area is 40 pixels shorter than the monitor at the bottom: 1040 of 1080.
    D().monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    WindowRec desk;
    desk.pid = kSystemPid;
    desk.className = L"#32769";
    desk.title = L"";
    desk.rect = {0, 0, 1920, 1080};
    desk.style = static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    desk.refusesStyleChanges = true;
    desk.handle = NewHandle<HWND>();
    D().desktopWindow = desk.handle;
    D().windows[Key(desk.handle)] = desk;
}

}  // namespace sim::detail

namespace sim {
using namespace detail;

// Queued actions, injected failures and the call log go as well, so a test sets those up after the
// reset.
void ResetDesktop()
{
    uintptr_t next = D().nextHandle;  // handles stay unique across resets too
    D() = Desktop();
    // Put back before the desktop is built again, as its window takes a new handle at once.
    D().nextHandle = next;
    InitMonitorsAndDesktopWindow();
    InitKernel();
    InitGdi();
    InitRegistry();
}

HINSTANCE ProgramInstance() { return D().programInstance; }

ProgramResult RunEntry(int(WINAPI *entry)(HINSTANCE, HINSTANCE, LPWSTR, int))
{
    ProgramResult result;
    D().programRunning = true;
    wchar_t commandLine[] = L"";
    try {
        result.exitCode = entry(D().programInstance, nullptr, commandLine, SW_SHOWDEFAULT);
    } catch (const ProcessEnded &ended) {
        result.exitCode = ended.exitCode;
        result.endedBySession = !ended.killed;
        result.killed = ended.killed;
    }
    D().programRunning = false;
    EndProgramThreads();
    D().loopDepth = 0;  // loops and waits the end of the process cut short
    D().waitDepth = 0;
    TakeAnsweredAsyncZOrder();  // posted moves outlive the process that posted them
    result.leftAtExit = ReclaimProgramProcess();
    if (result.killed || result.endedBySession) {  // the system frees a dead process's GDI and menu objects; its tray icon goes
        D().trayIcons.clear();  // when the pointer passes over it
        for (auto it = D().gdiObjects.begin(); it != D().gdiObjects.end();)
            it = it->second.stock ? std::next(it) : D().gdiObjects.erase(it);
        D().dcs.clear();
        D().menus.clear();
        D().menuTracking = false;
    }
    return result;
}

void PushAction(std::function<void()> action) { D().script.push_back(std::move(action)); }

// The elements of an initializer list are const, so they are copied here and not moved.
void PushActions(std::initializer_list<std::function<void()>> actions)
{
    for (const auto &action : actions) D().script.push_back(action);
}

size_t PendingActions() { return D().script.size(); }

// Delivers what is ready and returns; unlike RunModalLoop it never plays an action from the
// script.
void PumpMessages()
{
    MSG msg;
    while (FetchReady(msg, nullptr, 0, 0)) {
        if (msg.message == WM_QUIT) {
            D().quitPending = true;  // left for the program's own loop
            return;
        }
        Deliver(msg);
    }
}

void FailCall(const std::string &name, DWORD error, int times)
{
    static const char *const honoured[] = {
        "CreateMutexW", "RegisterClassExW", "CreateWindowExW", "RegisterWindowMessageW", "PostMessageW", "SetTimer",
        "GetCursorPos", "GetMonitorInfoW", "GetDpiForMonitor", "SetWindowsHookExW", "RegisterHotKey", "GetDC", "CreateFontW",
        "CreateSolidBrush", "CreateRoundRectRgn", "SetWindowRgn", "CreatePopupMenu", "MessageBoxW", "Shell_NotifyIconW",
        "GetClassNameW", "RegGetValueW", "RegOpenKeyExW", "RegCreateKeyExW", "RegSetValueExW", "RegDeleteValueW", "SystemParametersInfoW"};
    bool known = false;
    for (const char *h : honoured) known = known || name == h;
    if (!known) {  // a failure that nothing would inject is a mistake in the test
        std::fprintf(stderr, "simwin: FailCall(\"%s\"): no such call can be made to fail\n", name.c_str());
        std::abort();
    }
    D().failures[name] = Failure{error, times};
}

void StopFailing(const std::string &name) { D().failures.erase(name); }

// Asks each top-level window of the program first and tells them the outcome afterwards, as one
// refusal changes it for all.
void EndSession(bool cancelled, LPARAM reason)
{
    D().sessionAnswers.clear();
    // A copy, because the handlers that run below can destroy windows or change the z-order; each
    // handle is looked up again before it is used.
    std::vector<HWND> tops;
    for (HWND h : D().zorder) {
        WindowRec *w = Find(h);
        if (w && IsProgramWindow(*w)) tops.push_back(h);
    }
    bool allAgreed = true;
    for (HWND h : tops) {
        if (!Find(h)) continue;
        LRESULT answer = Send(h, WM_QUERYENDSESSION, 0, reason, kSystemPid);
        D().sessionAnswers.push_back({h, answer});
        if (!answer) allAgreed = false;
    }
    bool ends = !cancelled && allAgreed;
    // A window that refused is told nothing. If one answers 1 and another 0, the first gets
    // WM_ENDSESSION with FALSE and the second gets no message.
    for (const SessionAnswer &a : D().sessionAnswers) {
        if (Find(a.hwnd) && a.answer) Send(a.hwnd, WM_ENDSESSION, ends ? TRUE : FALSE, reason, kSystemPid);
    }
    // Caught in RunEntry, which reports it as the end of the session. With no program running
    // there is nothing to unwind, and the call just returns.
    if (ends && D().programRunning) throw ProcessEnded{0};
}

const std::vector<SessionAnswer> &SessionAnswers() { return D().sessionAnswers; }

namespace act {
std::function<void()> TurnWheel(POINT pt, int delta, bool horizontal)
{
    // Arguments are captured by value, since the action runs long after this call has returned.
    // The sim:: is needed here and below: without it the name would mean this function, which only
    // builds another action.
    return [=] { sim::TurnWheel(pt, delta, horizontal); };
}
std::function<void()> PressHotkey(UINT modifiers, UINT vk, int repeats)
{
    return [=] { sim::PressHotkey(modifiers, vk, repeats); };
}
std::function<void()> AdvanceClock(UINT ms)
{
    return [=] { sim::AdvanceClock(ms); };
}
std::function<void()> ClickTrayIcon(Button button)
{
    return [=] { sim::ClickTrayIcon(button); };
}
std::function<void()> ChooseMenuItem(UINT_PTR id)
{
    return [=] { sim::ChooseMenuItem(id); };
}
std::function<void()> DismissMenu()
{
    return [] { sim::DismissMenu(); };
}
std::function<void()> CloseMessageBox(int result)
{
    return [=] { sim::CloseMessageBox(result); };
}
std::function<void()> RestartTaskbar()
{
    return [] { sim::RestartTaskbar(); };
}
std::function<void()> EndSession(bool cancelled)
{
    return [=] { sim::EndSession(cancelled); };
}
std::function<void()> SendFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return [=] { sim::SendFromOtherProcess(hwnd, message, wParam, lParam); };
}
std::function<void()> PostFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return [=] { sim::PostFromOtherProcess(hwnd, message, wParam, lParam); };
}
std::function<void()> CloseWindowOfClass(const std::wstring &className)
{
    // The window is looked up when the action runs, so it need not exist yet when the script is
    // written.
    return [=] { sim::PostFromOtherProcess(sim::FindWindowOfClass(className), WM_CLOSE, 0, 0); };
}
}  // namespace act

}  // namespace sim
