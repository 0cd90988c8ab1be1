// Control of the simulated Windows desktop, for tests only: the program never includes this file.
// Calls made through this API are not written to the call log; the program's calls to <windows.h> are.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The program's entry point, so a test can run the whole program (see sim::RunProgram).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace sim {

const DWORD kProgramPid = 4242;  // the program's process
const DWORD kOtherPid = 5151;    // default process of foreign windows
const DWORD kSystemPid = 4;      // owner of the desktop window

// ---- Desktop and program ------------------------------------------------------------------------
void ResetDesktop();  // fresh state: one 1920x1080 monitor (work area 0,0,1920,1040), 96 dpi, cursor at
                      // 960,540, clock 0, only the desktop window, HKCU with the Run key, empty call log

struct Leftovers {  // what the program still held when its process ended
    int windows = 0;
    int timers = 0;
    int hooks = 0;
    int hotkeys = 0;
    int mutexHandles = 0;
    int keyHandles = 0;
    int tokenHandles = 0;
    int winEventHooks = 0;
    int processHandles = 0;
};
struct ProgramResult {
    int exitCode = -1;            // wWinMain's result, or 0 when the session ended the process
    bool endedBySession = false;  // EndSession ended the process
    bool killed = false;          // KillProgram or CrashProgram ended it
    Leftovers leftAtExit;
};
ProgramResult RunEntry(int(WINAPI *entry)(HINSTANCE, HINSTANCE, LPWSTR, int));  // runs entry as RunProgram does
inline ProgramResult RunProgram() { return RunEntry(&wWinMain); }  // calls wWinMain as process kProgramPid;
                             // afterwards the process is gone: its windows, timers, hooks, hotkeys, mutex and key
                             // handles are reclaimed (counted in leftAtExit); GDI objects, menus, tray icons stay
HINSTANCE ProgramInstance();  // the instance handle wWinMain receives

// ---- Script: what the user does while the program waits -----------------------------------------
// GetMessageW and the modal loops of TrackPopupMenu and MessageBoxW play the next action whenever
// nothing is ready; with no action left they print "scenario ran out of actions" and abort.
void PushAction(std::function<void()> action);                          // append one action
void PushActions(std::initializer_list<std::function<void()>> actions);  // append several, in order
size_t PendingActions();                                                // actions not yet played
void PumpMessages();  // outside any program loop: dispatch whatever is ready now (posted, paint, due timers)
void FinishPaint(HWND hwnd);  // a WM_PAINT the window still waits for, delivered now as an idle loop would

// ---- Foreign windows ----------------------------------------------------------------------------
struct WindowSpec {
    DWORD pid = kOtherPid;
    std::wstring className = L"ForeignWindow";
    std::wstring title = L"Foreign window";
    RECT rect = {100, 100, 900, 700};  // screen coordinates, children too
    LONG style = WS_OVERLAPPEDWINDOW;  // WS_VISIBLE is added unless hidden
    LONG exStyle = 0;                  // WS_EX_TOPMOST puts it in the topmost band
    bool hidden = false;
    bool attributesSet = true;  // with WS_EX_LAYERED: SetLayeredWindowAttributes was called by its owner
    BYTE alpha = 255;
    COLORREF colorKey = 0;
    DWORD layeredFlags = LWA_ALPHA;
    bool perPixel = false;             // drawn with UpdateLayeredWindow: attributes can't be read or set
    bool refusesStyleChanges = false;  // SetWindowLongW reports success but nothing changes
    bool refusesAttributes = false;    // SetLayeredWindowAttributes fails with ERROR_ACCESS_DENIED (higher rights)
    HWND parent = nullptr;             // a child control of that window (WS_CHILD is added)
    HWND owner = nullptr;              // a top-level window owned by that one (GW_OWNER)
    int answerDelayMs = 0;             // its thread answers sent messages after this long; kNeverAnswers: hung
};
const int kNeverAnswers = -1;
HWND CreateForeignWindow(const WindowSpec &shape);  // placed at the top of its band
void DestroyForeignWindow(HWND hwnd);              // IsWindow is false afterwards; handles are never reused
void SetExStyleAsOwner(HWND hwnd, LONG exStyle);   // the owner changes its own style (never refused)
void SetLayeredAsOwner(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);  // its own SetLayeredWindowAttributes
void SetPerPixel(HWND hwnd, bool perPixel);             // it starts or stops drawing with UpdateLayeredWindow
void SetRefusesStyleChanges(HWND hwnd, bool refuses);   // it starts or stops stripping style changes
void SetWindowRectAsOwner(HWND hwnd, RECT rect);        // moved or sized by its owner (children move along)
void SetTitleAsOwner(HWND hwnd, const std::wstring &title);
// Its thread answers after `ms` of virtual time from now on, or never (kNeverAnswers). A thread that has not
// answered for 5 s counts as hung (SMTO_ABORTIFHUNG gives up at once). Once it answers again it takes the
// SWP_ASYNCWINDOWPOS requests it was sent.
void SetAnswerDelay(HWND hwnd, int ms);
std::map<std::wstring, HANDLE> PropsOf(HWND hwnd);  // its SetPropW entries, also those of a dead copy
void SetPropFromOtherProcess(HWND hwnd, const std::wstring &name, uintptr_t value);  // SetPropW by another program
void SetStyleChangingDelay(HWND hwnd, int ms);  // its WM_STYLECHANGING handler takes `ms` beyond answering

