// Measures a wheel program as the X server sees it: wheel notches go in through XTest, and
// the answer is the _NET_WM_WINDOW_OPACITY change that Wine makes on the target's X window.
// Nothing is read back inside Wine, so the time includes Wine's own delivery to the screen.
//   xserver_probe TITLE NOTCHES [FLOOD...]
// TITLE is the target's window title. NOTCHES single notches are timed one by one, each after
// the last has shown; then each FLOOD is that many notches sent at once. Prints lines
// "metric value": visible_us per notch, and per flood of N notches: floodN_us (first notch sent
// to last change seen), floodN_first_us (to the first change seen), floodN_tail_us (last notch
// taken by the server to last change seen), floodN_changes (opacity changes seen) and floodN_ok
// (1 when the final opacity is the one the notches give).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { WHEEL_UP = 4, WHEEL_DOWN = 5 };
static const long long DEADLINE_US = 5000000;
static const long long FLOOD_QUIET_US = 1500000;  // no change for this long: the flood has drained
static const long long FLOOD_DEADLINE_US = 120000000;

static Display *g_display;
static Window g_target;
static Atom g_opacityAtom;
static int g_aimX, g_aimY;  // where the pointer must stay, on the root window

static long long NowMicroseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

static Window FindByName(Window window, const char *title)
{
    char *name = NULL;
    if (XFetchName(g_display, window, &name) && name) {
        int same = strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (same && XGetWindowAttributes(g_display, window, &attributes) &&
            attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(g_display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = FindByName(children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// The alpha Wine last gave the window: the property holds alpha times 0x01010101, none is 255.
static int ReadAlpha(void)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int alpha = 255;
    if (XGetWindowProperty(g_display, g_target, g_opacityAtom, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success && data) {
        if (count == 1 && format == 32)
            alpha = (int)(*(unsigned long *)data / 0x01010101UL);
        XFree(data);
    }
    return alpha;
}

static int PercentFromAlpha(int alpha)
{
    return (alpha * 100 + 127) / 255;
}

static int AlphaFromPercent(int percent)
{
    return (percent * 255 + 50) / 100;
}

// Waits for the next opacity change of the target until the deadline; its time, or -1.
static long long NextChange(long long deadline)
{
    for (;;) {
        while (XPending(g_display)) {
            XEvent event;
            XNextEvent(g_display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == g_target &&
                event.xproperty.atom == g_opacityAtom)
                return NowMicroseconds();
        }
        long long left = deadline - NowMicroseconds();
        if (left <= 0)
            return -1;
        struct pollfd fd = {ConnectionNumber(g_display), POLLIN, 0};
        poll(&fd, 1, (int)(left / 1000) + 1);
    }
}

static void Notch(int button)
{
    XTestFakeButtonEvent(g_display, (unsigned)button, True, CurrentTime);
    XTestFakeButtonEvent(g_display, (unsigned)button, False, CurrentTime);
}

// One notch, sent once the queue is quiet; microseconds until the server saw the change.
static long long TimeNotch(int button)
{
    XSync(g_display, False);
    while (XPending(g_display)) {
        XEvent event;
        XNextEvent(g_display, &event);
    }
    long long start = NowMicroseconds();
    Notch(button);
    XFlush(g_display);
    long long seen = NextChange(start + DEADLINE_US);
    return seen < 0 ? -1 : seen - start;
}

static void Pause(long long us)
{
    struct timespec wait = {us / 1000000, (us % 1000000) * 1000};
    nanosleep(&wait, NULL);
}

// Steps the window to the percent given, one notch at a time, each waited for.
static int StepTo(int percent)
{
    for (int tries = 0; tries < 40; ++tries) {
        int now = PercentFromAlpha(ReadAlpha());
        if (now == percent)
            return 1;
        if (TimeNotch(now > percent ? WHEEL_DOWN : WHEEL_UP) < 0)
            return 0;
        Pause(30000);
    }
    return 0;
}

// The pointer over the target's client area, clear of the box shown over its centre; the
// focus on the target, or Wine does not see the keys.
static void Aim(void)
{
    Window child;
    XTranslateCoordinates(g_display, g_target, DefaultRootWindow(g_display), 100, 100, &g_aimX,
                          &g_aimY, &child);
    XTestFakeMotionEvent(g_display, -1, g_aimX, g_aimY, CurrentTime);
    XSetInputFocus(g_display, g_target, RevertToPointerRoot, CurrentTime);
    XSync(g_display, False);
    Pause(100000);
}

// Still where Aim put it: over the box the X server would give the wheel to the program that
// shows it, and the notches would take another way into Wine than the one measured.
static int IsPointerAimed(void)
{
    Window root, child;
    int x, y, winX, winY;
    unsigned int mask;
    XQueryPointer(g_display, DefaultRootWindow(g_display), &root, &child, &x, &y, &winX, &winY,
                  &mask);
    if (x == g_aimX && y == g_aimY)
        return 1;
    fprintf(stderr, "xserver_probe: the pointer moved to %d,%d from %d,%d\n", x, y, g_aimX, g_aimY);
    return 0;
}

// The flood's pattern: six notches down, six up, over and over, so it stays clear of the floor
// and of 100 percent; a flood of 1024 or 4096 ends four notches down from where it began.
static int FloodButton(int i)
{
    return i % 12 < 6 ? WHEEL_DOWN : WHEEL_UP;
}

static int Flood(int notches)
{
    const int start = 50;
    if (!StepTo(start) || !IsPointerAimed())
        return 0;
    Pause(300000);
    int expected = start;
    for (int i = 0; i < notches; ++i)
        expected += FloodButton(i) == WHEEL_DOWN ? -5 : 5;
    XSync(g_display, False);
    while (XPending(g_display)) {
        XEvent event;
        XNextEvent(g_display, &event);
    }
    long long first = NowMicroseconds();
    for (int i = 0; i < notches; ++i)
        Notch(FloodButton(i));
    XSync(g_display, False);  // returns once the server has taken every notch
    long long sent = NowMicroseconds();
    long long firstChange = -1, last = -1;
    int changes = 0;
    for (;;) {
        // The first change can come late: Wine runs every queued hook call before any request.
        long long deadline = first + FLOOD_DEADLINE_US;
        if (last >= 0 && last + FLOOD_QUIET_US < deadline)
            deadline = last + FLOOD_QUIET_US;
        long long seen = NextChange(deadline);
        if (seen < 0)
            break;
        if (last < 0)
            firstChange = seen;
        last = seen;
        ++changes;
    }
    int ok = ReadAlpha() == AlphaFromPercent(expected);
    printf("flood%d_us %lld\n", notches, last < 0 ? -1 : last - first);
    printf("flood%d_first_us %lld\n", notches, firstChange < 0 ? -1 : firstChange - first);
    printf("flood%d_tail_us %lld\n", notches, last < 0 ? -1 : last - sent);
    printf("flood%d_changes %d\n", notches, changes);
    printf("flood%d_ok %d\n", notches, ok);
    return last >= 0;
}

static Window WaitForTarget(const char *title)
{
    long long start = NowMicroseconds();
    for (;;) {
        Window found = FindByName(DefaultRootWindow(g_display), title);
        if (found || NowMicroseconds() - start > DEADLINE_US)
            return found;
        Pause(10000);
    }
}

static void SetKeys(Bool down)
{
    XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, XK_Control_L), down, CurrentTime);
    XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, XK_Shift_L), down, CurrentTime);
    XSync(g_display, False);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xserver_probe TITLE NOTCHES [FLOOD...]\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IONBF, 0);
    g_display = XOpenDisplay(NULL);
    if (!g_display) {
        fprintf(stderr, "xserver_probe: no display\n");
        return 1;
    }
    g_opacityAtom = XInternAtom(g_display, "_NET_WM_WINDOW_OPACITY", False);
    g_target = WaitForTarget(argv[1]);
    if (!g_target) {
        fprintf(stderr, "xserver_probe: no window named %s\n", argv[1]);
        return 1;
    }
    XSelectInput(g_display, g_target, PropertyChangeMask);
    Aim();
    SetKeys(True);
    Pause(100000);
    int failed = !StepTo(50) || !IsPointerAimed();
    // Up and down in turn around 50 percent: each notch one change of alpha.
    for (int i = 0, n = atoi(argv[2]); i < n && !failed; ++i) {
        long long us = TimeNotch(i % 2 ? WHEEL_DOWN : WHEEL_UP);
        printf("visible_us %lld\n", us);
        failed = us < 0;
        Pause(30000);
    }
    for (int i = 3; i < argc && !failed; ++i)
        failed = !Flood(atoi(argv[i]));
    SetKeys(False);
    XCloseDisplay(g_display);
    if (failed)
        fprintf(stderr, "xserver_probe: no opacity change in time\n");
    return failed;
}
