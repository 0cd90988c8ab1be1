#include "engine/opacity_commands.h"

#include <wchar.h>

#include "engine/eligible_windows.h"
#include "engine/window_calls.h"
#include "engine/window_stamps.h"
#include "shared/text.h"

const wchar_t TEXT_CANT_CHANGE[] = L"Can't change this window (admin program?)";
static const int MIN_OPACITY_PERCENT = 5;
static const int GHOST_MAX_OPACITY_PERCENT = 60;

bool IsEligibleTarget(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return false;
    // A window keeps its process and class for life: one that holds a slot passed the rest.
    return FindTrackedWindow(hwnd) || IsEligibleWindow(hwnd);
}

// Layered, and click-through exactly when a ghost or so before; every other bit as it is.
static LONG StyleForSlot(const TrackedWindow *slot, LONG current)
{
    LONG exStyle = current | WS_EX_LAYERED;
    if (slot->ghost)
        return exStyle | WS_EX_TRANSPARENT;
    return (exStyle & ~WS_EX_TRANSPARENT) | (slot->savedExStyle & WS_EX_TRANSPARENT);
}

// False when a program with higher rights refuses them.
static bool WriteSlotAttributes(TrackedWindow *slot)
{
    DWORD flags = LWA_ALPHA;
    if (slot->wasLayered && (slot->savedLayeredFlags & LWA_COLORKEY))
        flags |= LWA_COLORKEY;
    return SetLayeredWindowAttributes(slot->hwnd, slot->savedColorKey,
                                      AlphaFromPercent(slot->opacityPercent), flags) != FALSE;
}

// False when the attributes were not written: a program with higher rights refuses them, or the
// style write ran past its bound, at most `most` ms (the change is finished once it ends).
static bool WriteOpacityOver(TrackedWindow *slot, LONG current, bool *styleWritten, UINT most = ANSWER_BOUND_MS)
{
    LONG exStyle = StyleForSlot(slot, current);
    *styleWritten = exStyle != current;
    if (*styleWritten && !WriteSlotExStyle(slot, exStyle, AnswerTimeout(1, most)))
        return false;
    if (slot->restoreAsked)
        return false;
    return WriteSlotAttributes(slot);
}

static bool WriteOpacity(TrackedWindow *slot, bool *styleWritten, UINT most = ANSWER_BOUND_MS)
{
    return WriteOpacityOver(slot, GetWindowLongW(slot->hwnd, GWL_EXSTYLE), styleWritten, most);
}

bool ApplyOpacity(TrackedWindow *slot)
{
    bool styleWritten;
    return WriteOpacity(slot, &styleWritten);
}

