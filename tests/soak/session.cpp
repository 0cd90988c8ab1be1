#include "tests/soak/session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <vector>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/soak/invariants.h"
#include "tests/soak/random.h"
#include "tests/soak/random_desktop.h"
#include "tests/support/program_memory.h"
#include "tests/support/program_windows.h"

namespace soak {

namespace {

enum class Ending { MenuExit, CloseMessage, SessionEnd };

const char *Name(Ending ending)
{
    switch (ending) {
    case Ending::MenuExit: return "exit from the tray menu";
    case Ending::CloseMessage: return "WM_CLOSE from another program";
    default: return "logoff that goes ahead";
    }
}

const sim::MenuShown *OpenMenu()
{
    for (const sim::MenuShown &menu : sim::MenusShown())
        if (menu.open) return &menu;
    return nullptr;
}

bool BoxOpen()
{
    for (const sim::MessageBoxShown &box : sim::MessageBoxesShown())
        if (box.open) return true;
    return false;
}


HWND RootOf(HWND hwnd)
{
    while (HWND parent = sim::Inspect(hwnd).parent) hwnd = parent;
    return hwnd;
}

std::string Hex(uintptr_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(value));
    return text;
}
std::string Hex(HWND hwnd) { return Hex(reinterpret_cast<uintptr_t>(hwnd)); }

void WriteAll(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The child's report: "passed events restored" on the first line, the failure after it.
void WriteOutcome(int fd, const SessionOutcome &outcome)
{
    std::string failure = outcome.failure.substr(0, 16000);  // the pipe holds it all before the parent reads
    WriteAll(fd, (outcome.passed ? "1 " : "0 ") + std::to_string(outcome.events) + " " +
                     std::to_string(outcome.windowsRestored) + " " + std::to_string(outcome.finalState) + "\n" +
                     failure);
}

unsigned long long HashText(const std::string &text)
{
    unsigned long long hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The requests of a wheel burst, as the hook posts them: queued together unless the session plays
// them one by one. Their windows are chosen as the burst begins, as the hook would have found them.
struct BurstTurn {
    HWND target = nullptr;
    int delta = 0;
    UINT hotkeyVk = 0;  // not 0: a hotkey press in between instead of a turn
};

class Session {
public:
    Session(const SessionConfig &config, int reportFd)
        : config_(config), reportFd_(reportFd), random_(config.seed), forgeries_(config.seed ^ 0xF0F6E5ull),
          styleWrites_(config.seed ^ 0x57A1E5ull) {}
    void Run();

private:
    void Step();
    void PlayEvent();
    void PlayMenuEvent(const sim::MenuShown &menu);
    void Wheel();
    void WheelBurst();
    void PlayBurstTurn(const BurstTurn &turn);
    std::string DescribeState() const;
    void Hotkey();
    void DestroyAfterPost();
    void DestroyOne();
    void FillTable();
    void OpenTrayMenu();
    void CommandFromOutside();
    void ForgedMessage();
    void Taskbar();
    void LogoffCancelled();
    void Clock();
    void OtherProgramHook();
    void SlowOrHung();
    void ForgedStamp();
    void InsideNextWait();
    void Kill();
    bool Answers(HWND hwnd) const;
    bool AnswersAtOnce(HWND hwnd) const;
    bool SlowOverStyle(HWND hwnd) const;
    void EndStyleDelays();
    void RestartAfterTheEnd();
    void BeginEnding();
    void CheckEnd(const sim::ProgramResult &result);
    void ExpectCommand(UINT id, const sim::MenuShown *menu);
    static HWND ItemWindow(const sim::MenuShown *menu, UINT id);
    static const sim::MenuShown *LastClosedMenu();
    void ExpectHotkey(UINT vk, int posts);
    void ExpectStep(const TrackedWindow *slot, int deltaPercent);
    void ExpectWheelStep(const TrackedWindow *slot, int notches);
    int FollowWheelRequest(HWND target, LPARAM lParam);
    int FollowWheelPosts(size_t logMark);
    std::string CheckEffect() const;

    std::string HoldRandomKeys();
    std::string ChooseForeground();
    HWND RandomLiveWindow(bool trackedFirst = false);
    HWND RandomTarget();
    POINT RandomPointIn(HWND hwnd);
    void Check(const std::string &failure);
    [[noreturn]] void Fail(const std::string &what);
    void Note(const std::string &line);

    SessionConfig config_;
    int reportFd_;
    Random random_;
    Random forgeries_;  // of its own, so that the other events of a seed stay as they were
    Random styleWrites_;  // the same, for how long a window's style change takes
    InvariantChecker checker_;
    Expectations expected_;
    int eventLimit_ = 0;
    int events_ = 0;
    int restored_ = 0;
    int trackedAtExit_ = 0;
    Ending ending_ = Ending::CloseMessage;
    bool endingStarted_ = false;
    int endingSteps_ = 0;
    std::vector<HHOOK> otherHooks_;
    std::vector<std::string> trace_;
    std::map<HWND, int> answerDelays_;  // windows made slow or hung
    std::map<HWND, int> styleDelays_;   // windows whose WM_STYLECHANGING takes long
    size_t insideWaitsBefore_ = 0;      // pending inside-wait actions when the event was played
    int copies_ = 1;
    std::deque<BurstTurn> burstLeft_;  // turns still to play one by one
    unsigned long long finalState_ = 0;
    std::deque<bool> pendingRequeued_;  // per inside-wait action still to play: one the program posts again
    bool comparable_ = true;  // every burst met turns one by one and queued together alike
    bool copyStarting_ = true;  // the next step is the first of a new copy

    // What the event just played must have done, checked once the program has handled it.
    struct Effect {
        HWND freedWindow = nullptr;  // a per-window reset: the window its item named is not tracked
        bool allFreed = false;  // reset all
        HWND window = nullptr;  // a hotkey on this tracked window leaves it at...
        int opacity = -1;       // ...this opacity; 0: untracked
    } effect_;

    // The program's carried part of a wheel notch, followed request by request in the order they queue.
    struct WheelRemainder {
        HWND target = nullptr;
        int delta = 0;
        uint64_t time = 0;  // when the last request was queued
    } wheelRemainder_;
};

void Session::Run()
{
    sim::ResetDesktop();
    DesktopSetup setup = SetUpRandomDesktop(random_, checker_);
    if (config_.rememberPrograms) setup.description += RememberRandomPrograms(random_);
    expected_.hotkeys = 4 - setup.hotkeysTaken;
    expected_.trayIcon = !setup.taskbarDown;
    if (forgeries_.Chance(30))
        for (int i = forgeries_.Between(1, 3); i > 0; --i) ForgedStamp();
    eventLimit_ = 1 + random_.Below(config_.eventLimit);
    ending_ = random_.Pick({Ending::MenuExit, Ending::MenuExit, Ending::CloseMessage, Ending::CloseMessage,
                            Ending::SessionEnd});
    Note("desktop: " + setup.description + "; " + std::to_string(eventLimit_) + " events, then " + Name(ending_));
    sim::ProgramResult result;
    for (;;) {
        sim::PushAction([this] { Step(); });
        result = sim::RunProgram();
        if (!result.killed) break;
        ForgetProgramMemory();  // a new process
        expected_.menuOpen = false;
        ++copies_;
        copyStarting_ = true;
        Note("a new copy starts");
    }
    CheckEnd(result);
    RestartAfterTheEnd();
    SessionOutcome outcome;
    outcome.passed = true;
    outcome.events = events_;
    outcome.windowsRestored = restored_;
    outcome.finalState = finalState_;
    WriteOutcome(reportFd_, outcome);
}

// Played whenever the program waits for messages, so the previous event has been handled in full.
void Session::Step()
{
    expected_.menuOpen = OpenMenu() != nullptr || BoxOpen();  // a box may have opened inside the menu's loop
    Check(checker_.CheckBetweenEvents(expected_));
    if (copyStarting_) Check(checker_.CheckForgedStampsRemoved());
    copyStarting_ = false;
    for (const std::wstring &text : checker_.OsdTextsOfLastCheck()) Note("  OSD: " + Narrow(text));
    if (sim::PendingInsideWaits() != insideWaitsBefore_) effect_ = Effect{};  // a message came inside a wait
    Check(CheckEffect());
    effect_ = Effect{};
    if (!burstLeft_.empty()) {  // not an event of its own: the session draws nothing for it
        BurstTurn turn = burstLeft_.front();
        burstLeft_.pop_front();
        sim::PushAction([this] { Step(); });
        return PlayBurstTurn(turn);
    }
    if (events_ >= eventLimit_) {
        BeginEnding();
        return;
    }
    sim::PushAction([this] { Step(); });  // first, in case the event runs a modal loop of its own
    ++events_;
    insideWaitsBefore_ = sim::PendingInsideWaits();
    if (forgeries_.Chance(3)) ForgedStamp();
    PlayEvent();
    if (sim::PendingInsideWaits() > insideWaitsBefore_) insideWaitsBefore_ = sim::PendingInsideWaits();
}

void Session::PlayEvent()
{
    if (const sim::MenuShown *menu = OpenMenu(); menu && random_.Chance(45)) return PlayMenuEvent(*menu);
    if (BoxOpen() && random_.Chance(35)) {
        sim::CloseMessageBox(random_.Pick({IDOK, IDCANCEL}));
        return Note("message box closed");
    }
    struct Weighted {
        int weight;
        void (Session::*play)();
    };
    static const Weighted events[] = {
        {28, &Session::Wheel},          {20, &Session::Hotkey},         {10, &Session::Clock},
        {6, &Session::WheelBurst},
        {5, &Session::DestroyAfterPost}, {4, &Session::DestroyOne},      {5, &Session::OpenTrayMenu},
        {4, &Session::CommandFromOutside}, {4, &Session::ForgedMessage}, {2, &Session::Taskbar},
        {2, &Session::LogoffCancelled}, {1, &Session::FillTable},       {1, &Session::OtherProgramHook},
        {3, &Session::SlowOrHung},      {4, &Session::InsideNextWait},  {1, &Session::Kill},
    };
    int total = 9;  // the rest: a new window (6) or a new foreground window (3)
    for (const Weighted &e : events) total += e.weight;
    int pick = random_.Below(total);
    for (const Weighted &e : events) {
        if (pick < e.weight) return (this->*e.play)();
        pick -= e.weight;
    }
    if (pick < 6) {
        std::string kind;
        HWND w = CreateRandomWindow(random_, checker_, &kind);
        return Note("new window " + Hex(w) + " [" + kind + "]");
    }
    Note("foreground: " + ChooseForeground());
}

void Session::PlayMenuEvent(const sim::MenuShown &menu)
{
    if (random_.Chance(12)) {
        sim::DismissMenu();
        return Note("menu dismissed");
    }
    std::vector<sim::MenuItem> items = menu.items;
    for (const auto &submenu : menu.submenus) items.insert(items.end(), submenu.second.begin(), submenu.second.end());
    std::vector<UINT_PTR> ids;
    for (const sim::MenuItem &item : items)
        if (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id != IDM_EXIT && item.id != IDM_RESTART_AS_ADMIN &&
            (config_.rememberPrograms || item.id != IDM_REMEMBER_PROGRAMS))
            ids.push_back(item.id);
    UINT_PTR id = random_.Pick(ids);
    for (const sim::MenuItem &item : items)
        if (item.id == id && !(item.flags & MF_GRAYED)) ExpectCommand(static_cast<UINT>(id), &menu);
    sim::ChooseMenuItem(id);
    Note("menu item " + std::to_string(id) + " chosen");
}

std::string Session::HoldRandomKeys()
{
    sim::ReleaseAllKeys();
    bool ctrl = false, shift = false, alt = false;
    int kind = random_.Below(100);
    if (kind < 70) ctrl = shift = true;
    else if (kind < 78) ctrl = shift = alt = true;
    else if (kind < 84) ctrl = true;
    else if (kind < 90) shift = true;
    else if (kind >= 95) shift = alt = true;
    std::string held;
    if (ctrl) sim::HoldKey(random_.Pick({VK_CONTROL, VK_LCONTROL, VK_RCONTROL})), held += "ctrl+";
    if (shift) sim::HoldKey(random_.Pick({VK_SHIFT, VK_LSHIFT, VK_RSHIFT})), held += "shift+";
    if (alt) sim::HoldKey(random_.Pick({VK_MENU, VK_LMENU, VK_RMENU})), held += "alt+";
    if (ctrl && shift && !alt && random_.Chance(10)) sim::HoldKey(VK_LWIN), held += "win+";  // not looked at
    return held.empty() ? "no keys" : held.substr(0, held.size() - 1);
}

HWND Session::RandomLiveWindow(bool trackedFirst)
{
    if (trackedFirst) {
        std::vector<HWND> tracked;
        for (const TrackedWindow &slot : g_trackedWindows)
            if (slot.inUse && sim::Inspect(slot.hwnd).exists) tracked.push_back(slot.hwnd);
        if (!tracked.empty() && random_.Chance(60)) return random_.Pick(tracked);
    }
    std::vector<HWND> live;
    for (HWND h : checker_.LiveWindows())
        if (h != sim::DesktopWindow()) live.push_back(h);
    return live.empty() ? nullptr : random_.Pick(live);
}

POINT Session::RandomPointIn(HWND hwnd)
{
    RECT r = sim::Inspect(hwnd).rect;
    if (r.right <= r.left || r.bottom <= r.top) return {r.left, r.top};
    return {random_.Between(r.left, r.right - 1), random_.Between(r.top, r.bottom - 1)};
}

// Any window a request can name: foreign, child, vanished, none, the program's own, the desktop.
HWND Session::RandomTarget()
{
    int kind = random_.Below(100);
    if (kind < 50) return RandomLiveWindow(true);
    if (kind < 60) {
        std::vector<HWND> gone = checker_.GoneWindows();
        return gone.empty() ? nullptr : random_.Pick(gone);
    }
    if (kind < 70) return nullptr;
    if (kind < 85) {
        std::vector<HWND> own = sim::ProgramWindows();
        return own.empty() ? nullptr : random_.Pick(own);
    }
    if (kind < 93) return sim::DesktopWindow();
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0xDEAD0));  // a handle nothing ever had
}

std::string Session::ChooseForeground()
{
    HWND target = RandomTarget();
    if (random_.Chance(10)) return "unchanged";
    sim::SetForeground(target);
    return Hex(target);
}

void Session::Wheel()
{
    std::string keys = HoldRandomKeys();
    int delta = random_.Chance(20) ? random_.Between(-32768, 32767)
                                   : random_.Pick({-120, 120, -240, 360, 0, 30, -30, 32767, -32767, -32768, 60,
                                                   -119, 119, 200, -1});
    bool horizontal = random_.Chance(5);
    HWND over = random_.Chance(75) ? RandomLiveWindow(true) : nullptr;
    POINT pt = over ? RandomPointIn(over) : POINT{random_.Between(-100, 2020), random_.Between(-100, 1180)};
    size_t mark = sim::CallLog().size();
    bool swallowed = sim::TurnWheel(pt, delta, horizontal);
    int notches = FollowWheelPosts(mark);
    if (swallowed && otherHooks_.empty())  // the program's hook took it: the request is in the queue
        ExpectWheelStep(FindTrackedWindow(RootOf(WindowFromPoint(pt))), notches);
    Note(keys + (horizontal ? " horizontal" : "") + " wheel " + std::to_string(delta) + " at " +
         std::to_string(pt.x) + "," + std::to_string(pt.y) + (over ? " over " + Hex(over) : "") +
         (swallowed ? ", swallowed" : ""));
}

// A fast wheel: turns over one window, now and then one over another window or a hotkey between.
void Session::WheelBurst()
{
    HWND target = RandomLiveWindow(true);
    if (!target) return Wheel();
    HWND other = RandomLiveWindow(false);
    sim::SetForeground(target);
    std::vector<BurstTurn> turns(static_cast<size_t>(random_.Between(2, 40)));
    for (BurstTurn &turn : turns) {
        int kind = random_.Below(100);
        if (kind < 5) {
            turn.hotkeyVk = random_.Pick({VK_NEXT, VK_PRIOR});
            continue;
        }
        turn.target = RootOf(kind < 12 && other ? other : target);
        turn.delta = random_.Pick({-120, 120, -120, 120, -240, 240, -360, -30, 30, -60, 60, -40, 40, 200, -200, -119,
                                   0, 32767, -32768});
    }
    // Turns one by one wait more often (and the clock runs on by other amounts with a slow window).
    // One message inside the first wait meets the turns alike either way, unless the program posts
    // it again: it then waits behind all turns queued, or behind the first alone. A second message
    // comes in a later wait. Such sessions may end otherwise and are not compared.
    while (pendingRequeued_.size() > sim::PendingInsideWaits()) pendingRequeued_.pop_front();  // played, oldest first
    bool sameWaits = pendingRequeued_.empty() || (pendingRequeued_.size() == 1 && !pendingRequeued_.front());
    bool sameEitherWay = sameWaits && AnswersAtOnce(target) && (!other || AnswersAtOnce(other));
    if (!sameEitherWay) comparable_ = false;
    Note("wheel burst of " + std::to_string(turns.size()) + " over " + Hex(target) +
         (config_.turnsOneByOne ? ", one by one" : ", queued together") + (sameEitherWay ? "" : ", not compared"));
    if (config_.turnsOneByOne) {
        burstLeft_.assign(turns.begin(), turns.end());
        return;
    }
    for (const BurstTurn &turn : turns) PlayBurstTurn(turn);
}

void Session::PlayBurstTurn(const BurstTurn &turn)
{
    if (turn.hotkeyVk) {
        int posts = sim::PressHotkey(MOD_CONTROL | MOD_ALT, turn.hotkeyVk);
        if (config_.turnsOneByOne) ExpectHotkey(turn.hotkeyVk, posts);
        return Note("  hotkey vk " + Hex(turn.hotkeyVk) + ", " + std::to_string(posts) + " posted");
    }
    sim::PostFromOtherProcess(MainWindow(), WM_WHEEL_REQUEST, reinterpret_cast<WPARAM>(turn.target), turn.delta);
    int notches = FollowWheelRequest(turn.target, turn.delta);
    if (config_.turnsOneByOne) ExpectWheelStep(FindTrackedWindow(turn.target), notches);
    Note("  request " + std::to_string(turn.delta) + " for " + Hex(turn.target));
}

// What turns queued together must leave exactly as turns one by one do.
std::string Session::DescribeState() const
{
    // Handles are not compared: the OSD's shows use up handle values too, more of them one by one.
    // Nor are attributes that can't be read: a window passed through 95% on its way back keeps them.
    std::string text;
    std::vector<HWND> live = checker_.LiveWindows();
    for (size_t i = 0; i < live.size(); ++i) {
        HWND h = live[i];
        WindowState state = ReadState(h);
        text += std::to_string(i) + " " + Hex(static_cast<uintptr_t>(state.exStyle)) + (state.topmost ? " topmost" : "");
        if (state.layeredSet)
            text += " key " + Hex(state.colorKey) + " alpha " + std::to_string(state.alpha) + " flags " +
                    std::to_string(state.layeredFlags);
        for (const auto &[name, value] : sim::PropsOf(h))
            text += " " + Narrow(name) + "=" + Hex(reinterpret_cast<uintptr_t>(value));
        text += "\n";
    }
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        const TrackedWindow &slot = g_trackedWindows[i];
        // Nor slots whose window is gone: the next sweep frees them, and when it comes depends on when
        // its timer was last started. A put-back at 100% of the only window changed stops the timer,
        // and the next turn starts it again; turns queued together make such a put-back and the turn
        // after it in one write, and leave the timer running.
        auto window = std::find(live.begin(), live.end(), slot.hwnd);
        if (slot.inUse && window != live.end())
            text += "slot " + std::to_string(i) + " window " + std::to_string(window - live.begin()) + " " +
                    std::to_string(slot.opacityPercent) + (slot.ghost ? " ghost\n" : "\n");
    }
    sim::WindowView osd = sim::Inspect(OsdWindow());
    text += "osd " + std::string(osd.visible ? "shown " : "hidden ") + std::to_string(osd.rect.left) + "," +
            std::to_string(osd.rect.top) + " " + std::to_string(osd.rect.right - osd.rect.left);
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = log.size(); i-- > 0;) {
        if (log[i].name == "DrawTextW" && !log[i].texts.empty()) {
            text += " \"" + Narrow(log[i].texts[0]) + "\"";
            break;
        }
    }
    return text;
}

