#include "engine/program_memory.h"

#include <wchar.h>

#include "engine/window_calls.h"
#include "settings/program_settings.h"
#include "shared/text.h"

bool g_rememberPrograms;

static RememberedProgram s_programs[MAX_REMEMBERED_PROGRAMS];
static DWORD s_changedAt[MAX_REMEMBERED_PROGRAMS];  // the lowest was changed longest ago
static int s_programCount;
static DWORD s_changes;
// Changes whenever a program comes or goes, so that a process's answer from before is asked again.
static UINT s_programsVersion = 1;

// Which remembered program a process runs, by its id and start time: ids are reused.
struct ProcessAnswer {
    DWORD pid;
    FILETIME started;
    UINT programsVersion;  // 0: none kept
    int program;           // -1: none
};
static const int PROCESS_ANSWERS = 64;
static ProcessAnswer s_processAnswers[PROCESS_ANSWERS];
static int s_nextProcessAnswer;

// Top-level windows seen shown: a window shown again (a desktop switch, a restore, a program hiding
// and showing its own window) is not new. Four ways in each set; the oldest of a full set makes room.
static const int SEEN_SETS = 256;
static const int SEEN_WAYS = 4;
static HWND s_seen[SEEN_SETS][SEEN_WAYS];
static BYTE s_nextSeenWay[SEEN_SETS];

// Every ApplicationFrameWindow belongs to the frame host, whatever app it shows, and the hosted
// window comes into it only after it is first shown: such windows are left out.
static const wchar_t HOSTING_FRAME_CLASS[] = L"ApplicationFrameWindow";

