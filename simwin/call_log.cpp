// The record of every call the program makes into the layer, and the helpers to read it.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>

namespace sim::detail {

// A resource name can be a small integer carried in the pointer itself. That is logged as a
// number, since reading it as text would follow a bad address.
LogArg ResourceName(const wchar_t *name)
{
    if (IS_INTRESOURCE(name)) return LogArg(static_cast<long long>(reinterpret_cast<uintptr_t>(name)));
    return Text(name);
}

void Log(const char *name, HWND hwnd, std::initializer_list<LogArg> args)
{
    std::string called = name;
    if (OnWorkerThread() && called != "SetWindowLongW" && called != "PostMessageW") {
        std::fprintf(stderr, "simwin: %s from a thread of the program other than its main one is not modelled\n", name);
        std::abort();
    }
    Call call;
    call.name = name;
    call.hwnd = hwnd;
    for (const LogArg &a : args) {
        if (a.isText)
            call.texts.push_back(a.text);
        else
            call.args.push_back(a.number);
    }
    D().callLog.push_back(std::move(call));
}

}  // namespace sim::detail

namespace sim {
using namespace detail;

static std::string Narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text) out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    return out;
}

// Window first, then numbers, then texts. A part gets a comma unless it directly follows the
// bracket: number 5 and text hi without a window give Name(5, "hi").
std::string Call::Describe() const
{
    std::string out = name + "(";
    char buffer[64];
    if (hwnd) {
        std::snprintf(buffer, sizeof buffer, "hwnd=%#llx", static_cast<unsigned long long>(Key(hwnd)));
        out += buffer;
    }
    for (long long a : args) {
        std::snprintf(buffer, sizeof buffer, "%s%lld", out.back() == '(' ? "" : ", ", a);
        out += buffer;
    }
    for (const std::wstring &t : texts) out += (out.back() == '(' ? "\"" : ", \"") + Narrow(t) + "\"";
    return out + ")";
}

// The live log, not a copy: later calls show up in it, and a clear or a reset empties it.
const std::vector<Call> &CallLog() { return D().callLog; }

void ClearCallLog() { D().callLog.clear(); }

int CountCalls(const std::string &name)
{
    int n = 0;
    for (const Call &c : D().callLog) n += c.name == name;
    return n;
}

int CountCalls(const std::string &name, HWND hwnd)
{
    int n = 0;
    for (const Call &c : D().callLog) n += c.name == name && c.hwnd == hwnd;
    return n;
}

// Index of the first match at or after from, or -1. Searching again from the result plus one finds
// the next match, which lets a test check the order of calls.
int FindCall(const std::string &name, int from)
{
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < D().callLog.size(); ++i)
        if (D().callLog[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const Call &c : D().callLog) names.push_back(c.name);
    return names;
}

std::string DumpCallLog()
{
    std::string out;
    for (const Call &c : D().callLog) out += c.Describe() + "\n";
    return out;
}

}  // namespace sim