// ---- Other programs' processes and the window events of their windows ---------------------------
// OpenProcess, QueryFullProcessImageNameW and GetProcessTimes answer for these; a pid without a process,
// or one that ended, cannot be opened. A process started again under the same id gets a new start time.
void StartProcess(DWORD pid, const std::wstring &imagePath, uint64_t startTime);
void EndProcess(DWORD pid);
void DenyProcessAccess(DWORD pid, bool denied = true);  // OpenProcess fails with ERROR_ACCESS_DENIED
// A foreign window shown (created visible, or shown by its owner or the system) raises EVENT_OBJECT_SHOW
// for it; the program's out-of-context hooks get the events from its message loop (GetMessageW, PeekMessageW
// and modal loops), in order.
void ShowAsOwner(HWND hwnd, bool show);  // ShowWindow by its owner, without activation
void SwitchDesktopAndBack();  // every visible foreign top-level window hidden, then shown again, as a virtual
                              // desktop switch away and back does
int ProgramWinEventHooks();
int WinEventsDelivered();     // calls of the program's event procedures
int ProgramProcessHandles();  // OpenProcess handles the program has not closed

// ---- Calls that wait on another program's thread ------------------------------------------------
// SendMessageW and SendMessageTimeoutW to another program's window, SetWindowLongW with GWL_STYLE or
// GWL_EXSTYLE (once for WM_STYLECHANGING, once for WM_STYLECHANGED) and SetWindowPos without
// SWP_ASYNCWINDOWPOS wait for the window's thread. Messages sent to the program reach it inside the wait:
// the first pushed action that matches the call (name as in the call log, empty: any) and window (null:
// any) is played inside it. A wait without a timeout on a thread that never answers aborts the test.
void PushInsideWait(std::function<void()> action, const std::string &call = "", HWND target = nullptr);
size_t PendingInsideWaits();
void ClearInsideWaits();
void OnEveryWait(std::function<void(const std::string &call, HWND target)> observer);  // null: none
struct WaitSeen {
    std::string call;
    HWND target;
    uint64_t waitedMs;
    bool answered;
};
const std::vector<WaitSeen> &WaitsSeen();  // every wait the program made, in order
// The program's other threads (CreateThread) run their calls as they start; each call that sends to another
// program's window is done, and a PostMessageW after it posted, at the virtual time that window's thread
// answers (its answer delay, plus the WM_STYLECHANGING handler's time for a style write). The main thread's
// WaitForSingleObject and MsgWaitForMultipleObjectsEx move the clock to the thread's end or the timeout; an
// inside-wait action for the call the thread is in (or for "MsgWaitForMultipleObjectsEx") wakes the latter
// with QS_SENDMESSAGE and is played by the PeekMessageW that follows. The threads end with the process.
int RunningProgramThreads();
bool ProgramThreadWaitsOn(HWND hwnd);  // a thread of the program is in a call that waits on that window

// ---- The program's process ending abnormally ----------------------------------------------------
void KillProgram();   // TerminateProcess: ends at once, nothing of the program runs (RunProgram returns)
void CrashProgram();  // an access violation: the unhandled-exception filter runs, then the process ends