// A window of a program with higher rights ignores the style write without an error, or refuses
// the attributes. Without a write, the style read just before already carried WS_EX_LAYERED.
static bool ChangeTookEffect(TrackedWindow *slot, bool attributesWritten, bool styleWritten)
{
    return attributesWritten && (!styleWritten || (GetWindowLongW(slot->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED));
}

// Nothing of a refused change took, so the slot goes without putting anything back.
static void ForgetRefusedSlot(TrackedWindow *slot)
{
    RemoveStamp(slot->hwnd);
    slot->inUse = 0;
}

// A logoff query that came while the window's call waited put every other window back; this one
// goes back now that its call has returned, and the command ends there.
static bool PutBackIfAsked(TrackedWindow *slot)
{
    if (!slot->restoreAsked)
        return false;
    RestoreTrackedWindow(slot);
    return true;
}

// A style write that ran past its bound: the window does not answer now.
static bool StillWriting(const TrackedWindow *slot)
{
    return StyleWriteRunning(slot->hwnd);
}

// The style write of a command ran past its bound and has ended now: the change is finished with
// calls that wait on nothing, or the window put back where that was asked for meanwhile.
void FinishStyleWrite(WPARAM sequence)
{
    HWND hwnd = EndStyleWrite(sequence);
    TrackedWindow *slot = hwnd ? FindTrackedWindow(hwnd) : NULL;
    if (!slot)
        return;
    // A window the write left layered shows nothing without attributes: its own, while its
    // put-back waits for a sweep that finds it answering.
    if (slot->restoreAsked) {
        if (!FinishPutBack(slot) && !RestoreTrackedWindow(slot)) {
            ShowAsCaptured(slot);
            slot->resetWaiting = 1;
        }
        return;
    }
    if (!ChangeTookEffect(slot, WriteSlotAttributes(slot), true)) {
        ForgetRefusedSlot(slot);
        return;
    }
    if (slot->ghost) {
        StampWindow(slot);
        MoveToBand(hwnd, HWND_TOPMOST);
    }
}

// Ended writes whose own end message came before their thread had quite ended, after a forged one
// had used up the one wait: each sweep finishes them.
void FinishEndedStyleWrites()
{
    for (WPARAM sequence = EndedStyleWrite(); sequence != 0; sequence = EndedStyleWrite())
        FinishStyleWrite(sequence);
}

enum WriteEnd { WRITE_TOOK, WRITE_PUT_BACK, WRITE_WAITING, WRITE_REFUSED };

// The slot's state written and checked; a refused change forgets the slot. exStyle: the style
// read just before, or 0 to read it now.
static WriteEnd WriteSlotState(TrackedWindow *slot, LONG exStyle, UINT most = ANSWER_BOUND_MS)
{
    bool styleWritten;
    bool written =
        exStyle ? WriteOpacityOver(slot, exStyle, &styleWritten, most) : WriteOpacity(slot, &styleWritten, most);
    if (PutBackIfAsked(slot))
        return WRITE_PUT_BACK;
    if (StillWriting(slot))
        return WRITE_WAITING;
    if (!ChangeTookEffect(slot, written, styleWritten)) {
        ForgetRefusedSlot(slot);
        return WRITE_REFUSED;
    }
    return WRITE_TOOK;
}

static CommandResult Told(CommandOutcome outcome, HWND target, int percent = 0, UINT ghost = 0)
{
    CommandResult result = {outcome, target, percent, ghost, NULL, 0};
    return result;
}

static CommandResult Refused(HWND target, const wchar_t *refusal)
{
    CommandResult result = {OUTCOME_REFUSED, target, 0, 0, refusal, 0};
    return result;
}

// What to tell of a write that did not take: nothing once the window went back meanwhile.
static CommandResult NotTaken(WriteEnd end, HWND target)
{
    if (end == WRITE_PUT_BACK)
        return Told(OUTCOME_NONE, target);
    return Refused(target, end == WRITE_WAITING ? TEXT_NOT_RESPONDING : TEXT_CANT_CHANGE);
}

// Eligible and answering; a window that does not answer is left as it is.
static bool IsServableTarget(HWND target, CommandResult *result, UINT most)
{
    if (!IsEligibleTarget(target))
        return false;
    if (WindowAnswers(target, most))
        return true;
    // Nor is its alpha written unasked until it answers again.
    TrackedWindow *slot = FindTrackedWindow(target);
    if (slot)
        NoteSlotAnswer(slot, false);
    if (IsWindow(target))  // not gone while it was asked
        *result = Refused(target, TEXT_NOT_RESPONDING);
    return false;
}

// The slot of a target that may be changed now, or null with the refusal, if any, in *result.
static TrackedWindow *TakeTargetSlot(HWND target, CommandResult *result, UINT most = ANSWER_BOUND_MS)
{
    *result = Told(OUTCOME_NONE, target);
    if (!IsServableTarget(target, result, most))
        return NULL;
    const wchar_t *errorText = NULL;
    TrackedWindow *slot = AcquireTrackedWindow(target, &errorText);
    if (!slot) {
        *result = Refused(target, errorText);
        return NULL;
    }
    NoteSlotAnswer(slot, true);
    // The user acts on the window as it looks now: a reset that still waited for it is dropped.
    // A ghost may have been moved out of the topmost band as it waited: it goes back into it.
    if (slot->resetWaiting && slot->ghost && !slot->wasTopmost)
        MoveToBand(target, HWND_TOPMOST);
    slot->resetWaiting = 0;
    return slot;
}

// SetLayeredWindowAttributes sends nothing to the window's thread: a window that answered a
// moment ago and has the style it needs is given its new alpha without asking again. Style
// writes and put-backs ask on their own. *exStyle: the style read, or 0 when none was.
static TrackedWindow *TakeSlotForAlpha(HWND target, LONG *exStyle, CommandResult *result)
{
    *exStyle = 0;
    TrackedWindow *slot = target ? FindTrackedWindow(target) : NULL;
    if (slot && SlotAnsweredLately(slot)) {
        // Also the test that the window still exists: a vanished one reads 0.
        LONG current = GetWindowLongW(target, GWL_EXSTYLE);
        if ((current & WS_EX_LAYERED) && StyleForSlot(slot, current) == current) {
            *exStyle = current;
            return slot;
        }
    }
    return TakeTargetSlot(target, result);
}

// Back as captured: at the percent of the window's own alpha (78 for one that had 200).
static CommandResult PutBack(HWND target, TrackedWindow *slot)
{
    int percent = PercentFromAlpha(slot->savedAlpha);
    if (RestoreTrackedWindow(slot))
        return Told(OUTCOME_PUT_BACK, target, percent);
    return Refused(target, TEXT_NOT_RESPONDING);
}

// Between the floor and 100; 100 also for anything above it.
static int SteppedPercent(int percent, int deltaPercent)
{
    // Wide arithmetic: a wheel delta of 32767 is 1365 percent in one step.
    long long wanted = (long long)percent + deltaPercent;
    if (wanted < MIN_OPACITY_PERCENT)
        return MIN_OPACITY_PERCENT;
    return wanted < 100 ? (int)wanted : 100;
}

// A put-back in the middle of a series is made, as the steps one by one would make it.
// The put-back asked the window's thread, so the new slot starts as answered, as one taken by the
// next step alone would.
static TrackedWindow *PutBackAndTakeAgain(HWND target, TrackedWindow *slot, CommandResult *result)
{
    if (!RestoreTrackedWindow(slot)) {
        *result = Refused(target, TEXT_NOT_RESPONDING);
        return NULL;
    }
    const wchar_t *errorText = TEXT_NOT_RESPONDING;
    TrackedWindow *again = AcquireTrackedWindow(target, &errorText);
    if (!again) {
        *result = Refused(target, errorText);
        result->putBackOnTheWay = 1;
        return NULL;
    }
    NoteSlotAnswer(again, true);
    return again;
}

CommandResult WriteOpacitySeries(HWND target, const int *deltaPercents, int count)
{
    LONG exStyle;
    CommandResult result;
    TrackedWindow *slot = TakeSlotForAlpha(target, &exStyle, &result);
    if (!slot)
        return result;

    // A window that is not a ghost goes back at 100, and the steps after that start from its own
    // percent again; a ghost stays one at 100.
    int percent = slot->opacityPercent;
    bool putBack = false;
    for (int i = 0; i < count; ++i) {
        percent = SteppedPercent(percent, deltaPercents[i]);
        if (percent < 100 || slot->ghost)
            continue;
        if (i == count - 1)
            return PutBack(target, slot);
        slot = PutBackAndTakeAgain(target, slot, &result);
        if (!slot)
            return result;
        putBack = true;
        exStyle = 0;
        percent = slot->opacityPercent;
    }
    slot->opacityPercent = percent;

    WriteEnd end = WriteSlotState(slot, exStyle);
    // One by one, each step after a refused one starts from the captured state again: the last
    // step alone decides what the window and the OSD end with.
    if (end == WRITE_REFUSED && count > 1 && IsWindow(target))
        result = WriteOpacitySeries(target, deltaPercents + count - 1, 1);
    else if (end != WRITE_TOOK)
        result = NotTaken(end, target);
    else
        result = Told(OUTCOME_OPACITY, target, slot->opacityPercent, slot->ghost);
    // The put-back is the user's as much as the last step, for what is remembered of the program.
    result.putBackOnTheWay = putBack;
    return result;
}

CommandResult StepWindowOpacity(HWND target, int deltaPercent)
{
    return WriteOpacitySeries(target, &deltaPercent, 1);
}

CommandResult SetUntouchedWindowOpacity(HWND target, int percent, UINT checkMost, UINT mostInAll)
{
    if (!target || FindTrackedWindow(target))
        return Told(OUTCOME_NONE, target);
    DWORD began = GetTickCount();
    CommandResult result;
    TrackedWindow *slot = TakeTargetSlot(target, &result, checkMost);
    if (!slot)
        return result;
    slot->opacityPercent = percent;
    // A write that runs past what the check left is finished once it ends.
    DWORD spent = GetTickCount() - began;
    WriteEnd end = WriteSlotState(slot, 0, spent < mostInAll ? mostInAll - spent : 1);
    if (end != WRITE_TOOK)
        return NotTaken(end, target);
    return Told(OUTCOME_OPACITY, target, percent);
}

CommandResult ResetWindowToSolid(HWND target)
{
    if (!IsEligibleTarget(target))
        return Told(OUTCOME_NONE, target);
    TrackedWindow *slot = FindTrackedWindow(target);
    TrackedWindow stamped;
    if (!slot && ReadTrustedStamp(target, &stamped))
        slot = &stamped;  // left changed by an earlier copy
    if (slot)
        return PutBack(target, slot);
    return Told(OUTCOME_PUT_BACK, target, 100);
}

static CommandResult TurnGhostOff(TrackedWindow *slot)
{
    slot->ghost = 0;
    HWND target = slot->hwnd;
    if (!slot->wasTopmost)
        MoveToBand(target, HWND_NOTOPMOST);
    StampWindow(slot);
    if (slot->opacityPercent < 100) {
        ApplyOpacity(slot);
        if (PutBackIfAsked(slot))
            return Told(OUTCOME_NONE, target);
        if (StillWriting(slot))
            return Refused(target, TEXT_NOT_RESPONDING);
    } else if (!RestoreTrackedWindow(slot)) {
        return Refused(target, TEXT_NOT_RESPONDING);
    }
    return Told(OUTCOME_GHOST_OFF, target);
}

static CommandResult TurnGhostOn(TrackedWindow *slot)
{
    slot->ghost = 1;
    if (slot->opacityPercent > GHOST_MAX_OPACITY_PERCENT)
        slot->opacityPercent = GHOST_MAX_OPACITY_PERCENT;
    StampWindow(slot);
    HWND target = slot->hwnd;
    WriteEnd end = WriteSlotState(slot, 0);
    if (end != WRITE_TOOK)
        return NotTaken(end, target);
    MoveToBand(target, HWND_TOPMOST);
    return Told(OUTCOME_GHOST_ON, target, slot->opacityPercent, 1);
}

CommandResult ToggleWindowGhost(HWND target)
{
    CommandResult result;
    TrackedWindow *slot = TakeTargetSlot(target, &result);
    if (!slot)
        return result;
    if (slot->ghost)
        return TurnGhostOff(slot);
    return TurnGhostOn(slot);
}
