// Finding the program's calls in the call log by name and arguments, and checking their order.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "simwin/simwin.h"

using CallTest = std::function<bool(const sim::Call &)>;

// One expected call: its name and, optionally, a test of its arguments.
struct ExpectedCall {
    ExpectedCall(std::string callName, CallTest test = nullptr) : name(std::move(callName)), matches(std::move(test)) {}
    std::string name;
    CallTest matches;  // empty: any arguments
};

// A handle or pointer as the call log records it.
inline long long Arg(const void *handle) { return static_cast<long long>(reinterpret_cast<uintptr_t>(handle)); }

inline CallTest OnWindow(HWND hwnd)
{
    return [hwnd](const sim::Call &c) { return c.hwnd == hwnd; };
}

// The numeric arguments begin with `prefix`.
inline CallTest ArgsBegin(std::vector<long long> prefix)
{
    return [prefix](const sim::Call &c) {
        return c.args.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), c.args.begin());
    };
}

inline CallTest FirstText(std::wstring text)
{
    return [text](const sim::Call &c) { return !c.texts.empty() && c.texts[0] == text; };
}

inline CallTest Both(CallTest a, CallTest b)
{
    return [a, b](const sim::Call &c) { return a(c) && b(c); };
}

// Index of the first call named `name` at or after `from` that `matches` accepts, or -1.
inline int FindCallWhere(const std::string &name, const CallTest &matches = nullptr, int from = 0)
{
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < log.size(); ++i) {
        if (log[i].name == name && (!matches || matches(log[i])))
            return static_cast<int>(i);
    }
    return -1;
}

// The calls appear in this order from `from` on; other calls may lie between them.
inline ::testing::AssertionResult CallsInOrder(const std::vector<ExpectedCall> &expected, int from = 0)
{
    int at = from - 1;
    for (size_t k = 0; k < expected.size(); ++k) {
        int found = FindCallWhere(expected[k].name, expected[k].matches, at + 1);
        if (found < 0) {
            return ::testing::AssertionFailure()
                   << "expected call #" << k << " " << expected[k].name << " not found after index " << at
                   << "\ncall log:\n" << sim::DumpCallLog();
        }
        at = found;
    }
    return ::testing::AssertionSuccess();
}

// The first call that matches `first` comes before the first that matches `then`, both made.
inline ::testing::AssertionResult CalledBefore(const ExpectedCall &first, const ExpectedCall &then)
{
    int a = FindCallWhere(first.name, first.matches), b = FindCallWhere(then.name, then.matches);
    if (a >= 0 && b >= 0 && a < b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << first.name << " at " << a << ", " << then.name << " at " << b
                                         << "\ncall log:\n" << sim::DumpCallLog();
}

// The names of the calls from `from` on.
inline std::vector<std::string> CallNamesFrom(int from)
{
    std::vector<std::string> names = sim::CallNames();
    if (from <= 0)
        return names;
    if (static_cast<size_t>(from) >= names.size())
        return {};
    return std::vector<std::string>(names.begin() + from, names.end());
}