// ---- Inspecting windows -------------------------------------------------------------------------
struct RegionInfo {
    int left, top, right, bottom;  // CreateRoundRectRgn corners
    int ellipseWidth, ellipseHeight;
};
struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;   // false: sent
    DWORD fromPid; // kSystemPid for the desktop's own messages
};
struct FontInfo {  // every argument of CreateFontW
    int height, width, escapement, orientation, weight;
    DWORD italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    std::wstring faceName;
};
// Text in the simulated face (GetTextExtentPoint32W): narrow, ordinary and wide letters.
int TextWidth(const std::wstring &text, int fontHeight);
int AverageCharWidth(int fontHeight);  // tmAveCharWidth; DrawText's tab stops are eight of them apart
int SystemFontHeight();  // of the menu and message fonts (SPI_GETNONCLIENTMETRICS), for the process's dpi
struct PaintOp {
    enum Kind { Fill, Text } kind;
    RECT rect;           // FillRect / DrawTextW rectangle
    COLORREF color;      // brush colour, or the text colour for Text
    std::wstring text;   // Text: the characters drawn (count applied)
    int count;           // Text: the count passed
    UINT format;         // Text: DT_* flags
    HFONT font;          // Text: font selected into the DC
    int bkMode;          // Text: background mode
};
struct WindowView {
    bool exists = false;  // false once destroyed or never created
    DWORD pid = 0;
    std::wstring className, title;
    RECT rect{};
    LONG style = 0, exStyle = 0;
    HWND parent = nullptr;
    bool visible = false;   // IsWindowVisible
    bool topmost = false;   // in the topmost band
    int zIndex = -1;        // position among top-level windows, 0 = top; -1 for children
    bool layeredSet = false;  // attributes readable with GetLayeredWindowAttributes
    BYTE alpha = 0;
    COLORREF colorKey = 0;
    DWORD layeredFlags = 0;
    bool perPixel = false;
    bool refusesStyleChanges = false;
    bool refusesAttributes = false;
    std::optional<RegionInfo> region;  // from SetWindowRgn
    int redrawCount = 0;   // RedrawWindow calls on it
    int paintsBegun = 0, paintsEnded = 0, paintMismatches = 0;  // BeginPaint/EndPaint pairing
    bool invalid = false;  // waiting for WM_PAINT
};
WindowView Inspect(HWND hwnd);
std::vector<HWND> ZOrder();                        // top-level windows, top first
std::vector<HWND> ProgramWindows();                // live windows of the program, in creation order
HWND FindWindowOfClass(const std::wstring &className);  // first live window of that class, any process
std::optional<WNDCLASSEXW> RegisteredClass(const std::wstring &className);  // as the program registered it
const std::vector<ReceivedMessage> &MessagesOf(HWND hwnd);  // every message that reached it
int CountMessages(HWND hwnd, UINT message);
const std::vector<PaintOp> &PaintOpsOf(HWND hwnd);  // what its latest BeginPaint..EndPaint drew
HWND DesktopWindow();

// ---- Input --------------------------------------------------------------------------------------
void SetCursorPosition(POINT pt);
void HoldKey(int vk, bool down = true);  // VK_CONTROL reads down when VK_LCONTROL or VK_RCONTROL is, etc.
void HoldKeys(std::initializer_list<int> vks);
void ReleaseAllKeys();
void SetForeground(HWND hwnd);  // any window or null
bool TurnWheel(POINT pt, int delta, bool horizontal = false);  // moves the cursor there, runs the WH_MOUSE_LL
                               // chain, delivers WM_MOUSE(H)WHEEL when no hook swallowed it; true: swallowed
bool MoveMouse(POINT pt);      // the same with WM_MOUSEMOVE
enum class HookAnswer { PassOn, Swallow };
HHOOK InstallOtherProcessHook(HookAnswer answer);  // another program's WH_MOUSE_LL hook, newest in the chain
void RemoveOtherProcessHook(HHOOK hook);
int OtherHookCalls(HHOOK hook);
int ProgramHookCount();        // live hooks the program installed
struct HotkeyView {
    HWND hwnd;
    int id;
    UINT modifiers;  // without MOD_NOREPEAT
    UINT vk;
    bool noRepeat;
    DWORD pid;
};
std::vector<HotkeyView> Hotkeys();
int PressHotkey(UINT modifiers, UINT vk, int repeats = 1);  // posts WM_HOTKEY to the holder; a held key
                                    // auto-repeats `repeats` times unless MOD_NOREPEAT; returns posts made