void Session::Hotkey()
{
    std::string foreground = ChooseForeground();
    UINT vk = random_.Chance(5) ? VK_INSERT : random_.Pick({VK_NEXT, VK_PRIOR, VK_HOME, VK_END});
    int posts = sim::PressHotkey(MOD_CONTROL | MOD_ALT, vk, random_.Between(1, 3));
    ExpectHotkey(vk, posts);
    Note("hotkey vk " + Hex(vk) + " on foreground " + foreground + ", " + std::to_string(posts) + " posted");
}

// The window goes away after the request for it was posted and before the program handles it.
void Session::DestroyAfterPost()
{
    HWND victim = RandomLiveWindow(true);
    if (!victim) return Wheel();
    std::string how;
    if (random_.Chance(50)) {
        sim::ReleaseAllKeys();
        sim::HoldKeys({VK_CONTROL, VK_SHIFT});
        POINT pt = RandomPointIn(victim);  // drawn before the delta: arguments have no order
        size_t mark = sim::CallLog().size();
        sim::TurnWheel(pt, random_.Pick({-120, 120}));
        FollowWheelPosts(mark);
        how = "wheel";
    } else {
        sim::SetForeground(victim);
        sim::PressHotkey(MOD_CONTROL | MOD_ALT, random_.Pick({VK_NEXT, VK_PRIOR, VK_HOME, VK_END}));
        how = "hotkey";
    }
    HWND gone = random_.Chance(70) ? RootOf(victim) : victim;
    sim::DestroyForeignWindow(gone);
    Note(how + " on " + Hex(victim) + ", then " + Hex(gone) + " destroyed before the program handles it");
}

