/*
 * Compares the simulated desktop with a state recorded for each foreign window and reports the
 * first broken rule as a sentence, where an empty string means that no rule was broken. Adopt has
 * to come first, because the later checks measure slots, stamps and windows against what it
 * recorded. CheckBetweenEvents then chains the narrower checks and stops at the first failure,
 * while CheckAllPutBack judges the windows after a restore. Between calls the checker remembers
 * which windows are not answering, which carry a forged stamp and how far it has read the call
 * log.
 */
#include "tests/soak/invariants.h"

#include <cstdio>
#include <set>

#include "engine/tracked_windows.h"
#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/support/program_texts.h"
#include "tests/support/program_windows.h"
#include "tests/support/shown_texts.h"

namespace soak {

namespace {

// The extended style bits that may differ from the reference while a window is tracked.
// CheckSlotMatchesWindow masks them out to compare the rest, then tests each of the three by its
// own rule.
const LONG kProgramBits = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

// Written out again here rather than taken from the program, so a fault in its arithmetic shows.
int PercentOf(int alpha) { return (alpha * 100 + 127) / 255; }
// Both directions round to the nearest value: 50 percent gives (12750 + 50) / 100 = 128, and
// PercentOf(128) gives 12927 / 255 = 50 again. Several alphas share one percent, so 127 also reads
// as 50 and comes back as 128.
int AlphaOf(int percent) { return (percent * 255 + 50) / 100; }

std::string Hex(const void *p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

}  // namespace

std::string Narrow(const std::wstring &text)
{
    std::string out;
    // One output character per wchar_t, so line breaks and tabs also turn into '?' and a failure
    // message stays on one line.
    for (wchar_t c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}

namespace {

std::string WindowName(HWND hwnd)
{
    sim::WindowView view = sim::Inspect(hwnd);
    return Hex(hwnd) + " (class \"" + Narrow(view.className.substr(0, 40)) + "\")";
}

// Built on the first call and then shared. Matching is by whole text, so a new or reworded OSD
// message has to be added here before the soak accepts it.
const std::set<std::wstring> &ProgramOsdTexts()
{
    static const std::set<std::wstring> texts = [] {
        std::set<std::wstring> all = {program_text::TEXT_GHOST_OFF, program_text::TEXT_TOO_MANY_WINDOWS,
                                      program_text::TEXT_DRAWS_OWN_TRANSPARENCY, program_text::TEXT_CANT_CHANGE,
                                      program_text::TEXT_NOT_RESPONDING};
        for (int p = 0; p <= 100; ++p) all.insert(OpacityText(p));  // 0-4: put back
        for (int p = 5; p <= 100; ++p) all.insert(OpacityText(p, true));
        // Ghost texts are accepted for 0 to 60 only; a higher ghost percent in the program needs a
        // higher bound here.
        for (int p = 0; p <= 60; ++p) all.insert(GhostOnText(p));
        return all;
    }();
    return texts;
}

// The shown box holds its text: in the simulated font a character is half the font's height wide,
// and the margin each side is as wide as the font is high (16 at 96 dpi, both).
std::string CheckOsdHoldsItsText()
{
    HWND osd = OsdWindow();
    sim::WindowView view = sim::Inspect(osd);
    // A hidden box is not measured, so paint operations left from an earlier showing cannot fail
    // the check.
    if (!view.visible) return "";
    for (const sim::PaintOp &op : sim::PaintOpsOf(osd)) {
        if (op.kind != sim::PaintOp::Text) continue;
        std::optional<sim::FontInfo> font = sim::FontOf(op.font);
        if (!font) return "the OSD drew with a font that no longer exists";
        // A GDI font height may be negative, which selects by character height instead of cell
        // height; only its size matters here.
        int em = font->height < 0 ? -font->height : font->height;
        // Ten characters at height 16 need 10 * 8 + 2 * 16 = 112.
        int needed = static_cast<int>(op.text.size()) * (em / 2) + 2 * em;
        if (view.rect.right - view.rect.left < needed)
            return "the OSD is " + std::to_string(view.rect.right - view.rect.left) + " wide, its text needs " +
                   std::to_string(needed);
    }
    return "";
}

int ProgramHotkeys()
{
    int n = 0;
    // Hotkeys held by other processes are in the same list, so only those with the program's pid
    // are counted.
    for (const sim::HotkeyView &h : sim::Hotkeys()) n += h.pid == sim::kProgramPid;
    return n;
}

}  // namespace

// Used both for the reference and for the later reading, so the two sides of a comparison are
// always gathered in the same way.
WindowState ReadState(HWND hwnd)
{
    sim::WindowView view = sim::Inspect(hwnd);
    WindowState s;
    s.exStyle = view.exStyle;
    s.topmost = view.topmost;
    s.layeredSet = view.layeredSet;
    s.alpha = view.alpha;
    s.colorKey = view.colorKey;
    s.layeredFlags = view.layeredFlags;
    return s;
}

std::string Describe(const WindowState &s)
{
    char text[160];
    std::snprintf(text, sizeof text, "exStyle %#lx, %s, layered attributes %s (key %#lx, alpha %u, flags %lu)",
                  static_cast<unsigned long>(s.exStyle), s.topmost ? "topmost" : "not topmost",
                  s.layeredSet ? "set" : "unset", static_cast<unsigned long>(s.colorKey), s.alpha,
                  static_cast<unsigned long>(s.layeredFlags));
    return text;
}

bool SameAsCaptured(const WindowState &now, const WindowState &captured)
{
    if (now.exStyle != captured.exStyle || now.topmost != captured.topmost || now.layeredSet != captured.layeredSet)
        return false;
    // Without the layered bit, or with no attributes set, the alpha, key and flags have no effect,
    // so leftover values there are no difference.
    if (!(now.exStyle & WS_EX_LAYERED) || !now.layeredSet) return true;
    // The colour key has to match even when LWA_COLORKEY is not among the flags; only alpha is
    // excused by its flag.
    if (now.layeredFlags != captured.layeredFlags || now.colorKey != captured.colorKey) return false;
    return !(now.layeredFlags & LWA_ALPHA) || now.alpha == captured.alpha;
}

void InvariantChecker::Adopt(HWND foreign)
{
    // Call once per window: a second call would replace the reference with the current state and
    // list the handle twice. Entries are never removed, so a destroyed window keeps its reference.
    reference_[foreign] = ReadState(foreign);
    adopted_.push_back(foreign);
}

// Keeps the order of adoption. Each handle returned has an entry in reference_, which is why the
// callers can use reference_.at without a test.
std::vector<HWND> InvariantChecker::LiveWindows() const
{
    std::vector<HWND> live;
    for (HWND h : adopted_)
        if (sim::Inspect(h).exists) live.push_back(h);
    return live;
}

std::vector<HWND> InvariantChecker::GoneWindows() const
{
    std::vector<HWND> gone;
    for (HWND h : adopted_)
        if (!sim::Inspect(h).exists) gone.push_back(h);
    return gone;
}

// Null for a window that was never adopted. The pointer stays valid when more windows are adopted,
// since std::map does not move its elements.
const WindowState *InvariantChecker::Reference(HWND hwnd) const
{
    auto it = reference_.find(hwnd);
    return it == reference_.end() ? nullptr : &it->second;
}

int InvariantChecker::LiveTrackedWindows() const
{
    int n = 0;
    for (const TrackedWindow &slot : g_trackedWindows) n += slot.inUse && sim::Inspect(slot.hwnd).exists;
    return n;
}

// Only CheckAllPutBack takes this mark into account; the checks between events treat such a window
// like the others.
void InvariantChecker::SetNotAnswering(HWND hwnd, bool notAnswering)
{
    if (notAnswering)
        notAnswering_.insert(hwnd);
    else
        notAnswering_.erase(hwnd);
}

// The stamp on the window holds the state from before any copy changed it (and, when tracked, the
// slot's ghost mode); null slot: a stamp left by an earlier copy. Its layout is written out again
// here, as the program writes it: presence bits, layered, click-through, topmost and ghost bits,
// flags and alpha; the colour key in the low 24 bits of the other value.
std::string InvariantChecker::CheckStampMatches(HWND hwnd, const TrackedWindow *slot) const
{
    std::map<std::wstring, HANDLE> props = sim::PropsOf(hwnd);
    auto value = [&](const wchar_t *name) {
        auto it = props.find(name);
        return it == props.end() ? uintptr_t(0) : reinterpret_cast<uintptr_t>(it->second);
    };
    // A property that is absent reads as 0, which lacks the presence bit and so fails the shape
    // test below.
    uintptr_t state = value(L"Halvane.SavedState"), key = value(L"Halvane.SavedColorKey");
    // The state may use bits 0 to 5 and 8 to 16, with 0x10000 always present; the key may use its
    // low 24 bits plus 0x1000000 as its own presence bit.
    if (state != (state & 0x1FF3F) || !(state & 0x10000) || key != (key & 0x1FFFFFF) || !(key & 0x1000000))
        return "window " + WindowName(hwnd) + " carries no stamp of the program's shape";
    const WindowState &ref = reference_.at(hwnd);
    bool layered = ref.exStyle & WS_EX_LAYERED;
    // A window that was not layered, or was layered without LWA_ALPHA, counts as fully opaque,
    // whatever alpha was read from it.
    BYTE alpha = layered && (ref.layeredFlags & LWA_ALPHA) ? ref.alpha : 255;
    // A topmost layered window with LWA_ALPHA and alpha 200 gives 0x10000 + 0xC800 + 0x20 + 1 + 4
    // = 0x1C825. A plain window gives 0x1FF00.
    uintptr_t expected = 0x10000 | (uintptr_t(alpha) << 8) | (uintptr_t(layered ? ref.layeredFlags & 3 : 0) << 4) |
                         (layered ? 1 : 0) | ((ref.exStyle & WS_EX_TRANSPARENT) ? 2 : 0) |
                         ((ref.exStyle & WS_EX_TOPMOST) ? 4 : 0);
    // Bit 8 is the ghost bit. It is no part of the captured state, so it is masked out first and
    // then compared with the slot, if there is one.
    if ((state & ~uintptr_t(8)) != expected || (key & 0xFFFFFF) != (layered ? ref.colorKey & 0xFFFFFF : 0) ||
        (slot && ((state & 8) != 0) != (slot->ghost != 0)))
        return "the stamp on " + WindowName(hwnd) + " is not its state before it was changed (" + Describe(ref) + ")";
    return "";
}

std::string InvariantChecker::CheckStamps() const
{
    for (HWND h : LiveWindows()) {
        const TrackedWindow *slot = FindTrackedWindow(h);
        // An untracked window may have no stamp, or one that another program forged. A tracked
        // window gets no such exemption and must carry a matching stamp.
        if (!slot && (sim::PropsOf(h).empty() || forged_.count(h))) continue;
        std::string failure = CheckStampMatches(h, slot);
        if (!failure.empty()) return failure;
    }
    return "";
}

// A tracked window is passed over, because the stamp it carries by then is the program's own and
// CheckStamps judges it.
std::string InvariantChecker::CheckForgedStampsRemoved() const
{
    // The desktop window is no top-level window that EnumWindows lists; no command takes it either.
    for (HWND h : LiveWindows())
        if (forged_.count(h) && h != sim::DesktopWindow() && !FindTrackedWindow(h) && !sim::PropsOf(h).empty())
            return "the stamp another program wrote on " + WindowName(h) + " was not removed at the start";
    return "";
}

std::string InvariantChecker::CheckBetweenEvents(const Expectations &expected)
{
    // Has to run before the checks: once the program has taken a window, its forged mark must not
    // excuse a wrong stamp later, after the slot is given up.
    for (const TrackedWindow &slot : g_trackedWindows)
        if (slot.inUse) forged_.erase(slot.hwnd);
    std::string failure = CheckSlots();
    if (failure.empty()) failure = CheckStamps();
    if (failure.empty()) failure = CheckUntrackedUnchanged();
    // Runs only if the checks before it passed. Otherwise osdTexts_ still holds the texts of an
    // earlier check, and the new calls wait in the log.
    if (failure.empty()) failure = CheckNewOsdTexts();
    if (failure.empty()) failure = CheckOsdHoldsItsText();
    if (failure.empty()) failure = CheckResources(expected);
    return failure;
}

// One slot per window, saved fields as the window was before the program touched it, opacity in
// bounds, and the window showing what its slot says.
std::string InvariantChecker::CheckSlots() const
{
    std::map<HWND, int> owner;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        const TrackedWindow &slot = g_trackedWindows[i];
        std::string at = "slot " + std::to_string(i) + ": ";
        if (slot.inUse > 1 || slot.ghost > 1) return at + "inUse or ghost is neither 0 nor 1";
        if (!slot.inUse) continue;
        // emplace leaves the first entry in place when the handle is already there, so the message
        // can name the slot that had it before.
        if (!owner.emplace(slot.hwnd, i).second)
            return at + "window " + Hex(slot.hwnd) + " already has slot " + std::to_string(owner[slot.hwnd]);
        // The reference outlives the window, so the saved fields are checked even in a slot whose
        // window has been destroyed.
        const WindowState *ref = Reference(slot.hwnd);
        if (!ref) return at + "holds " + Hex(slot.hwnd) + ", which is no foreign window";
        sim::WindowView view = sim::Inspect(slot.hwnd);
        if (view.className == L"Progman" || view.className == L"WorkerW")
            return at + "holds the desktop window " + WindowName(slot.hwnd);

        bool layered = ref->exStyle & WS_EX_LAYERED;
        bool withAlpha = layered && (ref->layeredFlags & LWA_ALPHA);
        BYTE alpha = withAlpha ? ref->alpha : 255;
        // For a window that was not layered the slot must hold fixed values: alpha 255, flags 0
        // and key 0.
        if (slot.savedExStyle != ref->exStyle || slot.wasLayered != (layered ? 1u : 0u) ||
            slot.wasTopmost != ((ref->exStyle & WS_EX_TOPMOST) ? 1u : 0u) || slot.savedAlpha != alpha ||
            slot.savedLayeredFlags != (layered ? ref->layeredFlags : 0) ||
            slot.savedColorKey != (layered ? ref->colorKey : 0))
            return at + "saved fields of " + WindowName(slot.hwnd) + " differ from the window before it was taken (" +
                   Describe(*ref) + ")";
        if (slot.opacityPercent < 0 || slot.opacityPercent > 100)
            return at + "opacity " + std::to_string(slot.opacityPercent) + " outside 0..100";
        // Below 5 only the window's own starting percent is allowed. A captured alpha of 5 gives
        // (500 + 127) / 255 = 2, so 2 passes and 3 fails; a window that started opaque gives 100,
        // so nothing below 5 passes.
        if (slot.opacityPercent < 5 && slot.opacityPercent != PercentOf(alpha))
            return at + "opacity " + std::to_string(slot.opacityPercent) + " below 5 after a step";
        if (view.exists) {
            std::string mismatch = CheckSlotMatchesWindow(i);
            if (!mismatch.empty()) return at + mismatch;
        }
    }
    return "";
}

// The slot's window must have a reference, as it is dereferenced without a test; CheckSlots makes
// sure of that before calling.
std::string InvariantChecker::CheckSlotMatchesWindow(int index) const
{
    const TrackedWindow &slot = g_trackedWindows[index];
    const WindowState &ref = *Reference(slot.hwnd);
    sim::WindowView view = sim::Inspect(slot.hwnd);
    if (sim::ProgramThreadWaitsOn(slot.hwnd)) return "";  // its style write runs: finished once it ends
    std::string who = WindowName(slot.hwnd) + " at " + std::to_string(slot.opacityPercent) + "%" +
                      (slot.ghost ? " (ghost)" : "") + " shows " + Describe(ReadState(slot.hwnd)) + ": ";
    if (!view.refusesStyleChanges) {
        // Click-through comes from ghost mode or from the window itself, so leaving ghost mode
        // must not clear a bit the window had before.
        bool transparent = slot.ghost || (ref.exStyle & WS_EX_TRANSPARENT);
        if (!(view.exStyle & WS_EX_LAYERED)) return who + "not layered";
        if (((view.exStyle & WS_EX_TRANSPARENT) != 0) != transparent) return who + "click-through bit wrong";
        // The topmost bit is masked out here along with the other two, and the topmost state is
        // judged at the end.
        if ((view.exStyle & ~kProgramBits) != (ref.exStyle & ~kProgramBits)) return who + "other style bits changed";
    } else if ((view.exStyle & ~WS_EX_TOPMOST) != (ref.exStyle & ~WS_EX_TOPMOST)) {
        return who + "style of a window that refuses changes changed";
    }
    // A restore of all windows shows every window's own attributes at once, and one whose style it
    // could not write back waits for a sweep: out of the topmost band once its thread takes the move.
    if (slot.resetWaiting) {
        // A window that was never layered has no attributes to return to, so its restored look is
        // alpha 255 under LWA_ALPHA alone.
        bool asCaptured = slot.wasLayered ? view.alpha == slot.savedAlpha && view.layeredFlags == slot.savedLayeredFlags &&
                                                view.colorKey == slot.savedColorKey
                                          : view.alpha == 255 && view.layeredFlags == LWA_ALPHA;
        // If this does not hold, the ordinary rules below still apply, so a waiting slot may also
        // show its opacity as usual.
        if (asCaptured && (view.parent || !view.topmost || slot.ghost || slot.wasTopmost)) return "";
    }
    // LWA_ALPHA is always on while tracked. A captured colour key stays in force beside it, so the
    // parts the window keyed out remain invisible.
    DWORD flags = LWA_ALPHA | ((slot.wasLayered && (slot.savedLayeredFlags & LWA_COLORKEY)) ? LWA_COLORKEY : 0);
    if (!view.layeredSet || view.alpha != AlphaOf(slot.opacityPercent) || view.layeredFlags != flags ||
        view.colorKey != slot.savedColorKey)
        return who + "layered attributes are not the slot's";
    // Child windows are left out, since the topmost band orders top-level windows only.
    if (!view.parent && view.topmost != (slot.ghost || slot.wasTopmost)) return who + "topmost state wrong";
    return "";
}

// A window with a forged stamp is compared too; one with any other stamp is left to CheckStamps.
std::string InvariantChecker::CheckUntrackedUnchanged() const
{
    for (HWND h : LiveWindows()) {
        if (FindTrackedWindow(h)) continue;
        // Left by an earlier copy, to be put back from its stamp.
        if (!sim::PropsOf(h).empty() && !forged_.count(h)) continue;
        const WindowState &ref = reference_.at(h);
        WindowState now = ReadState(h);
        if (!SameAsCaptured(now, ref))
            return "untracked window " + WindowName(h) + " is not as captured: now " + Describe(now) + ", captured " +
                   Describe(ref);
    }
    return "";
}

std::string InvariantChecker::CheckNewOsdTexts()
{
    const std::vector<sim::Call> &log = sim::CallLog();
    osdTexts_.clear();
    // callsSeen_ carries on from the check before, so each logged call is judged once. This relies
    // on the log only growing. A failure returns before the increment, so the offending call would
    // be met again.
    for (; callsSeen_ < log.size(); ++callsSeen_) {
        const sim::Call &call = log[callsSeen_];
        // DT_CALCRECT only measures and draws nothing, so those calls do not count as shown texts.
        if (call.name != "DrawTextW" || call.texts.empty() || (call.args.at(2) & DT_CALCRECT)) continue;
        osdTexts_.push_back(call.texts[0]);
        if (!ProgramOsdTexts().count(call.texts[0]))
            return "the OSD drew a text that is none of the program's: \"" + Narrow(call.texts[0]) + "\"";
    }
    return "";
}

// Objects needed only during one event must be down to zero here, while the OSD font, its region
// and the tray image may be kept, one of each. The hook count must be exactly one.
std::string InvariantChecker::CheckResources(const Expectations &expected) const
{
    if (sim::LiveBrushes() != 0) return "a brush outlived its paint";
    if (sim::LiveDCs() != 0) return "a device context was not released";
    if (sim::OpenRegKeyCount() != 0) return "a registry key stays open";
    if (sim::LiveFonts() > 1) return "more than the one OSD font";
    if (sim::LiveRegions() > 1) return "more than the one OSD region";
    // The menu and its "More windows" while it is open.
    if (sim::LiveMenus() > (expected.menuOpen ? 2 : 0)) return "a menu outlived its showing";
    if (sim::LiveIcons() > 1) return "more than the one tray icon image";
    if (sim::ProgramHookCount() != 1) return "the program holds " + std::to_string(sim::ProgramHookCount()) + " hooks";
    if (ProgramHotkeys() != expected.hotkeys)
        return "the program holds " + std::to_string(ProgramHotkeys()) + " hotkeys, not " +
               std::to_string(expected.hotkeys);
    // With trayIcon false nothing is asserted, so an icon that is still there is no failure.
    if (expected.trayIcon) {
        std::optional<sim::TrayIconView> icon = sim::TrayIcon(MainWindow(), 1);
        if (!icon || icon->tip != program_text::TEXT_PRODUCT_NAME || icon->callbackMessage != WM_TRAY_CALLBACK)
            return "the tray icon is missing or wrong while the taskbar runs";
    }
    return "";
}

// The text in when opens each failure message and must not be null.
std::string InvariantChecker::CheckAllPutBack(const char *when, bool tableMustBeEmpty) const
{
    if (tableMustBeEmpty) {
        // Slots are judged even if their window is gone; only a window marked as not answering may
        // still hold one.
        for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i)
            if (g_trackedWindows[i].inUse && !notAnswering_.count(g_trackedWindows[i].hwnd))
                return std::string(when) + ": slot " + std::to_string(i) + " still in use";
    }
    for (HWND h : LiveWindows()) {
        if (!tableMustBeEmpty && FindTrackedWindow(h)) continue;  // the program holds it again
        if (notAnswering_.count(h)) {  // kept as it is, with the stamp that puts it back later
            // The null slot leaves the ghost bit out of the comparison. Without any stamp there is
            // nothing to match, and the window passes.
            std::string failure = sim::PropsOf(h).empty() ? "" : CheckStampMatches(h, nullptr);
            if (failure.empty()) continue;
            // One that kept another program's stamp was never changed.
            if (!forged_.count(h)) return std::string(when) + ": " + failure;
        }
        // Reached by the windows that answer, and by a silent one whose stamp is forged: that one
        // must still look exactly as captured.
        if (!sim::PropsOf(h).empty() && !forged_.count(h))
            return std::string(when) + ": window " + WindowName(h) + " keeps a stamp";
        const WindowState &ref = reference_.at(h);
        WindowState now = ReadState(h);
        if (!SameAsCaptured(now, ref))
            return std::string(when) + ": window " + WindowName(h) + " not put back: now " + Describe(now) +
                   ", captured " + Describe(ref);
    }
    return "";
}

}  // namespace soak