bool TakeHotkey(UINT modifiers, UINT vk);  // registered by another program; false if already held

// ---- Monitors and dpi ---------------------------------------------------------------------------
struct Monitor {
    RECT rcMonitor;
    RECT rcWork;
};
void SetMonitors(const std::vector<Monitor> &monitors);  // the first is the primary
void SetScreenDpi(int dpi);   // what GetDeviceCaps(LOGPIXELSY) reports to a dpi-aware process (96 to an unaware one)
enum class DpiAwareness { Unaware, SystemAware, PerMonitorV2 };
DpiAwareness ProcessDpiAwareness();
int SetProcessDpiAwareCalls();
void SetDpiContextFunction(bool present, BOOL result = TRUE);  // "SetProcessDpiAwarenessContext" in user32;
                                                               // Wine's answers FALSE
void SetMonitorDpi(size_t index, int dpi);  // the scale the user set for that monitor, at any time (default: the
            // screen dpi); GetDpiForMonitor tells it to a per-monitor aware process, the system dpi to a system
            // aware one, 96 to an unaware one. GetDeviceCaps keeps reporting the screen dpi.
void SetShcorePresent(bool present);  // shcore.dll with GetDpiForMonitor (absent before Windows 8.1)
// ---- Clock and timers ---------------------------------------------------------------------------
void AdvanceClock(UINT ms);  // WM_TIMER for every timer as it falls due, in time order, through the
                             // program's loop (or at once through PumpMessages when no loop runs)
uint64_t Now();
void PassTime(UINT ms);  // the clock moves on while the program is busy: nothing is delivered meanwhile
struct TimerView {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    uint64_t due;
};
std::vector<TimerView> Timers();
std::optional<TimerView> FindTimer(HWND hwnd, UINT_PTR id);

// ---- GDI ----------------------------------------------------------------------------------------
// DrawTextW with DT_CALCRECT measures one line in the selected font: every character is half the font's
// height wide (16 at 96 dpi: 8 pixels), a line is the font's height high; nothing is drawn.
int LiveFonts();
int LiveBrushes();
int LiveRegions();   // regions owned by windows included
int LiveDCs();       // GetDC/BeginPaint not yet released
int LiveIcons();     // LoadImageW icons not yet destroyed
std::optional<FontInfo> FontOf(HFONT font);
const std::vector<FontInfo> &FontsCreated();

// ---- Kernel -------------------------------------------------------------------------------------
void HoldMutexAsOtherProcess(const std::wstring &name);
bool MutexExists(const std::wstring &name);
bool MutexOwnedByProgram(const std::wstring &name);
int ProgramMutexHandles();  // open mutex handles of the program
void SetModulePath(const std::wstring &path);  // GetModuleFileNameW; default has spaces

// ---- Failure injection --------------------------------------------------------------------------
// The named call (as in the call log) fails with `error`; times -1: every call. Calls that honour it:
// CreateMutexW, RegisterClassExW, CreateWindowExW, RegisterWindowMessageW, PostMessageW, SetTimer, GetCursorPos,
// GetMonitorInfoW, GetDpiForMonitor (its HRESULT carries the error), SetWindowsHookExW, RegisterHotKey, GetDC,
// CreateFontW, CreateSolidBrush, SetWinEventHook, CreateRoundRectRgn, CreatePopupMenu, MessageBoxW, Shell_NotifyIconW, SystemParametersInfoW, GetClassNameW (as for a window gone since IsWindow), and
// the registry calls RegGetValueW, RegOpenKeyExW (opening refused), RegCreateKeyExW (creation refused),
// RegSetValueExW, RegDeleteValueW and RegDeleteKeyW (writes refused), and RegEnumValueW, which return `error` as their status. A missing key is
// DeleteRegKey, not a failure.
void FailCall(const std::string &name, DWORD error = ERROR_ACCESS_DENIED, int times = -1);
void StopFailing(const std::string &name);

// ---- Registry (HKEY_CURRENT_USER; paths like L"Software\\Halvane", case-insensitive) ------------
struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
void CreateRegKey(const std::wstring &path);
void DeleteRegKey(const std::wstring &path);  // with everything below it
bool RegKeyExists(const std::wstring &path);
void SetRegValue(const std::wstring &path, const std::wstring &name, const RegValue &value);  // creates the key
void SetRegString(const std::wstring &path, const std::wstring &name, const std::wstring &text,
                  DWORD type = REG_SZ);  // stored with its terminator, in wchar_t units