void Session::DestroyOne()
{
    HWND victim = RandomLiveWindow(true);
    if (!victim) return Clock();
    sim::DestroyForeignWindow(victim);
    Note("window " + Hex(victim) + " destroyed");
}

// New windows, each turned see-through at once, until the table is full and a few more ask for a slot.
void Session::FillTable()
{
    int inUse = 0;
    for (const TrackedWindow &slot : g_trackedWindows) inUse += slot.inUse != 0;
    int wanted = MAX_TRACKED_WINDOWS - inUse + random_.Between(1, 3);
    sim::ReleaseAllKeys();
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    for (int i = 0; i < wanted; ++i) {
        POINT centre;
        CreatePlainWindow(random_, checker_, &centre);
        size_t mark = sim::CallLog().size();
        sim::TurnWheel(centre, -120);
        FollowWheelPosts(mark);
    }
    Note("table filled: " + std::to_string(wanted) + " new windows stepped, " + std::to_string(inUse) + " slots in use before");
}

void Session::OpenTrayMenu()
{
    if (const sim::MenuShown *menu = OpenMenu()) return PlayMenuEvent(*menu);
    sim::Button button = random_.Chance(50) ? sim::Button::Left : sim::Button::Right;
    bool clicked = sim::ClickTrayIcon(button);
    Note(std::string("tray icon ") + (button == sim::Button::Left ? "left" : "right") + "-clicked" +
         (clicked ? "" : " (no icon)"));
}

