// Internal state of the simulated desktop, shared by the simwin/*.cpp files (not for tests).
#pragma once
#include "simwin.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sim::detail {

struct WindowRec {
    HWND handle = nullptr;
    DWORD pid = 0;
    std::wstring className;
    std::wstring title;
    RECT rect{};
    LONG style = 0;
    LONG exStyle = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;        // GW_OWNER of a top-level window
    std::vector<HWND> children;  // top first
    bool alive = true;
    bool beingDestroyed = false;
    bool layeredSet = false;
    COLORREF colorKey = 0;
    BYTE alpha = 255;
    DWORD layeredFlags = 0;
    bool perPixel = false;
    bool refusesStyleChanges = false;
    bool refusesAttributes = false;
    int answerDelayMs = 0;     // how long its thread takes to answer a sent message; kNeverAnswers: hung
    uint64_t hungSince = 0;    // when it stopped answering
    int styleChangingMs = 0;   // what its WM_STYLECHANGING handler takes, beyond answering
    uint64_t busyUntil = 0;    // its thread handles a message a thread of the program sent until then
    std::vector<HWND> asyncZOrder;  // SWP_ASYNCWINDOWPOS requests it has not taken yet
    std::map<std::wstring, HANDLE> props;  // SetPropW entries, by name
    WNDPROC proc = nullptr;      // program windows and the desktop's own boxes/menus
    HBRUSH classBrush = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    bool invalid = false;
    bool erasePending = false;
    bool painting = false;
    HRGN region = nullptr;
    int redrawCount = 0;
    int paintsBegun = 0;
    int paintsEnded = 0;
    int paintMismatches = 0;
    std::vector<ReceivedMessage> received;
    std::vector<ReceivedMessage> droppedForRights;  // from a process with fewer rights, never delivered
    std::set<UINT> allowedFromFewerRights;          // ChangeWindowMessageFilterEx MSGFLT_ALLOW
    std::vector<PaintOp> paintOps;
};

struct ClassRec {
    std::wstring name;
    WNDCLASSEXW wc{};
    ATOM atom = 0;
};

struct TimerRec {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    uint64_t order = 0;
};

struct HookRec {
    HHOOK handle = nullptr;
    int idHook = 0;
    HOOKPROC proc = nullptr;
    DWORD pid = 0;
    HookAnswer otherAnswer = HookAnswer::PassOn;
    int calls = 0;
};

struct HookRun {
    std::vector<HHOOK> chain;
    size_t position = 0;
};

struct HotkeyRec {
    HWND hwnd = nullptr;
    int id = 0;
    UINT modifiers = 0;  // without MOD_NOREPEAT
    UINT vk = 0;
    bool noRepeat = false;
    DWORD pid = 0;
};

enum class GdiKind { Font, Brush, Region, Icon, Cursor, Bitmap };

struct GdiObject {
    GdiKind kind = GdiKind::Font;
    FontInfo font;
    COLORREF color = 0;
    RegionInfo region{};
    HWND ownerWindow = nullptr;  // a region handed to SetWindowRgn belongs to the system
    bool stock = false;          // shared or stock: never counted as live, deleting it does nothing
    int cx = 0, cy = 0;          // icon or bitmap size
    int bitCount = 0;            // bitmap
    std::wstring iconName;       // icon: what it shows ("shield" for the stock shield)
    std::wstring drawnIcon;      // bitmap: the name of the icon last drawn into it
};

struct DcRec {
    HWND hwnd = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ brush = nullptr;
    COLORREF textColor = 0;
    int bkMode = OPAQUE;
    bool fromPaint = false;
    bool memory = false;         // CreateCompatibleDC
    HGDIOBJ bitmap = nullptr;    // memory DC: the bitmap selected
};

struct MutexRec {
    DWORD ownerPid = 0;
    int ownerCount = 0;
    int programHandles = 0;
    bool heldByOther = false;
};

struct MenuRec {
    std::vector<MenuItem> items;
    DWORD style = 0;
};

struct TrayIconRec {
    NOTIFYICONDATAW data{};
};

struct RegValueRec {
    std::wstring name;
    RegValue value;
    uint64_t order = 0;  // when it was first set: RegEnumValueW lists values in this order
};