void SetRegDword(const std::wstring &path, const std::wstring &name, DWORD value);
void DeleteRegValue(const std::wstring &path, const std::wstring &name);
std::optional<RegValue> GetRegValue(const std::wstring &path, const std::wstring &name);
std::optional<std::wstring> GetRegString(const std::wstring &path, const std::wstring &name);  // REG_SZ/EXPAND_SZ,
                                                                                  // up to the first terminator
std::optional<DWORD> GetRegDword(const std::wstring &path, const std::wstring &name);  // REG_DWORD of 4 bytes
int OpenRegKeyCount();  // key handles the program holds open
extern const wchar_t kRunKey[];  // L"Software\\Microsoft\\Windows\\CurrentVersion\\Run"

// ---- Shell: notification area -------------------------------------------------------------------
struct TrayIconView {
    HWND hwnd;
    UINT id;
    UINT callbackMessage;
    HICON icon;
    std::wstring tip;
    UINT version;
};
std::optional<TrayIconView> TrayIcon(HWND hwnd = nullptr, UINT id = 1);  // null hwnd: any window's icon `id`
int TrayIconCount();
std::optional<NOTIFYICONDATAW> LastTrayRecord(DWORD operation);  // as last passed with NIM_ADD/MODIFY/DELETE...
struct Balloon {
    HWND hwnd;
    UINT id;
    std::wstring title, text;
    DWORD infoFlags;
};
const std::vector<Balloon> &Balloons();  // every NIF_INFO that an icon accepted
void SetTaskbarRunning(bool running);    // down: icons vanish, Shell_NotifyIconW fails; up: "TaskbarCreated"
HWND TaskbarWindow();  // the taskbar's window (class "Shell_TrayWnd", the shell's process), made on first use and
                       // again when the taskbar comes up; while there is one, Shell_NotifyIconW waits for its
                       // thread, up to 7 s, and fails when it does not answer
void RestartTaskbar();                   // down and up again
enum class Button { Left, Right };
bool ClickTrayIcon(Button button = Button::Right, UINT id = 1);  // cursor to the tray point, then the
                                        // callback with the button's down and up message; false: no icon
void SetTrayClickPoint(POINT pt);

// ---- Menus and message boxes --------------------------------------------------------------------
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::wstring text;
    HBITMAP bitmap = nullptr;  // SetMenuItemInfoW MIIM_BITMAP
};
struct MenuShown {
    HMENU menu;
    std::vector<MenuItem> items;  // as built when TrackPopupMenu was called
    int x, y;
    UINT flags;
    HWND owner;
    bool ownerWasForeground;
    bool open;
    UINT_PTR chosen;  // 0: dismissed or still open
    std::map<UINT_PTR, std::vector<MenuItem>> submenus;  // items of each MF_POPUP item, by its id (the handle)
    DWORD style = 0;  // SetMenuInfo MIM_STYLE
    RECT rect{};  // the popup window, moved into the monitor's area as the system moves it
};
// How tall the simulated menus draw their rows: by default as Wine does (16, 9 and a frame of 6 at
// 96 dpi, scaled for the dpi the program sees); a theme pads its rows more.
void SetMenuMetrics(int row, int separator, int frame);
// WM_ENTERIDLE's lParam: the menu's window, or with true the owner, as a system might send it.
void SetMenuIdleNamesOwner(bool owner);
struct MenuSize {
    int width, height;  // 240 per column; the frame and the tallest column
    int columns;
};
MenuSize MenuSizeOf(const std::vector<MenuItem> &items);  // MF_MENUBARBREAK and MF_MENUBREAK start a column
const std::vector<MenuShown> &MenusShown();
void ChooseMenuItem(UINT_PTR id);  // in the open menu or its submenus; a grayed item keeps the menu open
void DismissMenu();
int LiveMenus();  // submenus included
struct MessageBoxShown {
    HWND owner;
    std::wstring text, caption;
    UINT type;
    HWND window;  // the box, class "#32770", a window of the program's process
    bool open;
    int result;
};
const std::vector<MessageBoxShown> &MessageBoxesShown();
void CloseMessageBox(int result = IDOK);  // the innermost open box
UINT RegisteredMessage(const std::wstring &name);  // 0 if never registered