// Menu command numbers as another program could post them, most for slots that may be stale.
void Session::CommandFromOutside()
{
    UINT id = random_.Chance(70) ? IDM_RESET_WINDOW_BASE + static_cast<UINT>(random_.Below(MAX_TRACKED_WINDOWS))
                                 : random_.Pick({0u, 1u, 99u, 100u, 101u, 102u, 105u, 999u, 1128u, 1200u, 0x7FFFu, 0xFFFFu});
    WORD high = random_.Pick<WORD>({0, 1, 0xFFFF});
    sim::PostFromOtherProcess(MainWindow(), WM_COMMAND, MAKEWPARAM(id, high), 0);
    ExpectCommand(id, LastClosedMenu());
    Note("WM_COMMAND " + std::to_string(id) + " (high word " + std::to_string(high) + ") posted from outside");
}

void Session::ForgedMessage()
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    switch (random_.Below(5)) {
    case 0:
        message = WM_WHEEL_REQUEST;
        wParam = reinterpret_cast<WPARAM>(RandomTarget());
        lParam = random_.Chance(30) ? static_cast<LPARAM>(random_.Next())
                                    : random_.Pick<LPARAM>({-120, 120, 0, 0x10078, -0x10000 + 120, -1, 32767});
        FollowWheelRequest(reinterpret_cast<HWND>(wParam), lParam);
        break;
    case 1: message = WM_HOTKEY, wParam = static_cast<WPARAM>(random_.Between(0, 6)); break;
    case 2: message = WM_TIMER, wParam = random_.Pick<WPARAM>({0, 1, 2, 3, 0x7FF0}); break;
    case 3:
        message = WM_TRAY_CALLBACK;
        wParam = 1;
        lParam = random_.Pick<LPARAM>({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                       WM_LBUTTONDBLCLK, WM_CONTEXTMENU, 0x402, 0x405, MAKELPARAM(WM_LBUTTONUP, 1)});
        break;
    default: message = sim::RegisteredMessage(L"TaskbarCreated"); break;
    }
    sim::PostFromOtherProcess(MainWindow(), message, wParam, lParam);
    Note("message " + Hex(message) + " (" + Hex(wParam) + ", " + Hex(static_cast<uintptr_t>(lParam)) +
         ") posted from outside");
}

