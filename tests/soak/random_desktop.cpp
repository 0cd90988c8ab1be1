/*
 * Turns draws from the caller's Random into a simulated desktop, so the same generator state
 * builds the same desktop again. Windows take one path: a sim::WindowSpec is filled in, handed to
 * sim::CreateForeignWindow, and the new handle adopted by the checker, whose live windows then
 * supply the parents of later child controls. ForgeStamp works on a window that exists already and
 * picks values that contradict its present styles or break the stamp's layout. The draws run in a
 * fixed order, and adding, dropping or moving one changes what a seed produces from there on.
 */
#include "tests/soak/random_desktop.h"

#include <cstdio>
#include <vector>

#include "simwin/simwin.h"
#include "tests/support/registry_log.h"

namespace soak {

namespace {

// Shared by CreateRandomWindow and CreatePlainWindow, which raise it before they build a title.
// SetUpRandomDesktop sets it back to 0, so numbering starts at 1 on each desktop.
int g_windowNumber = 0;

RECT RandomRect(Random &random)
{
    // Declarators are evaluated left to right, so left is drawn before top on every compiler; two
    // arguments of one call would have no such order. A window may lie wholly off the screen: left
    // -300 with width 100 ends at -200.
    int left = random.Between(-300, 1900), top = random.Between(-100, 1000);
    int width = random.Chance(3) ? 0 : random.Between(1, 900), height = random.Between(1, 700);
    return {left, top, left + width, top + height};
}

// Whole pieces are appended until the length is reached, then the excess is cut. The cut may fall
// inside a piece: at length 59, a surrogate pair added after 58 units leaves its first half alone
// at the end.
std::wstring OddText(Random &random, size_t length)
{
    static const std::vector<std::wstring> pieces = {L"&", L"%", L"%ls", L"%d", L"%n", L"\xD83D\xDE00", L"a", L" ",
                                                     L"\x00E9", L"&&", L"\\"};
    std::wstring text;
    while (text.size() < length) text += random.Pick(pieces);
    return text.substr(0, length);
}

std::wstring RandomTitle(Random &random)
{
    if (random.Chance(8)) return L"";
    if (random.Chance(8)) return OddText(random, static_cast<size_t>(random.Pick({59, 60, 61, 1000})));
    return L"Window " + std::to_wstring(g_windowNumber);
}

std::wstring RandomClass(Random &random)
{
    if (random.Chance(5)) return std::wstring(static_cast<size_t>(random.Pick({63, 64, 256})), L'C');
    if (random.Chance(3)) return L"Progman" + std::wstring(56, L'x');  // 63 characters, not the desktop
    // Only six ordinary names, App0 to App5, so windows often share a class.
    return L"App" + std::to_wstring(random.Below(6));
}

// The same bit may be picked twice, so three picks can set fewer than three bits. Layered, topmost
// and click-through are not in the list, because they are drawn and described separately.
LONG RandomOtherBits(Random &random)
{
    static const std::vector<LONG> bits = {WS_EX_DLGMODALFRAME, WS_EX_NOPARENTNOTIFY, WS_EX_ACCEPTFILES,
                                           WS_EX_TOOLWINDOW,    WS_EX_WINDOWEDGE,     WS_EX_CLIENTEDGE,
                                           WS_EX_CONTEXTHELP,   WS_EX_APPWINDOW,      WS_EX_COMPOSITED,
                                           WS_EX_NOACTIVATE};
    LONG style = 0;
    for (int n = random.Between(1, 3); n > 0; --n) style |= random.Pick(bits);
    return style;
}

// Layered attributes as their owner set them, or not at all.
std::string ChooseLayering(Random &random, sim::WindowSpec &shape)
{
    int kind = random.Below(100);
    if (kind < 45) return "plain";
    shape.exStyle |= WS_EX_LAYERED;
    // Alpha and colour key are drawn for every layered kind, even where the flags chosen below
    // make no use of them, so the kind does not change how the colour key is filled in.
    shape.alpha = static_cast<BYTE>(random.Chance(20) ? random.Pick({0, 1, 12, 13, 254, 255}) : random.Between(0, 255));
    shape.colorKey = static_cast<COLORREF>(random.Next() & 0xFFFFFF);
    struct Layering {
        int below;  // chosen when kind is below this
        DWORD flags;
        bool attributesSet, perPixel;
        const char *name;
    };
    static const Layering kinds[] = {
        {65, LWA_ALPHA, true, false, "layered alpha"},
        {73, LWA_COLORKEY, true, false, "colour-keyed"},
        {80, LWA_COLORKEY | LWA_ALPHA, true, false, "colour-keyed with alpha"},
        {84, 0, true, false, "layered, flags 0"},
        {90, LWA_ALPHA, false, false, "layered, attributes never set"},
        {100, LWA_ALPHA, true, true, "per-pixel"},
    };
    // The first row whose bound lies above kind wins, so the bounds must ascend. A kind of 78
    // passes 65 and 73 and stops at 80: colour-keyed with alpha, a 7 in 100 chance. The last bound
    // must stay 100 to cover a kind of 99.
    for (const Layering &k : kinds) {
        if (kind >= k.below) continue;
        shape.layeredFlags = k.flags;
        shape.attributesSet = k.attributesSet;
        shape.perPixel = k.perPixel;
        return k.name;
    }
    return "plain";
}

HWND Adopted(InvariantChecker &checker, HWND hwnd)
{
    checker.Adopt(hwnd);
    return hwnd;
}

HWND CreateDesktopClass(InvariantChecker &checker, const wchar_t *className)
{
    sim::WindowSpec shape;
    shape.className = className;
    shape.title = L"";
    shape.rect = {0, 0, 1920, 1080};
    shape.style = WS_POPUP;
    shape.pid = 2020;
    return Adopted(checker, sim::CreateForeignWindow(shape));
}

void SetRandomRegistry(Random &random, std::string *description)
{
    // Cases 0 to 5 come up one time in eight each; 6 and 7 share the default, so the ordinary
    // value 1 is set a quarter of the time.
    switch (random.Below(8)) {
    case 0: *description += " welcomed:missing"; break;
    case 1: sim::SetRegDword(kSettingsKey, kFirstRunFlag, 0); *description += " welcomed:0"; break;
    case 2: sim::SetRegDword(kSettingsKey, kFirstRunFlag, 7); *description += " welcomed:7"; break;
    case 3: sim::SetRegString(kSettingsKey, kFirstRunFlag, L"1"); *description += " welcomed:REG_SZ"; break;
    case 4: sim::SetRegValue(kSettingsKey, kFirstRunFlag, {REG_QWORD, std::vector<BYTE>(8, 1)}); *description += " welcomed:REG_QWORD"; break;
    case 5: sim::SetRegValue(kSettingsKey, kFirstRunFlag, {REG_DWORD, {}}); *description += " welcomed:empty"; break;
    default: sim::SetRegDword(kSettingsKey, kFirstRunFlag, 1); *description += " welcomed:1"; break;
    }
    if (random.Chance(15)) sim::SetRegString(sim::kRunKey, kAutostartEntry, L"\"C:\\Old\\Halvane.exe\"");
    if (random.Chance(5)) sim::SetRegDword(sim::kRunKey, kAutostartEntry, 1);
    // The key is deleted after both possible writes to it, so neither can bring it back. The comma
    // keeps the description inside the same condition.
    if (random.Chance(5)) sim::DeleteRegKey(sim::kRunKey), *description += " no-run-key";
    if (random.Chance(5)) sim::FailCall("RegCreateKeyExW"), *description += " settings-key-fails";
}

}  // namespace

std::string RememberRandomPrograms(Random &random)
{
    static const wchar_t kSettings[] = L"Software\\Halvane";
    static const wchar_t kPrograms[] = L"Software\\Halvane\\Programs";
    const std::wstring paths[] = {L"C:\\Apps\\Editor\\editor.exe", L"C:\\Apps\\Viewer\\viewer.exe",
                                  L"D:\\Tools\\term.exe"};
    const DWORD pids[] = {sim::kOtherPid, 2020, 6000, 6001, 6002, 6003};
    std::string description = ", remembering:";
    sim::SetRegDword(kSettings, L"RememberPrograms", 1);
    // These pids include 2020, which CreateDesktopClass uses, and 6000 to 6003, which
    // CreateRandomWindow hands out. There are more pids than paths, so some processes run the same
    // program.
    for (DWORD pid : pids) sim::StartProcess(pid, paths[random.Below(3)], 1000 + pid);
    for (const std::wstring &path : paths) {
        if (!random.Chance(60)) continue;
        int percent = random.Between(5, 95);
        sim::SetRegDword(kPrograms, path, static_cast<DWORD>(percent));
        description += " " + Narrow(path) + "=" + std::to_string(percent);
    }
    // This may take the place of the percentage just written for the first path; the description
    // then names both.
    if (random.Chance(20)) sim::SetRegString(kPrograms, paths[0], L"70"), description += " editor:REG_SZ";
    return description;
}

DesktopSetup SetUpRandomDesktop(Random &random, InvariantChecker &checker)
{
    DesktopSetup setup;
    g_windowNumber = 0;
    int dpi = random.Pick({96, 96, 120, 144, 192, 72});
    sim::SetScreenDpi(dpi);
    setup.description = "dpi " + std::to_string(dpi);
    if (random.Chance(20)) {
        // The second monitor lies to the left, at negative x. RandomRect's left edge goes down to
        // -300, so some windows start there.
        sim::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{-1920, 0, 0, 1080}, {-1920, 0, 0, 1080}}});
        setup.description += ", two monitors";
    }
    SetRandomRegistry(random, &setup.description);
    static const UINT keys[] = {VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
    if (random.Chance(10)) {
        sim::TakeHotkey(MOD_CONTROL | MOD_ALT, keys[random.Below(4)]);
        // The session subtracts this from four to know how many hotkeys the program can still
        // register.
        setup.hotkeysTaken = 1;
        setup.description += ", one hotkey taken";
    }
    if (random.Chance(5)) {
        sim::SetTaskbarRunning(false);
        setup.taskbarDown = true;
        setup.description += ", no taskbar at start";
    }
    checker.Adopt(sim::DesktopWindow());
    if (random.Chance(85)) CreateDesktopClass(checker, L"Progman");  // the first, so at the bottom
    if (random.Chance(30)) CreateDesktopClass(checker, L"WorkerW");
    int windows = random.Between(2, 12);
    setup.description += ", " + std::to_string(windows) + " windows:";
    for (int i = 0; i < windows; ++i) {
        // Fresh for each window, because CreateRandomWindow appends to the description on most
        // paths and would otherwise repeat the earlier ones.
        std::string kind;
        CreateRandomWindow(random, checker, &kind);
        setup.description += " [" + kind + "]";
    }
    return setup;
}

