// Running the whole program in the simulated desktop, and reading back what it showed.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/support/program_windows.h"

// Every test starts from a fresh desktop; the program's globals are fresh because CTest runs each
// test in a process of its own.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

// A table of scenarios: each row is a test of its own, so each runs a fresh program; named by the
// row's `name` (letters, digits and underscores only).
template <class Row> class SimTableTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};
struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        return info.param.name;
    }
};


// The user closes the program the way another program would: WM_CLOSE to the main window.
inline std::function<void()> ExitProgram() { return sim::act::CloseWindowOfClass(kMainClass); }

// Plays the actions, then closes the program unless the script ends it itself.
inline sim::ProgramResult Play(const std::vector<std::function<void()>> &actions, bool closeAtEnd = true)
{
    for (const auto &a : actions)
        sim::PushAction(a);
    if (closeAtEnd)
        sim::PushAction(ExitProgram());
    sim::ProgramResult result = sim::RunProgram();
    EXPECT_EQ(sim::PendingActions(), 0u) << "the program ended before the script did";
    return result;
}

// Plays the actions while the program runs, then closes it; returns the program's result.
inline sim::ProgramResult RunScenario(std::initializer_list<std::function<void()>> actions)
{
    sim::PushActions(actions);
    sim::PushAction(ExitProgram());
    return sim::RunProgram();
}

// A DrawTextW that drew its text, not one that only measured it.
inline bool DrewText(const sim::Call &call)
{
    return call.name == "DrawTextW" && !call.texts.empty() && call.args.size() > 2 && !(call.args[2] & DT_CALCRECT);
}

// Every text the OSD drew, in order, from call log index `from` on.
inline std::vector<std::wstring> OsdTextsDrawn(size_t from = 0)
{
    std::vector<std::wstring> texts;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i) {
        if (DrewText(log[i]))
            texts.push_back(log[i].texts[0]);
    }
    return texts;
}

// Shows of the OSD from call log index `from` on: each arms its hide timer anew.
inline int OsdShowsSince(size_t from)
{
    int shows = 0;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i)
        shows += log[i].name == "SetTimer" && !log[i].args.empty() && log[i].args[0] == static_cast<long long>(TIMER_OSD_HIDE);
    return shows;
}

// The text of the OSD's latest paint, or empty when it never painted.
inline std::wstring LastOsdText()
{
    HWND osd = OsdWindow();
    if (!osd)
        return L"";
    for (const sim::PaintOp &op : sim::PaintOpsOf(osd)) {
        if (op.kind == sim::PaintOp::Text)
            return op.text;
    }
    return L"";
}

// What the OSD shows once the paint it may still wait for is done, as the program's loop does it
// when idle; for commands called outside that loop.
inline std::wstring OsdTextOnScreen()
{
    sim::FinishPaint(OsdWindow());
    return LastOsdText();
}