// ---- Session end and other processes ------------------------------------------------------------
struct SessionAnswer {
    HWND hwnd;
    LRESULT answer;
};
void EndSession(bool cancelled, LPARAM reason = 0);  // WM_QUERYENDSESSION to each of the program's top-level
            // windows; if not cancelled and all said TRUE, WM_ENDSESSION and the process ends (RunProgram returns)
const std::vector<SessionAnswer> &SessionAnswers();
LRESULT SendFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool PostFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Rights: elevation, and messages from processes with fewer rights ---------------------------
const DWORD kShellPid = 2828;  // the taskbar's process: its broadcasts and icon callbacks; never elevated
// Its token reads elevated (TokenElevation). A message at or above WM_USER sent or posted to one of its windows
// by a process with fewer rights is then dropped (PostMessageW fails with ERROR_ACCESS_DENIED) unless the window
// allows it with ChangeWindowMessageFilterEx; the system's own messages always arrive.
void SetProgramElevated(bool elevated);
void SetProcessElevated(DWORD pid, bool elevated);  // another process (kOtherPid...); none is by default
void SetMessageFilterFunction(bool present);        // "ChangeWindowMessageFilterEx" in user32 (Windows 7 on)
std::set<UINT> AllowedFromFewerRights(HWND hwnd);
const std::vector<ReceivedMessage> &DroppedForRights(HWND hwnd);  // messages the window never received
int ProgramTokenHandles();

// ---- Shell: starting programs and stock icons ---------------------------------------------------
struct ProgramStart {
    std::wstring verb, file, parameters;
    ULONG mask;
    int show;
    HWND owner;
    DWORD outcome;  // ERROR_SUCCESS: the program was started
};
// The outcome of each ShellExecuteExW with "runas", asked at the moment of the start (the state of the desktop
// can be read there): ERROR_SUCCESS started (the default), ERROR_CANCELLED the user declined the prompt, another
// error a failed start. Actions pushed with PushInsideWait(action, "ShellExecuteExW") play while the prompt shows.
void SetRunasAnswer(std::function<DWORD()> answer);
const std::vector<ProgramStart> &ProgramStarts();
void SetStockIconFunction(bool present);  // "SHGetStockIconInfo" in shell32 (Windows Vista on; not in Wine 8)
void SetShieldIcon(bool present);         // IDI_SHIELD in user32 (Windows Vista on): LoadImageW, LR_SHARED
struct BitmapView {
    int cx, cy, bitCount;
    std::wstring drawnIcon;  // "shield" once the stock shield was drawn into it
};
std::optional<BitmapView> Bitmap(HBITMAP bitmap);  // a live bitmap
int LiveBitmaps();

// ---- Call log -----------------------------------------------------------------------------------
struct Call {
    std::string name;
    HWND hwnd;                      // the window the call is about, if any
    std::vector<long long> args;    // numeric arguments in order (handles and pointers as numbers)
    std::vector<std::wstring> texts;  // text arguments in order
    std::string Describe() const;
};
const std::vector<Call> &CallLog();
void ClearCallLog();
int CountCalls(const std::string &name);
int CountCalls(const std::string &name, HWND hwnd);
int FindCall(const std::string &name, int from = 0);  // index of the first such call at or after `from`, or -1
std::vector<std::string> CallNames();  // names in order
std::string DumpCallLog();             // one Describe() per line

// ---- Ready-made script actions ------------------------------------------------------------------
namespace act {
std::function<void()> TurnWheel(POINT pt, int delta, bool horizontal = false);
std::function<void()> PressHotkey(UINT modifiers, UINT vk, int repeats = 1);
std::function<void()> AdvanceClock(UINT ms);
std::function<void()> ClickTrayIcon(Button button = Button::Right);
std::function<void()> ChooseMenuItem(UINT_PTR id);
std::function<void()> DismissMenu();
std::function<void()> CloseMessageBox(int result = IDOK);
std::function<void()> RestartTaskbar();
std::function<void()> EndSession(bool cancelled);
std::function<void()> SendFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
std::function<void()> PostFromOtherProcess(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
std::function<void()> CloseWindowOfClass(const std::wstring &className);  // WM_CLOSE posted from another process
}  // namespace act

}  // namespace sim