HWND CreateRandomWindow(Random &random, InvariantChecker &checker, std::string *description)
{
    ++g_windowNumber;
    sim::WindowSpec shape;
    shape.className = RandomClass(random);
    shape.title = RandomTitle(random);
    shape.rect = RandomRect(random);
    if (random.Chance(3)) {
        *description = "desktop class";
        shape.className = random.Pick({L"Progman", L"WorkerW"});
        return Adopted(checker, sim::CreateForeignWindow(shape));
    }
    std::vector<HWND> parents;
    // Only windows without a parent qualify, so children are never nested deeper than one level.
    for (HWND h : checker.LiveWindows())
        if (!sim::Inspect(h).parent && h != sim::DesktopWindow()) parents.push_back(h);
    if (!parents.empty() && random.Chance(12)) {
        shape.parent = random.Pick(parents);
        RECT p = sim::Inspect(shape.parent).rect;
        // Replaces the rectangle drawn above with one set from the parent's corner: a parent at
        // 100,200 gives a child at 105,230. It may reach past the parent's edges.
        shape.rect = {p.left + 5, p.top + 30, p.left + 5 + random.Between(1, 200), p.top + 30 + random.Between(1, 60)};
        shape.style = WS_VISIBLE | WS_TABSTOP;
        *description = "child control, ";
    }
    *description += ChooseLayering(random, shape);
    if (random.Chance(15)) shape.exStyle |= WS_EX_TOPMOST, *description += ", topmost";
    if (random.Chance(12)) shape.exStyle |= WS_EX_TRANSPARENT, *description += ", click-through";
    if (random.Chance(20)) shape.exStyle |= RandomOtherBits(random), *description += ", other bits";
    if (random.Chance(8)) shape.refusesStyleChanges = true, *description += ", refuses style changes";
    if (random.Chance(5)) shape.hidden = true, *description += ", hidden";
    if (random.Chance(10)) shape.pid = static_cast<DWORD>(random.Between(6000, 6003));
    return Adopted(checker, sim::CreateForeignWindow(shape));
}

