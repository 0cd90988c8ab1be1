// A fresh engine for each row: an empty table on a fresh desktop, and a table filled to the last slot.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/tracked_windows.h"
#include "simwin/simwin.h"
#include "tests/support/table_state.h"
#include "tests/support/window_shapes.h"
#include "tests/support/window_writes.h"

// A fresh desktop and an empty table, also when several tests share one process (a run by hand).
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { StartFresh(); }
    static void StartFresh()
    {
        sim::ResetDesktop();
        std::memset(g_trackedWindows, 0, sizeof g_trackedWindows);
    }
};

// A new window of `shape` with a slot taken for it (a failure when none is given); its handle in
// `*hwnd` when asked for.
inline TrackedWindow *TrackNewWindow(const sim::WindowSpec &shape, HWND *hwnd = nullptr)
{
    HWND window = sim::CreateForeignWindow(shape);
    const wchar_t *errorText = nullptr;
    TrackedWindow *slot = AcquireTrackedWindow(window, &errorText);
    EXPECT_NE(slot, nullptr) << "no slot: " << (errorText ? errorText : L"");
    if (hwnd)
        *hwnd = window;
    return slot;
}

// Fills the table with 128 plain windows, slot i holding window i.
inline std::vector<HWND> FillTable()
{
    std::vector<HWND> windows;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        windows.push_back(sim::CreateForeignWindow(PlainWindow()));
        const wchar_t *errorText = nullptr;
        EXPECT_EQ(SlotIndex(AcquireTrackedWindow(windows.back(), &errorText)), i);
    }
    return windows;
}