void Session::Taskbar()
{
    if (random_.Chance(70)) {
        sim::RestartTaskbar();
        expected_.trayIcon = true;
        return Note("taskbar restarted");
    }
    bool up = !expected_.trayIcon;
    sim::SetTaskbarRunning(up);
    expected_.trayIcon = up;
    Note(up ? "taskbar up" : "taskbar down");
}

void Session::LogoffCancelled()
{
    int tracked = checker_.LiveTrackedWindows();
    LPARAM reason = random_.Pick<LPARAM>({0, static_cast<LPARAM>(ENDSESSION_LOGOFF), ENDSESSION_CLOSEAPP,
                                          static_cast<LPARAM>(ENDSESSION_CRITICAL)});
    sim::EndSession(true, reason);
    Note("logoff query answered, then cancelled, with " + std::to_string(tracked) + " windows changed");
    for (const sim::SessionAnswer &answer : sim::SessionAnswers())
        if (answer.answer != TRUE) Fail("window " + Hex(answer.hwnd) + " did not answer TRUE to WM_QUERYENDSESSION");
    Check(checker_.CheckAllPutBack("after a logoff query", true));
    restored_ += tracked;
}

void Session::Clock()
{
    UINT ms = random_.Chance(30) ? static_cast<UINT>(random_.Between(0, 20000))
                                 : random_.Pick({1u, 500u, 1099u, 1100u, 1101u, 4999u, 5000u, 5001u, 12000u});
    sim::AdvanceClock(ms);
    Note("clock +" + std::to_string(ms) + " ms");
}

void Session::OtherProgramHook()
{
    if (otherHooks_.empty() || random_.Chance(60)) {
        sim::HookAnswer answer = random_.Chance(50) ? sim::HookAnswer::Swallow : sim::HookAnswer::PassOn;
        otherHooks_.push_back(sim::InstallOtherProcessHook(answer));
        return Note(answer == sim::HookAnswer::Swallow ? "another program hooks the mouse, swallowing"
                                                        : "another program hooks the mouse, passing on");
    }
    sim::RemoveOtherProcessHook(otherHooks_.back());
    otherHooks_.pop_back();
    Note("another program unhooks the mouse");
}

bool Session::Answers(HWND hwnd) const
{
    if (SlowOverStyle(hwnd)) return false;  // its style writes run past the bound
    auto it = answerDelays_.find(hwnd);
    return it == answerDelays_.end() || (it->second != sim::kNeverAnswers && it->second <= 200);
}

static const int kSlowStyleMs = 3000;  // a WM_STYLECHANGING handler measured under Wine

bool Session::SlowOverStyle(HWND hwnd) const
{
    auto it = styleDelays_.find(hwnd);
    return it != styleDelays_.end() && it->second > static_cast<int>(ANSWER_BOUND_MS);
}