HWND CreatePlainWindow(Random &random, InvariantChecker &checker, POINT *centre)
{
    ++g_windowNumber;
    sim::WindowSpec shape;
    shape.title = L"Filler " + std::to_wstring(g_windowNumber);
    // The ranges keep the whole window on the first monitor: at most 1800 + 100 = 1900 across and
    // 950 + 80 = 1030 down.
    int left = random.Between(0, 1800), top = random.Between(0, 950);
    shape.rect = {left, top, left + 100, top + 80};
    *centre = {left + 50, top + 40};
    return Adopted(checker, sim::CreateForeignWindow(shape));
}

namespace {

// The stamp's layout, written out again here: presence bits, then state bits, flags and alpha.
const uintptr_t kStatePresent = 0x10000, kKeyPresent = 0x1000000;
const uintptr_t kLayered = 0x1, kClickThrough = 0x2, kTopmost = 0x4, kGhost = 0x8;

// Both values as the program writes them, with random contents.
void WellShapedStamp(Random &random, uintptr_t *state, uintptr_t *key)
{
    bool layered = random.Chance(50);
    uintptr_t flags = layered ? static_cast<uintptr_t>(random.Below(4)) : 0;
    // Alpha stays 255 unless the flags include LWA_ALPHA. Layered with flags 2, alpha 128 and
    // topmost gives 0x10000 | 0x8000 | 0x20 | 0x1 | 0x4 = 0x18025.
    uintptr_t alpha = layered && (flags & LWA_ALPHA) ? static_cast<uintptr_t>(random.Below(256)) : 255;
    *state = kStatePresent | (alpha << 8) | (flags << 4) | (layered ? kLayered : 0);
    for (uintptr_t bit : {kClickThrough, kTopmost, kGhost})
        if (random.Chance(30)) *state |= bit;
    *key = kKeyPresent | (layered ? static_cast<uintptr_t>(random.Next() & 0xFFFFFF) : 0);
}

// Values of a shape the program never writes.
void MisshapenStamp(Random &random, uintptr_t *state, uintptr_t *key)
{
    WellShapedStamp(random, state, key);
    switch (random.Below(6)) {
    case 0: *key = 0; break;
    case 1: *state = 0; break;
    // Bit 0 keeps the value from being zero, since ForgeStamp does not write a zero at all.
    case 2: *state &= ~kStatePresent; *state |= 1; break;
    // None of these bits belongs to the layout: state bits end at 3, flags at 5, alpha fills 8 to
    // 15 and presence is 16.
    case 3: *state |= uintptr_t(1) << random.Pick({6, 7, 17, 20, 24, 31}); break;
    case 4: *key |= uintptr_t(1) << random.Between(25, 31); break;
    // Below(255) stops at 254, so the alpha always differs from the 255 that WellShapedStamp gives
    // a window that was not layered.
    default:  // not layered before, with an alpha or colour key all the same
        *state = (*state & ~(kLayered | 0xFF00)) | (static_cast<uintptr_t>(random.Below(255)) << 8);
        break;
    }
    if (random.Chance(5)) *state = ~uintptr_t(0), *key = ~uintptr_t(0);
}

bool RefusedTarget(const sim::WindowView &view)
{
    // Whole names are compared, so RandomClass's long name that starts with Progman is not
    // refused.
    for (const wchar_t *name : {L"Progman", L"WorkerW", L"Shell_TrayWnd", L"#32769"})
        if (view.className == name) return true;
    return view.parent != nullptr;
}

}  // namespace

