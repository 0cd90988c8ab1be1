// helper.exe COMMAND ARGS...   runs one command and prints its JSON answer; "open" then keeps
//                              running until its window is closed.
// helper.exe serve             reads commands from standard input, one per line, arguments
//                              separated by tabs, and answers each with one line of JSON.
// In serve mode the windows and hotkeys belong to the main (GUI) thread, which pumps messages
// all the time; a reader thread takes the lines and runs every other command itself, so a
// window that is slow to answer a message never stalls the helper's own windows.
#include "helper.h"

#include <cwchar>

// One row per command name. Dispatch checks the word count before it calls run, so a handler may
// index that many words without a check of its own: "post" asks for 4, so args holds at least 5
// entries and RunPost can read args[4]. Optional words, such as the timeout of "send", lie beyond
// that count and need a size test in the handler.
struct CommandEntry {
    const wchar_t* name;
    size_t argumentCount;  // the least number of words after the name
    // Takes effect only when Dispatch is given a control window; without one the command runs on
    // the calling thread.
    bool onGuiThread;
    Command run;
    const wchar_t* usage;
};

static const CommandEntry kCommands[] = {
    {L"open", 1, true, RunOpen, L"open TITLE [at=X,Y,W,H fill=RRGGBB alpha=N colorkey=RRGGBB layered transparent "
                                L"topmost toolwindow popup ulw refuse controls class=NAME thread]"},
    {L"close", 1, true, RunClose, L"close TARGET"},
    {L"activate", 1, true, RunActivate, L"activate TARGET"},
    {L"stall", 1, false, RunStall, L"stall TARGET [MS]   (a window opened with thread: its thread stops pumping, or pumps every MS)"},
    {L"resume", 1, false, RunResume, L"resume TARGET   (a stalled window's thread pumps again)"},
    {L"styledelay", 2, false, RunStyleDelay, L"styledelay TARGET MS   (each WM_STYLECHANGING then takes MS)"},
    {L"busyafterstyle", 2, false, RunBusyAfterStyle,
     L"busyafterstyle TARGET MS   (each WM_STYLECHANGED answered at once, then the thread is busy MS)"},
    {L"hotkey", 3, true, RunHotkey, L"hotkey ID MODIFIERS VK"},
    {L"unhotkey", 1, true, RunUnhotkey, L"unhotkey ID"},
    {L"balloon", 2, true, RunBalloon, L"balloon UID TEXT   (an icon of the helper's with a balloon)"},
    {L"unballoon", 1, true, RunUnballoon, L"unballoon UID"},
    {L"state", 1, false, RunState, L"state TARGET   (TARGET: #HWND, class=NAME or a title)"},
    {L"windows", 0, false, RunWindows, L"windows [CLASS]"},
    {L"point", 2, false, RunPoint, L"point X Y"},
    {L"wheelinput", 1, false, RunWheelInput,
     L"wheelinput DELTA...   (SendInput wheel turns at the cursor, once Ctrl and Shift read down)"},
    {L"foreground", 0, false, RunForeground, L"foreground"},
    {L"post", 4, false, RunPost, L"post TARGET MESSAGE WPARAM LPARAM"},
    {L"send", 4, false, RunSend, L"send TARGET MESSAGE WPARAM LPARAM [TIMEOUT_MS]"},
    {L"exstyle", 2, false, RunExStyle, L"exstyle TARGET VALUE"},
    {L"setprop", 3, false, RunSetProp, L"setprop TARGET NAME VALUE   (SetPropW; VALUE decimal, 0x hex or negative)"},
    {L"move", 5, false, RunMove, L"move TARGET X Y W H"},
    {L"gettext", 1, false, RunGetText, L"gettext TARGET   (WM_GETTEXT, answered by the window's own process)"},
    {L"monitor", 2, false, RunMonitor, L"monitor X Y"},
    {L"trayremove", 2, false, RunTrayRemove, L"trayremove TARGET UID"},
    {L"broadcast", 1, false, RunBroadcast, L"broadcast REGISTERED_MESSAGE_NAME"},
    {L"process", 1, false, RunProcess, L"process PID   (running, exit code, token elevation type)"},
    {L"runlimited", 1, false, RunLimited,
     L"runlimited PATH   (PATH without administrator rights; ends with its exit code)"},
    {L"pixel", 2, false, RunPixel, L"pixel X Y"},
    {L"capture", 5, false, RunCapture, L"capture X Y W H FILE.ppm"},
    {L"drawtext", 5, false, RunDrawText, L"drawtext W H DPI FILE.ppm TEXT"},
    {L"textwidth", 2, false, RunTextWidth, L"textwidth DPI TEXT   (one line in the OSD's font)"},
    {L"menutext", 1, false, RunMenuText, L"menutext TEXT   (its size in the menu font, '&' as a menu shows it)"},
};

static const UINT WM_RUN_ON_GUI_THREAD = WM_APP + 1;
static const UINT WM_STOP_SERVING = WM_APP + 2;

// Borrowed pointers to the locals of Dispatch. They stay valid because SendMessageW returns only
// after the job has run; a posted message would leave them dangling.
struct GuiJob {
    Command run;
    const Args* args;
    JsonReply* reply;
};