// A handler that was running when the program ended runs to its end first.
void Session::EndStyleDelays()
{
    bool any = false;
    for (auto &entry : styleDelays_) {
        sim::SetStyleChangingDelay(entry.first, 0);
        any = any || entry.second != 0;
    }
    styleDelays_.clear();
    if (any) sim::AdvanceClock(kSlowStyleMs);
}

bool Session::AnswersAtOnce(HWND hwnd) const
{
    for (HWND h : {hwnd, RootOf(hwnd)}) {
        auto it = answerDelays_.find(h);
        if (it != answerDelays_.end() && it->second != 0) return false;
        auto style = styleDelays_.find(h);
        if (style != styleDelays_.end() && style->second != 0) return false;
    }
    return true;
}

// A window's thread becomes slow, stops answering, or answers again.
void Session::SlowOrHung()
{
    HWND hwnd = RandomLiveWindow(true);
    if (!hwnd) return Clock();
    int delay = random_.Pick({0, 0, 10, 300, sim::kNeverAnswers, sim::kNeverAnswers});
    sim::SetAnswerDelay(hwnd, delay);
    answerDelays_[hwnd] = delay;
    // A window that answers at once may still take long over a style change.
    // Once slow, it stays so: a write it was sent may still be in its handler.
    int styleDelay = std::max(styleDelays_[hwnd], styleWrites_.Pick({0, 0, 0, kSlowStyleMs}));
    sim::SetStyleChangingDelay(hwnd, styleDelay);
    styleDelays_[hwnd] = styleDelay;
    checker_.SetNotAnswering(hwnd, !Answers(hwnd));
    Note("window " + Hex(hwnd) + (delay == sim::kNeverAnswers ? " stops answering" : " answers after " +
                                  std::to_string(delay) + " ms") +
         (styleDelay ? ", " + std::to_string(styleDelay) + " ms over a style change" : ""));
}

// Another program writes the program's stamp on a window the program has not changed, with values
// the program could not have left there.
void Session::ForgedStamp()
{
    std::vector<HWND> untouched;
    for (HWND h : checker_.LiveWindows())
        if (!FindTrackedWindow(h) && sim::PropsOf(h).empty()) untouched.push_back(h);
    if (untouched.empty()) return;
    HWND hwnd = forgeries_.Pick(untouched);
    checker_.SetForged(hwnd);
    Note("another program stamps " + Hex(hwnd) + ": " + ForgeStamp(forgeries_, hwnd));
}

// A message reaches the program inside its next call that waits on another program's window.
void Session::InsideNextWait()
{
    std::function<void()> action;
    std::string what;
    int kind = random_.Below(8);
    switch (kind) {
    case 0: action = [] { sim::EndSession(true, ENDSESSION_LOGOFF); }, what = "a logoff query"; break;
    case 1:
        action = [] { sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, IDM_RESET_ALL, 0); };
        what = "\"Reset all windows\"";
        break;
    case 2: {
        WPARAM id = IDM_RESET_WINDOW_BASE + static_cast<WPARAM>(random_.Below(4));
        action = [id] { sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, id, 0); };
        what = "menu command " + std::to_string(id);
        break;
    }
    case 3: action = [] { sim::SendFromOtherProcess(MainWindow(), WM_TIMER, TIMER_SWEEP, 0); }, what = "a sweep"; break;
    case 4: {
        WPARAM id = static_cast<WPARAM>(random_.Between(1, 4));
        action = [id] { sim::SendFromOtherProcess(MainWindow(), WM_HOTKEY, id, 0); };
        what = "hotkey " + std::to_string(id);
        break;
    }
    case 5: {
        HWND target = RandomLiveWindow(true);
        action = [this, target] {
            FollowWheelRequest(target, -120);  // handled right after the call it arrives in
            sim::SendFromOtherProcess(MainWindow(), WM_WHEEL_REQUEST, (WPARAM)target, -120);
        };
        what = "a wheel request for " + Hex(target);
        break;
    }
    case 6:
        action = [] { sim::SendFromOtherProcess(MainWindow(), sim::RegisteredMessage(L"TaskbarCreated"), 0, 0); };
        what = "\"TaskbarCreated\"";
        break;
    default: {
        HWND victim = RandomLiveWindow(true);
        action = [victim] { sim::DestroyForeignWindow(victim); };
        what = "the end of window " + Hex(victim);
        break;
    }
    }
    sim::PushInsideWait(action);
    // Posted again by the program, as a request that came inside a wait: it then waits its turn
    // behind whatever is queued.
    bool requeued = kind >= 1 && kind <= 5;
    pendingRequeued_.push_back(requeued);
    Note(what + " inside the next call that waits");
}

// TerminateProcess: nothing of the program runs; the next copy finds the stamps.
void Session::Kill()
{
    if (OpenMenu() || BoxOpen()) return Clock();
    Note("the program is killed with " + std::to_string(checker_.LiveTrackedWindows()) + " windows changed");
    sim::ClearInsideWaits();
    pendingRequeued_.clear();
    sim::KillProgram();
}

// Windows that did not answer at the end keep their stamps: once they answer, the next start puts
// them back before it touches anything else.
void Session::RestartAfterTheEnd()
{
    bool any = !styleDelays_.empty();
    EndStyleDelays();
    for (auto &entry : answerDelays_) {
        if (!Answers(entry.first)) any = true;
        sim::SetAnswerDelay(entry.first, 0);
        checker_.SetNotAnswering(entry.first, false);
    }
    if (!any) return;
    Note("the windows answer again; the next copy starts");
    ForgetProgramMemory();
    sim::PushAction([this] {
        Check(checker_.CheckAllPutBack("at the next start", !config_.rememberPrograms));
        sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0);
    });
    sim::ProgramResult result = sim::RunProgram();
    if (result.exitCode != 0) Fail("the next copy ended with " + std::to_string(result.exitCode));
    Check(checker_.CheckAllPutBack("after the next copy", true));
}

