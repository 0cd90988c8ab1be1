// Shared declarations of the e2e helper: one command set, run from the command line or
// from lines on standard input ("serve"), each answering with one JSON object.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

using Args = std::vector<std::wstring>;

// Builds the one-line JSON answer of a command.
class JsonReply {
public:
    JsonReply();
    JsonReply& number(const char* key, long long value);
    JsonReply& text(const char* key, const std::wstring& value);
    JsonReply& flag(const char* key, bool value);
    JsonReply& beginObject(const char* key);  // key null inside an array
    JsonReply& endObject();
    JsonReply& beginArray(const char* key);
    JsonReply& endArray();
    JsonReply& fail(const std::wstring& message);  // sets "ok" false and "error"
    std::string finish();                           // UTF-8, no line end

private:
    void startValue(const char* key);
    std::string body_;
    std::vector<bool> needComma_;
    std::string closers_;
    bool failed_ = false;
};

using Command = void (*)(const Args& args, JsonReply& reply);

// owned_windows.cpp: windows, hotkeys and tray icons that belong to the helper's GUI thread.
void RegisterHelperWindowClass();
void SetQuitWithLastWindow(bool quit);
void RunOpen(const Args& args, JsonReply& reply);
void RunClose(const Args& args, JsonReply& reply);
void RunStall(const Args& args, JsonReply& reply);
void RunResume(const Args& args, JsonReply& reply);
void RunStyleDelay(const Args& args, JsonReply& reply);
void RunBusyAfterStyle(const Args& args, JsonReply& reply);
bool OnStallableThread(HWND window);  // of a "thread" window's thread, its IME window too: send it nothing
void RunHotkey(const Args& args, JsonReply& reply);
void RunUnhotkey(const Args& args, JsonReply& reply);
void RunActivate(const Args& args, JsonReply& reply);
void RunBalloon(const Args& args, JsonReply& reply);
void RunUnballoon(const Args& args, JsonReply& reply);
void AddCounts(HWND window, JsonReply& reply);  // adds "counts" for a helper window

// inspect.cpp: reading and messaging any window of the desktop.
HWND ResolveTarget(const std::wstring& token);  // "#123", "class=NAME" or a title
void RunState(const Args& args, JsonReply& reply);
void RunWindows(const Args& args, JsonReply& reply);
void RunPoint(const Args& args, JsonReply& reply);
void RunWheelInput(const Args& args, JsonReply& reply);
void RunForeground(const Args& args, JsonReply& reply);
void RunPost(const Args& args, JsonReply& reply);
void RunSend(const Args& args, JsonReply& reply);
void RunExStyle(const Args& args, JsonReply& reply);
void RunSetProp(const Args& args, JsonReply& reply);
void RunMove(const Args& args, JsonReply& reply);
void RunGetText(const Args& args, JsonReply& reply);
void RunMonitor(const Args& args, JsonReply& reply);
void RunTrayRemove(const Args& args, JsonReply& reply);
void RunBroadcast(const Args& args, JsonReply& reply);
void RunProcess(const Args& args, JsonReply& reply);

// rights.cpp
void RunLimited(const Args& args, JsonReply& reply);
long long ElevationTypeOf(HANDLE process);

// pixels.cpp: screen pixels and the reference drawing of the OSD text.
struct Surface {  // a memory DC with a 32-bit top-down DIB section selected
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    DWORD* pixels = nullptr;  // rows of 0xAARRGGBB
    int width = 0, height = 0;
};
Surface CreateSurface(int width, int height);
void DeleteSurface(Surface& surface);
void RunPixel(const Args& args, JsonReply& reply);
void RunCapture(const Args& args, JsonReply& reply);
void RunDrawText(const Args& args, JsonReply& reply);
void RunTextWidth(const Args& args, JsonReply& reply);
void RunMenuText(const Args& args, JsonReply& reply);

long long ParseNumber(const std::wstring& token);  // decimal, 0x hex, or negative
std::wstring WindowTitle(HWND window);
std::wstring WindowClass(HWND window);