// The text and its line end go out in one unbuffered WriteFile, so a caller that waits on a pipe
// gets the answer without a flush.
static void WriteLine(const std::string& line) {
    std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

static void PrintUsage() {
    std::wstring text = L"commands:";
    for (const auto& command : kCommands) text += std::wstring(L"\n  ") + command.usage;
    JsonReply reply;
    WriteLine(reply.text("usage", text).finish());
}

// Runs one command; with a control window, the commands that own windows run on its thread.
static std::string Dispatch(const Args& args, HWND control) {
    JsonReply reply;
    for (const auto& command : kCommands) {
        // The empty test keeps args[0] in range; an empty list matches no row and ends as an
        // unknown command with no name.
        if (args.empty() || args[0] != command.name) continue;
        if (args.size() < command.argumentCount + 1) return reply.fail(L"usage: " + std::wstring(command.usage)).finish();
        GuiJob job = {command.run, &args, &reply};
        // The send blocks this thread until the GUI thread has handled the message, so the two
        // threads never write to reply at the same time.
        if (command.onGuiThread && control) SendMessageW(control, WM_RUN_ON_GUI_THREAD, 0, reinterpret_cast<LPARAM>(&job));
        else command.run(args, reply);
        return reply.finish();
    }
    return reply.fail(L"unknown command: " + (args.empty() ? std::wstring() : args[0])).finish();
}

static LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RUN_ON_GUI_THREAD: {
        auto* job = reinterpret_cast<GuiJob*>(lParam);
        // Runs on the thread that created the control window. Windows belong to the thread that
        // creates them, so those made by a command here are served by PumpMessages.
        job->run(*job->args, *job->reply);
        return 0;
    }
    case WM_STOP_SERVING:
        // PostQuitMessage ends the loop of the calling thread only. That is why ReadCommands posts
        // WM_STOP_SERVING instead of calling it from its own thread.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Only tabs separate, so spaces stay inside an argument and an empty field is kept: "open", tab,
// "My title", tab gives three words, the last one empty. The first conversion call only measures;
// the explicit length means no terminator is counted.
static Args SplitLine(const std::string& line) {
    int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), size);
    Args args;
    size_t start = 0;
    for (size_t tab; (tab = wide.find(L'\t', start)) != std::wstring::npos; start = tab + 1) {
        args.push_back(wide.substr(start, tab - start));
    }
    args.push_back(wide.substr(start));
    return args;
}

// A read may end in the middle of a line or bring several, so pending carries the unfinished tail
// over to the next chunk. Decoding waits for the whole line, so a UTF-8 character split between
// two reads stays intact.
static DWORD WINAPI ReadCommands(void* controlWindow) {
    auto control = static_cast<HWND>(controlWindow);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char chunk[4096];
    DWORD got = 0;
    // A closed pipe makes ReadFile fail and the end of a file gives zero bytes; both lead to the
    // same stop message as "quit".
    while (ReadFile(input, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        pending.append(chunk, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Compared before the line is split, so "quit" never reaches Dispatch. It gets no
            // answer, and lines after it are not run.
            if (line == "quit") {
                PostMessageW(control, WM_STOP_SERVING, 0, 0);
                return 0;
            }
            // Even an empty line is answered, which keeps answers in step with lines. Each command
            // finishes before the next line is taken, so the answers come in input order.
            WriteLine(line.empty() ? JsonReply().finish() : Dispatch(SplitLine(line), control));
        }
    }
    PostMessageW(control, WM_STOP_SERVING, 0, 0);
    return 0;
}

static HWND CreateControlWindow() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ControlWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"E2EHelperControl";
    RegisterClassExW(&windowClass);
    // A message-only window is invisible, is not listed by EnumWindows and receives no broadcasts,
    // so the "windows" and "broadcast" commands pass it by.
    return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

static void PumpMessages() {
    MSG message;
    // Messages sent from the reader thread are delivered to ControlWindowProc inside GetMessageW,
    // without being returned here. The loop ends on WM_QUIT (0) or an error (-1).
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int wmain(int argc, wchar_t** argv) {
    // Coordinates and pixels are physical ones at every screen dpi, as for the program under test.
    SetProcessDPIAware();
    RegisterHelperWindowClass();
    Args args(argv + 1, argv + argc);
    if (args.empty() || args[0] == L"help") {
        PrintUsage();
        return 0;
    }
    if (args[0] == L"serve") {
        // Created on this thread, which pumps below, and before the reader starts, as the reader
        // needs the handle. A command sent before the pump runs simply waits for it.
        HWND control = CreateControlWindow();
        // Closing the handle does not end the thread; nothing here waits on it.
        CloseHandle(CreateThread(nullptr, 0, ReadCommands, control, 0, nullptr));
        PumpMessages();
        ExitProcess(0);  // the reader thread may still wait in ReadFile
    }
    std::string answer = Dispatch(args, nullptr);
    // Written before the pump starts, so the caller can read the answer to "open" while the window
    // is still there.
    WriteLine(answer);
    if (args[0] == L"open" && answer.find("\"ok\":true") != std::string::npos) {
        SetQuitWithLastWindow(true);
        PumpMessages();
    }
    // A single command reports its outcome in the exit code too, 0 for ok and 1 otherwise; "serve"
    // ends with 0 whatever its commands answered.
    return answer.find("\"ok\":true") != std::string::npos ? 0 : 1;
}