// Played again until the program ends: a menu or help boxes may lie open, inside each other.
void Session::BeginEnding()
{
    if (!endingStarted_) {
        std::string state = DescribeState();
        finalState_ = comparable_ ? HashText(state) : 0;
        if (config_.verbose) std::fprintf(stderr, "state as the ending begins:\n%s\n", state.c_str());
        sim::ClearInsideWaits();
        pendingRequeued_.clear();
        if (random_.Chance(50)) {
            std::vector<HWND> answering;
            for (auto &entry : answerDelays_) {
                sim::SetAnswerDelay(entry.first, 0);
                answering.push_back(entry.first);
            }
            answerDelays_.clear();
            for (HWND hwnd : answering) checker_.SetNotAnswering(hwnd, !Answers(hwnd));  // slow over its style still
        }
    }
    if (!endingStarted_) Note(std::string("ending: ") + Name(ending_));
    endingStarted_ = true;
    if (++endingSteps_ > 100) Fail("the program did not end within 100 steps of its ending");
    if (ending_ == Ending::SessionEnd) {
        trackedAtExit_ = checker_.LiveTrackedWindows();
        sim::EndSession(false, static_cast<LPARAM>(ENDSESSION_LOGOFF));  // ends the process: does not return
        Fail("the session's end did not end the program");
    }
    if (ending_ == Ending::MenuExit) {
        auto again = [this] { BeginEnding(); };
        if (OpenMenu()) {  // beneath a help box, its command waits until the box is closed
            trackedAtExit_ = checker_.LiveTrackedWindows();
            sim::ChooseMenuItem(IDM_EXIT);
            sim::PushAction(again);
            return Note("Exit chosen");
        }
        if (BoxOpen()) {  // no menu open: the innermost modal loop is this box's
            sim::CloseMessageBox();
            sim::PushAction(again);
            return Note("message box closed");
        }
        if (sim::ClickTrayIcon(random_.Chance(50) ? sim::Button::Left : sim::Button::Right)) {
            sim::PushAction(again);
            return Note("tray icon clicked");
        }
        Note("no tray icon to click: WM_CLOSE instead");
    }
    trackedAtExit_ = checker_.LiveTrackedWindows();
    sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0);
}

void Session::CheckEnd(const sim::ProgramResult &result)
{
    if (!endingStarted_) Fail("the program ended before it was asked to");
    if (result.exitCode != 0) Fail("exit code " + std::to_string(result.exitCode));
    bool bySession = ending_ == Ending::SessionEnd;
    if (result.endedBySession != bySession) Fail("the program did not end the way it was asked to");
    if (bySession) {
        for (const sim::SessionAnswer &answer : sim::SessionAnswers())
            if (answer.answer != TRUE) Fail("window " + Hex(answer.hwnd) + " did not answer TRUE to the logoff");
    }
    Check(checker_.CheckAllPutBack(bySession ? "after the logoff" : "after the exit", true));
    if (!bySession) {
        const sim::Leftovers &left = result.leftAtExit;
        if (left.hooks || left.hotkeys || left.timers || left.mutexHandles || left.keyHandles)
            Fail("left at exit: " + std::to_string(left.hooks) + " hooks, " + std::to_string(left.hotkeys) +
                 " hotkeys, " + std::to_string(left.timers) + " timers, " + std::to_string(left.mutexHandles) +
                 " mutex handles, " + std::to_string(left.keyHandles) + " registry keys");
        if (sim::TrayIconCount() != 0) Fail("a tray icon stays after the exit");
        if (sim::LiveFonts() || sim::LiveBrushes() || sim::LiveDCs() || sim::LiveRegions() || sim::LiveMenus() ||
            sim::LiveIcons())
            Fail("fonts, brushes, device contexts, regions, menus or icons left after the exit");
    }
    restored_ += trackedAtExit_;
}

// Only when no message box is open: a box opened inside the menu's loop holds its command back.
// The menu whose items a command from outside names: the last one shown that has closed (one
// opened while another is open is not shown).
const sim::MenuShown *Session::LastClosedMenu()
{
    const std::vector<sim::MenuShown> &menus = sim::MenusShown();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it)
        if (!it->open) return &*it;
    return nullptr;
}

// The window that item `id` of `menu` named: the one whose title was read just before the item
// went in. Null when the menu had no such item.
HWND Session::ItemWindow(const sim::MenuShown *menu, UINT id)
{
    if (!menu) return nullptr;
    std::vector<long long> menus = {reinterpret_cast<long long>(menu->menu)};
    for (const auto &submenu : menu->submenus) menus.push_back(static_cast<long long>(submenu.first));
    HWND titled = nullptr;
    for (const sim::Call &call : sim::CallLog()) {
        if (call.name == "GetWindowTextW") titled = call.hwnd;
        bool item = call.name == "AppendMenuW" && call.args.size() > 2 && call.args[2] == id;
        if (item && std::find(menus.begin(), menus.end(), call.args[0]) != menus.end()) return titled;
    }
    return nullptr;
}

void Session::ExpectCommand(UINT id, const sim::MenuShown *menu)
{
    if (BoxOpen()) return;
    if (id >= IDM_RESET_WINDOW_BASE && id < IDM_RESET_WINDOW_BASE + MAX_TRACKED_WINDOWS)
        effect_.freedWindow = ItemWindow(menu, id);
    effect_.allFreed = id == IDM_RESET_ALL;
}