std::string ForgeStamp(Random &random, HWND hwnd)
{
    sim::WindowView view = sim::Inspect(hwnd);
    uintptr_t state = 0, key = 0;
    std::string kind = "misshapen";
    WellShapedStamp(random, &state, &key);
    // Here the well-shaped pair goes out unaltered: the window itself makes it impossible. The
    // next two branches add a bit that contradicts the window's present style, and the last draws
    // a new, misshapen pair.
    if (RefusedTarget(view) || !(view.exStyle & WS_EX_LAYERED)) {
        kind = "on a window that is not layered or may not be changed";
    } else if (!(view.exStyle & WS_EX_TRANSPARENT) && random.Chance(60)) {
        state |= kClickThrough;
        kind = "click-through before, on a window that is not";
    } else if (!(view.exStyle & WS_EX_TOPMOST) && random.Chance(60)) {
        state |= kTopmost;
        kind = "topmost before, on a window that is not topmost";
    } else {
        MisshapenStamp(random, &state, &key);
    }
    // Zero means the value is left out, which is how cases 0 and 1 of MisshapenStamp leave only
    // one of the two on the window.
    if (state) sim::SetPropFromOtherProcess(hwnd, L"Halvane.SavedState", state);
    if (key) sim::SetPropFromOtherProcess(hwnd, L"Halvane.SavedColorKey", key);
    char text[64];
    std::snprintf(text, sizeof text, " (%#llx, %#llx)", static_cast<unsigned long long>(state),
                  static_cast<unsigned long long>(key));
    return kind + text;
}

}  // namespace soak