struct RegKey {
    std::wstring name;
    std::map<std::wstring, std::unique_ptr<RegKey>> subkeys;  // keyed by lower-case name
    std::map<std::wstring, RegValueRec> values;               // keyed by lower-case name
};

struct OpenKey {
    std::wstring path;  // below HKEY_CURRENT_USER, lower case
    REGSAM access = 0;
};

struct Failure {
    DWORD error = 0;
    int remaining = -1;  // -1: every call
};

struct ProcessEnded {
    int exitCode;
    bool killed = false;
};

struct InsideWait {
    std::string call;  // empty: any call that waits
    HWND target = nullptr;  // null: any window
    std::function<void()> action;
};

// A thread of the program, run as it starts: each call that waits on another program's thread becomes a
// step done at the virtual time that thread answers; calls that wait on nothing are steps at once.
struct ThreadStep {
    HWND waitOn = nullptr;          // the window it sends to and waits for; null: none
    bool styleChanging = false;     // the window's WM_STYLECHANGING handler time is added
    std::string call;               // as in the call log
    std::function<int()> action;    // what the call does once answered; returns how many steps after it to drop
};
struct ThreadRec {
    HANDLE handle = nullptr;
    std::deque<ThreadStep> steps;
    uint64_t due = 0;  // when the first step is done
    bool ended = false;
    bool handleOpen = true;
    size_t stepsDone = 0;
    size_t sentInStep = ~size_t{0};  // the step during which a message sent to the program last woke a wait
};

struct ProcessRec {
    std::wstring imagePath;
    uint64_t startTime = 0;  // FILETIME units
    bool alive = true;
    bool denied = false;  // OpenProcess refused
};

struct WinEventHookRec {
    HWINEVENTHOOK handle = nullptr;
    DWORD eventMin = 0, eventMax = 0;
    WINEVENTPROC proc = nullptr;
    DWORD flags = 0;
};

struct PendingWinEvent {
    DWORD event = 0;
    HWND hwnd = nullptr;
    DWORD pid = 0;  // of the window's process
};

struct Desktop {
    uintptr_t nextHandle = 0x10000;
    DWORD lastError = 0;
    uint64_t now = 0;
    uint64_t clockTarget = 0;
    LONG messageTime = 0;  // GetMessageTime: the time the last message taken was queued
    int loopDepth = 0;

    std::map<uintptr_t, WindowRec> windows;
    std::vector<HWND> zorder;  // top-level windows, top first, topmost band in front
    HWND desktopWindow = nullptr;
    std::vector<ClassRec> classes;
    ATOM nextAtom = 0xC000;
    std::map<std::wstring, UINT> registeredMessages;  // lower-case name
    UINT nextRegisteredMessage = 0xC000;

    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<TimerRec> timers;
    uint64_t timerOrder = 0;
    std::deque<std::function<void()>> script;

    POINT cursor{960, 540};
    std::map<int, bool> keysDown;
    HWND foreground = nullptr;
    std::vector<HookRec> hooks;  // most recent first
    std::vector<HookRun> hookRuns;
    std::vector<HotkeyRec> hotkeys;

    std::vector<Monitor> monitors;
    std::vector<HMONITOR> monitorHandles;  // one per monitor, same order
    int screenDpi = 96;
    DpiAwareness awareness = DpiAwareness::Unaware;
    bool dpiContextFunctionPresent = true;
    BOOL dpiContextFunctionResult = TRUE;
    int setProcessDpiAwareCalls = 0;
    std::vector<int> monitorDpis;  // by monitor index; 0 or missing: the screen dpi
    bool shcorePresent = true;
    HMODULE shcore = nullptr;

    std::map<uintptr_t, GdiObject> gdiObjects;
    std::map<uintptr_t, DcRec> dcs;
    HGDIOBJ stockFont = nullptr;
    HGDIOBJ stockBitmap = nullptr;
    std::map<uintptr_t, HICON> sharedIcons;  // LoadIconW/LoadCursorW resources, by kind and id
    std::vector<FontInfo> fontsCreated;