// One press on a window the program already tracks: the step, or the reset, it must give.
void Session::ExpectHotkey(UINT vk, int posts)
{
    HWND foreground = GetForegroundWindow();  // as the program will read it
    const TrackedWindow *slot = foreground ? FindTrackedWindow(RootOf(foreground)) : nullptr;
    if (posts != 1 || !slot || SlowOverStyle(slot->hwnd)) return;  // a write that runs over is finished later
    if (vk == VK_NEXT || vk == VK_PRIOR) return ExpectStep(slot, vk == VK_NEXT ? -5 : 5);
    if (vk == VK_HOME) effect_.window = slot->hwnd, effect_.opacity = Answers(slot->hwnd) ? 0 : slot->opacityPercent;
}

// The alpha alone, on a window that has the style the step needs and whose thread answered a check
// within the while before, is written without asking the thread again; a put-back always asks.
static bool StepGoesUnasked(const TrackedWindow *slot, int wanted)
{
    if (wanted >= 100 && !slot->ghost) return false;
    if (!slot->answered || static_cast<DWORD>(sim::Now()) - slot->answeredAt >= ANSWERED_LATELY_MS) return false;
    LONG exStyle = sim::Inspect(slot->hwnd).exStyle;
    LONG clickThrough = slot->ghost ? WS_EX_TRANSPARENT : slot->savedExStyle & WS_EX_TRANSPARENT;
    return (exStyle & WS_EX_LAYERED) && (exStyle & WS_EX_TRANSPARENT) == clickThrough;
}

void Session::ExpectStep(const TrackedWindow *slot, int deltaPercent)
{
    if (!slot || SlowOverStyle(slot->hwnd)) return;
    int wanted = slot->opacityPercent + deltaPercent;
    effect_.window = slot->hwnd;
    if (!Answers(slot->hwnd) && !StepGoesUnasked(slot, wanted)) {
        effect_.opacity = slot->opacityPercent;
        return;
    }
    effect_.opacity = wanted < 5 ? 5 : wanted < 100 ? wanted : slot->ghost ? 100 : 0;
}

// A turn only steps once the parts of notches it completes reach 120; another window, the other
// way or a request queued more than 500 ms after the one before starts afresh. Every request is
// followed as it is queued, so the clock now is its time.
int Session::FollowWheelRequest(HWND target, LPARAM lParam)
{
    int delta = static_cast<short>(LOWORD(lParam));
    WheelRemainder &left = wheelRemainder_;
    uint64_t now = sim::Now();
    if (left.target != target || (left.delta < 0 && delta > 0) || (left.delta > 0 && delta < 0) ||
        now - left.time > 500)
        left.delta = 0;
    left.time = now;
    left.target = target;
    left.delta += delta;
    int notches = left.delta / 120;
    left.delta %= 120;
    return notches;
}

// Follows the requests that the program's hook posted since `logMark`; the notches of the last.
int Session::FollowWheelPosts(size_t logMark)
{
    int notches = 0;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = logMark; i < log.size(); ++i) {
        const sim::Call &call = log[i];
        if (call.name == "PostMessageW" && call.args.size() == 3 && call.args[0] == WM_WHEEL_REQUEST)
            notches = FollowWheelRequest(reinterpret_cast<HWND>(static_cast<uintptr_t>(call.args[1])),
                                         static_cast<LPARAM>(call.args[2]));
    }
    return notches;
}

// A part of a notch leaves the window as it is.
void Session::ExpectWheelStep(const TrackedWindow *slot, int notches)
{
    if (notches != 0) return ExpectStep(slot, 5 * notches);
    if (slot) effect_.window = slot->hwnd, effect_.opacity = slot->opacityPercent;
}

std::string Session::CheckEffect() const
{
    if (effect_.freedWindow && FindTrackedWindow(effect_.freedWindow) && Answers(effect_.freedWindow))
        return Hex(effect_.freedWindow) + " still tracked after its reset command";
    if (effect_.allFreed)
        for (const TrackedWindow &slot : g_trackedWindows)
            if (slot.inUse && Answers(slot.hwnd)) return "a slot still in use after \"Reset all windows\"";
    if (!effect_.window) return "";
    const TrackedWindow *slot = FindTrackedWindow(effect_.window);
    int now = slot ? slot->opacityPercent : 0;
    if (now != effect_.opacity)
        return "the command on " + Hex(effect_.window) + " gave " + (slot ? std::to_string(now) + "%" : "no slot") +
               ", not " + (effect_.opacity ? std::to_string(effect_.opacity) + "%" : "no slot");
    return "";
}

void Session::Check(const std::string &failure)
{
    if (!failure.empty()) Fail(failure);
}

void Session::Fail(const std::string &what)
{
    std::string text = "seed " + std::to_string(config_.seed) + ", event " + std::to_string(events_) + " of " +
                       std::to_string(eventLimit_) + ": " + what + "\n  events so far (latest last):\n";
    size_t from = trace_.size() > 12 ? trace_.size() - 12 : 0;
    if (from > 0) text += "    " + trace_[0] + "\n    ...\n";
    for (size_t i = from; i < trace_.size(); ++i) text += "    " + trace_[i] + "\n";
    text += "  replay: " + ReplayCommand(config_) + "\n";
    SessionOutcome outcome;
    outcome.events = events_;
    outcome.windowsRestored = restored_;
    outcome.failure = text;
    WriteOutcome(reportFd_, outcome);
    std::fflush(stderr);
    _exit(1);
}

void Session::Note(const std::string &line)
{
    trace_.push_back(std::to_string(events_) + ": " + line);
    if (config_.verbose) std::fprintf(stderr, "%s\n", trace_.back().c_str());
}

}  // namespace

void RunSessionHere(const SessionConfig &config, int reportFd)
{
    Session session(config, reportFd);
    session.Run();
}

std::string ReplayCommand(const SessionConfig &config)
{
    return "tools/soak.sh --replay " + std::to_string(config.seed) + " --events " + std::to_string(config.eventLimit) +
           (config.turnsOneByOne ? " --one-by-one 1" : "") + (config.rememberPrograms ? " --remember 1" : "");
}

}  // namespace soak