static bool SamePath(const wchar_t *a, const wchar_t *b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

static int FindProgram(const wchar_t *path)
{
    for (int i = 0; i < s_programCount; ++i) {
        if (SamePath(s_programs[i].path, path))
            return i;
    }
    return -1;
}

static void LoadPrograms()
{
    // Listed in the registry's order, taken as the order of their changes.
    s_programCount = ReadRememberedPrograms(s_programs, MAX_REMEMBERED_PROGRAMS);
    for (int i = 0; i < s_programCount; ++i)
        s_changedAt[i] = ++s_changes;
    ++s_programsVersion;
}

void StartProgramMemory()
{
    g_rememberPrograms = ReadRememberProgramsOption();
    if (g_rememberPrograms)
        LoadPrograms();
}

bool SetRememberPrograms(bool on)
{
    bool kept = WriteRememberProgramsOption(on);
    g_rememberPrograms = on;
    s_programCount = 0;
    ++s_programsVersion;
    if (on)
        LoadPrograms();
    else
        kept = DeleteRememberedPrograms() && kept;
    return kept;
}

static bool IsHostedWindow(HWND hwnd)
{
    wchar_t className[32];
    return GetClassNameW(hwnd, className, CountOf(className)) == 0 || wcscmp(className, HOSTING_FRAME_CLASS) == 0;
}

// The process whose program a window is, or 0.
static DWORD ProgramProcessOf(HWND hwnd)
{
    if (IsHostedWindow(hwnd))
        return 0;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

static bool ReadImagePath(HANDLE process, wchar_t (&path)[PROGRAM_PATH_UNITS])
{
    DWORD units = PROGRAM_PATH_UNITS;
    return QueryFullProcessImageNameW(process, 0, path, &units) != FALSE;
}

static bool ProgramPathOf(HWND hwnd, wchar_t (&path)[PROGRAM_PATH_UNITS])
{
    DWORD pid = ProgramProcessOf(hwnd);
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : NULL;
    if (!process)
        return false;
    bool read = ReadImagePath(process, path);
    CloseHandle(process);
    return read;
}

static ProcessAnswer *KeptAnswer(DWORD pid, FILETIME started)
{
    for (int i = 0; i < PROCESS_ANSWERS; ++i) {
        ProcessAnswer *answer = &s_processAnswers[i];
        if (answer->pid == pid && answer->programsVersion == s_programsVersion &&
            answer->started.dwLowDateTime == started.dwLowDateTime &&
            answer->started.dwHighDateTime == started.dwHighDateTime)
            return answer;
    }
    return NULL;
}

// The remembered program a window's process runs, or -1; its image path is asked once per process.
static int RememberedProgramOf(HWND hwnd)
{
    DWORD pid = s_programCount > 0 ? ProgramProcessOf(hwnd) : 0;
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : NULL;
    if (!process)
        return -1;
    FILETIME started, exited, kernel, user;
    int program = -1;
    if (GetProcessTimes(process, &started, &exited, &kernel, &user)) {
        ProcessAnswer *kept = KeptAnswer(pid, started);
        if (kept) {
            program = kept->program;
        } else {
            wchar_t path[PROGRAM_PATH_UNITS];
            program = ReadImagePath(process, path) ? FindProgram(path) : -1;
            ProcessAnswer &answer = s_processAnswers[s_nextProcessAnswer];
            s_nextProcessAnswer = (s_nextProcessAnswer + 1) % PROCESS_ANSWERS;
            answer.pid = pid;
            answer.started = started;
            answer.programsVersion = s_programsVersion;
            answer.program = program;
        }
    }
    CloseHandle(process);
    return program;
}

static int ChangedLongestAgo()
{
    int oldest = 0;
    for (int i = 1; i < s_programCount; ++i) {
        if (s_changedAt[i] < s_changedAt[oldest])
            oldest = i;
    }
    return oldest;
}

static bool RememberProgram(const wchar_t *path, int percent)
{
    bool kept = true;
    int i = FindProgram(path);
    if (i < 0) {
        if (s_programCount < MAX_REMEMBERED_PROGRAMS) {
            i = s_programCount++;
        } else {
            i = ChangedLongestAgo();
            kept = DeleteRememberedProgram(s_programs[i].path);
        }
        CopyTextCut(s_programs[i].path, path);
        s_programs[i].percent = 0;
        ++s_programsVersion;
    }
    s_changedAt[i] = ++s_changes;
    if (s_programs[i].percent == percent)
        return kept;
    s_programs[i].percent = percent;
    return WriteRememberedProgram(path, percent) && kept;
}

static bool ForgetProgram(const wchar_t *path)
{
    int i = FindProgram(path);
    if (i < 0)
        return true;
    --s_programCount;
    s_programs[i] = s_programs[s_programCount];
    s_changedAt[i] = s_changedAt[s_programCount];
    ++s_programsVersion;
    return DeleteRememberedProgram(path);
}

bool NoteUserChange(const CommandResult &result)
{
    if (!g_rememberPrograms)
        return true;
    bool remember = result.outcome == OUTCOME_OPACITY && !result.ghost && IsRememberablePercent(result.percent);
    bool forget = result.outcome == OUTCOME_PUT_BACK || result.putBackOnTheWay;
    if (!remember && !forget)
        return true;
    wchar_t path[PROGRAM_PATH_UNITS];
    if (!ProgramPathOf(result.window, path))
        return true;
    // First forgotten, as the turns one by one would leave it: a percent the registry did not take
    // then does not leave the one from before behind.
    bool kept = forget ? ForgetProgram(path) : true;
    return remember ? RememberProgram(path, result.percent) && kept : kept;
}

bool ForgetProgramOf(HWND hwnd)
{
    wchar_t path[PROGRAM_PATH_UNITS];
    if (!g_rememberPrograms || s_programCount == 0 || !ProgramPathOf(hwnd, path))
        return true;
    return ForgetProgram(path);
}

bool IsWatchingWindowShows()
{
    return g_rememberPrograms && s_programCount > 0;
}

static bool IsTopLevel(HWND hwnd)
{
    return GetAncestor(hwnd, GA_PARENT) == GetDesktopWindow();
}

// What a user takes for a program's own window: never its menus, tooltips or pop-ups.
static bool IsOwnWindowKind(HWND hwnd)
{
    LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (exStyle & WS_EX_TOOLWINDOW)
        return false;
    return (exStyle & WS_EX_APPWINDOW) || !GetWindow(hwnd, GW_OWNER);
}

// True when the window was seen before; it counts as seen from now on.
static bool SeenBefore(HWND hwnd)
{
    UINT_PTR value = (UINT_PTR)hwnd;
    int set = (int)((value ^ (value >> 8) ^ (value >> 16)) % SEEN_SETS);
    for (int way = 0; way < SEEN_WAYS; ++way) {
        if (s_seen[set][way] == hwnd)
            return true;
    }
    s_seen[set][s_nextSeenWay[set]] = hwnd;
    s_nextSeenWay[set] = (BYTE)((s_nextSeenWay[set] + 1) % SEEN_WAYS);
    return false;
}

static BOOL CALLBACK NoteSeen(HWND hwnd, LPARAM)
{
    if (IsWindowVisible(hwnd))
        SeenBefore(hwnd);
    return TRUE;
}

void NoteWindowsOpenNow()
{
    EnumWindows(NoteSeen, 0);
}

bool IsFirstShowOfRememberedProgram(HWND hwnd)
{
    if (!IsWatchingWindowShows() || !IsTopLevel(hwnd) || SeenBefore(hwnd))
        return false;
    return IsOwnWindowKind(hwnd) && RememberedProgramOf(hwnd) >= 0;
}

// Its remembered percent, or 0 for a window that is not to be given one now.
static int PercentFor(HWND hwnd)
{
    if (!IsWatchingWindowShows() || !IsWindowVisible(hwnd) || !IsTopLevel(hwnd) || !IsOwnWindowKind(hwnd) ||
        FindTrackedWindow(hwnd))
        return 0;
    int program = RememberedProgramOf(hwnd);
    return program >= 0 ? s_programs[program].percent : 0;
}

// Nothing is shown: nothing was asked at this moment, and a refused window is left alone.
static bool GivePercent(HWND hwnd, UINT checkMost, UINT mostInAll)
{
    int percent = PercentFor(hwnd);
    return percent > 0 && SetUntouchedWindowOpacity(hwnd, percent, checkMost, mostInAll).outcome == OUTCOME_OPACITY;
}

void GiveRememberedPercent(HWND hwnd)
{
    GivePercent(hwnd, ANSWER_BOUND_MS, ANSWER_BOUND_MS);
}

// What giving the open windows their percent waits in all on windows that don't answer.
static const DWORD OPEN_WINDOWS_BOUND_MS = SWEEP_BOUND_MS;

struct OpenWindows {
    HWND windows[MAX_TRACKED_WINDOWS];
    bool given[MAX_TRACKED_WINDOWS];
    int count;
};

static BOOL CALLBACK CollectRemembered(HWND hwnd, LPARAM lParam)
{
    OpenWindows *open = (OpenWindows *)lParam;
    if (PercentFor(hwnd) > 0)
        open->windows[open->count++] = hwnd;
    return open->count < MAX_TRACKED_WINDOWS;
}

// A window given its percent that lost its slot while it still exists was put back by a logoff
// query that came inside a later wait.
static bool AnyPutBack(const OpenWindows &open, int given)
{
    for (int i = 0; i < given; ++i) {
        if (open.given[i] && !FindTrackedWindow(open.windows[i]) && IsWindow(open.windows[i]))
            return true;
    }
    return false;
}

// Collected first: each change may wait on its window, and windows come and go meanwhile. The
// windows after a logoff query are left alone: the session may be ending.
// Bounded as a whole, as a sweep is: each window's check waits at most an equal share of what is
// left among those still to be asked, so windows that don't answer cannot use up the time of those
// after them; one that answered has what is left for its style write, as in a sweep, so that no
// write is cut short on a window that answers a little late. A window that misses is left alone, as
// a refused one is, and not asked later: it would change under a user working in it meanwhile.
void GiveOpenWindowsTheirPercent()
{
    if (!IsWatchingWindowShows())
        return;
    OpenWindows open;
    open.count = 0;
    EnumWindows(CollectRemembered, (LPARAM)&open);
    DWORD began = GetTickCount();
    for (int i = 0; i < open.count && !AnyPutBack(open, i); ++i) {
        DWORD spent = GetTickCount() - began;
        if (spent >= OPEN_WINDOWS_BOUND_MS)
            break;
        UINT left = (UINT)(OPEN_WINDOWS_BOUND_MS - spent);
        UINT share = left / (UINT)(open.count - i);
        open.given[i] = GivePercent(open.windows[i], share > 0 ? share : 1, left);
    }
}