    std::map<std::wstring, MutexRec> mutexes;       // lower-case name
    std::map<uintptr_t, std::wstring> mutexHandles;  // program's handles
    std::wstring modulePath = L"C:\\Program Files\\Halvane\\Halvane.exe";
    HINSTANCE programInstance = nullptr;
    HMODULE user32 = nullptr;
    HMODULE kernel32 = nullptr;
    bool programRunning = false;
    bool programElevated = false;
    std::set<DWORD> elevatedPids;          // other processes with administrator rights
    bool messageFilterFunctionPresent = true;
    std::set<uintptr_t> tokenHandles;      // program's open token handles
    HMODULE shell32 = nullptr;
    bool stockIconFunctionPresent = true;
    bool shieldIconPresent = true;  // IDI_SHIELD in user32
    std::function<DWORD()> runasAnswer;
    std::vector<ProgramStart> programStarts;

    RegKey hkcu;
    uint64_t regValueOrder = 0;
    std::map<uintptr_t, OpenKey> openKeys;

    bool taskbarRunning = true;
    HWND taskbarWindow = nullptr;  // made once a test asks for it, again after each restart
    std::vector<TrayIconRec> trayIcons;
    std::map<DWORD, NOTIFYICONDATAW> lastTrayRecords;
    std::vector<Balloon> balloons;
    POINT trayClickPoint{1850, 1060};

    std::map<uintptr_t, MenuRec> menus;
    std::vector<MenuShown> menusShown;
    bool menuTracking = false;
    HMENU trackedMenu = nullptr;  // the menu on the screen, in trackedMenuRect
    RECT trackedMenuRect{};
    int menuRow = 0, menuSeparator = 0, menuFrame = 0;  // SetMenuMetrics; 0: Wine's at the dpi
    bool menuIdleNamesOwner = false;
    std::vector<MessageBoxShown> boxesShown;
    std::vector<size_t> openBoxes;  // indexes into boxesShown, innermost last

    std::deque<InsideWait> insideWaits;
    std::function<void(const std::string &, HWND)> waitObserver;
    int waitDepth = 0;
    std::vector<WaitSeen> waitsSeen;
    std::vector<ThreadRec> threads;
    int buildingThread = -1;  // index of the thread whose calls are being taken down; -1: the program's own
    LPTOP_LEVEL_EXCEPTION_FILTER exceptionFilter = nullptr;

    std::map<DWORD, ProcessRec> processes;
    std::map<uintptr_t, DWORD> processHandles;  // the program's OpenProcess handles, to the process id
    std::vector<WinEventHookRec> winEventHooks;
    std::deque<PendingWinEvent> winEvents;  // for the program's out-of-context hooks, not yet delivered
    int winEventsDelivered = 0;
    std::vector<SessionAnswer> sessionAnswers;
    std::map<std::string, Failure> failures;
    std::vector<Call> callLog;
};

Desktop &D();

// Handles: one counter for every kind, so no two objects ever share a value and none is reused.
uintptr_t NewHandleValue();
template <class H> H NewHandle() { return reinterpret_cast<H>(NewHandleValue()); }
inline uintptr_t Key(const void *handle) { return reinterpret_cast<uintptr_t>(handle); }

// Call log and failure injection.
struct LogArg {
    LogArg(long long n) : number(n) {}
    LogArg(const void *p) : number(static_cast<long long>(reinterpret_cast<uintptr_t>(p))) {}
    LogArg(const wchar_t *t, bool) : isText(true), text(t ? t : L"") {}
    bool isText = false;
    long long number = 0;
    std::wstring text;
};
inline LogArg Text(const wchar_t *t) { return LogArg(t, true); }
LogArg ResourceName(const wchar_t *name);
void Log(const char *name, HWND hwnd, std::initializer_list<LogArg> args = {});
bool Injected(const char *name, DWORD *error);
void Fail(DWORD error);  // SetLastError on behalf of a failing call

// Text helpers.
std::wstring Lower(const std::wstring &text);
bool SameText(const std::wstring &a, const std::wstring &b);
int CopyOut(const std::wstring &text, wchar_t *buffer, int size);

// Windows.
WindowRec *Find(HWND hwnd);  // live windows only
WindowRec &Create(WindowRec rec, bool topmost);
bool IsProgramWindow(const WindowRec &w);
bool IsVisible(const WindowRec &w);
HWND RootOf(HWND hwnd);
void DestroyTree(HWND hwnd, bool sendMessages);
void PlaceInZOrder(HWND hwnd, HWND insertAfter);
void Unlink(HWND hwnd);             // out of the z-order
void RaiseInBand(WindowRec &w);     // to the top of its band
void MoveBy(WindowRec &w, int dx, int dy);  // with its children
void SetTopmost(WindowRec &w, bool topmost);
void ApplyExStyle(WindowRec &w, LONG exStyle);
void Show(WindowRec &w, bool show, bool activate);  // WM_SHOWWINDOW, invalidation, activation
WindowRec *FindOrFail(HWND hwnd);                   // sets ERROR_INVALID_WINDOW_HANDLE when not found
Leftovers ReclaimProgramProcess();

// Waits on other programs' threads: the clock runs for as long as the thread takes to answer, and
// messages sent to the program meanwhile reach it; false when it did not answer within `timeoutMs`.
const uint64_t kWaitForever = ~uint64_t{0};
bool WaitForAnswer(HWND hwnd, const char *call, uint64_t timeoutMs, bool abortIfHung, uint64_t extraMs = 0);
bool OnOtherThread(const WindowRec &w);
void TakeAsyncZOrder(WindowRec &w);
void TakeAnsweredAsyncZOrder();  // every posted move of a thread that answers

// The program's other threads (simwin/threads.cpp).
bool OnWorkerThread();                 // the calls now made are a thread's, taken down as steps
void AddThreadStep(ThreadStep step);
void AdvanceTo(uint64_t t);            // the clock to t, with every thread step due by then done in time order
uint64_t NextThreadStepDue();          // kWaitForever: none
void WakeThreadsWaitingOn(HWND hwnd);  // its thread answers again
void EndProgramThreads();              // the process ended: what its threads had not done, they never do
bool CloseThreadHandle(HANDLE handle);  // false: not a thread's

// Messages.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD fromPid);
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD fromPid);
LRESULT Deliver(const MSG &msg);
LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool FetchReady(MSG &msg, HWND filter, UINT filterMin, UINT filterMax);
bool NextReady(MSG &msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);  // no waiting, no clock
void PlaySentInside(const std::string &call);  // the inside-wait actions named for exactly this call
void PlayNextAction(const char *where);
bool RunModalLoop(const std::function<bool()> &open, const char *where, const std::function<void()> &idle = nullptr);
void Invalidate(WindowRec &w, bool erase);
void PaintNow(WindowRec &w);
void RemoveTimersOf(HWND hwnd);
void RemoveHotkeysOf(HWND hwnd);
void FreeRegion(HRGN region);
GdiObject *FindObject(const void *handle);
DcRec *FindDc(HDC dc);
void InitRegistry();
void InitGdi();
void InitKernel();
void CloseProgramMutexHandles();
void RemoveProgramHooks();
void RaiseWinEvent(DWORD event, const WindowRec &w);
void DeliverWinEvents();  // on the program's thread, from its message loop
int EffectiveDpi();
FARPROC ShcoreExport(const std::wstring &name);
FARPROC MessageFilterExport(const std::wstring &name);  // user32's, or null
FARPROC StockIconExport(const std::wstring &name);      // shell32's, or null
// UIPI: a message from a process with fewer rights than the window's is dropped (and recorded), unless
// it is below WM_USER or the window allows it; true when dropped.
bool DroppedForRights(WindowRec &w, UINT message, WPARAM wParam, LPARAM lParam, bool posted, DWORD fromPid);
HGDIOBJ AddGdiObject(GdiObject object);
int MonitorIndex(HMONITOR monitor);  // -1 for no monitor of the desktop
int MonitorIndexOf(const RECT &rect);  // the nearest monitor's, as MONITOR_DEFAULTTONEAREST; -1: none
// Sent by the system to each of the program's top-level windows, or to those on one monitor.
void SendToProgramTopLevels(UINT message, WPARAM wParam, int onMonitor);
HWND HitWindow(POINT pt);

}  // namespace sim::detail
