// Popup menus and message boxes, each with the modal loop that runs while it is open.
#include "desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sim::detail {

// Ends the process, and callers rely on that: they use the pointer they have just tested without
// another check. The flush comes first because abort need not write out buffered output.
static void Abort(const char *what)
{
    std::fprintf(stderr, "simwin: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// At most one entry is open, since TrackPopupMenu refuses a second menu while one is tracked. The
// pointer goes into the menusShown vector and is invalid once another showing is added.
static MenuShown *OpenMenu()
{
    for (MenuShown &m : D().menusShown)
        if (m.open) return &m;
    return nullptr;
}

// The items of every submenu below `items`, as they are now.
static void CollectSubmenus(const std::vector<MenuItem> &items, std::map<UINT_PTR, std::vector<MenuItem>> &out)
{
    for (const MenuItem &item : items) {
        if (!(item.flags & MF_POPUP)) continue;
        auto it = D().menus.find(item.id);
        // For a popup item the id is the submenu's handle. Submenus already destroyed or already
        // collected are skipped. As an entry is stored before the recursion below, menus that
        // contain each other don't recurse forever.
        if (it == D().menus.end() || out.count(item.id)) continue;
        out[item.id] = it->second.items;
        CollectSubmenus(it->second.items, out);
    }
}

static void EraseMenu(uintptr_t key)
{
    auto it = D().menus.find(key);
    if (it == D().menus.end()) return;
    // The items are moved out and the record erased before recursing. The recursion changes the
    // same map, and a submenu that leads back to this menu then finds nothing and stops.
    std::vector<MenuItem> items = std::move(it->second.items);
    D().menus.erase(it);
    for (const MenuItem &item : items)
        if (item.flags & MF_POPUP) EraseMenu(item.id);  // DestroyMenu takes the submenus along
}

struct MenuMetricsNow {
    int row, separator, frame;
};

// A positive menuRow makes all three configured values apply; otherwise they scale from 96 dpi
// with integer division. At 144 dpi the row is 24, the separator 13 (13.5 cut) and the frame 9.
static MenuMetricsNow CurrentMenuMetrics()
{
    int dpi = EffectiveDpi();
    if (D().menuRow > 0) return {D().menuRow, D().menuSeparator, D().menuFrame};
    return {16 * dpi / 96, 9 * dpi / 96, 6 * dpi / 96};
}

static const LONG kMenuColumnWidth = 240;

// Each item's rectangle in a menu whose window is at `origin`: columns from the left, rows from the
// top inside half the frame.
static std::vector<RECT> LayOut(const std::vector<MenuItem> &items, POINT origin)
{
    MenuMetricsNow m = CurrentMenuMetrics();
    std::vector<RECT> rects;
    // With the origin at 0,0 and metrics 16, 9 and 6, the items row, separator, row take y 3 to
    // 19, 19 to 28 and 28 to 44. A break flag on the third would put it at x 240, y 3 to 19
    // instead.
    LONG left = origin.x, top = origin.y + m.frame / 2, y = top;
    for (size_t i = 0; i < items.size(); ++i) {
        // A break on the very first item is ignored, as it would leave an empty column before it.
        if (i > 0 && (items[i].flags & (MF_MENUBARBREAK | MF_MENUBREAK))) {
            left += kMenuColumnWidth;
            y = top;
        }
        LONG h = (items[i].flags & MF_SEPARATOR) ? m.separator : m.row;
        rects.push_back({left, y, left + kMenuColumnWidth, y + h});
        y += h;
    }
    return rects;
}

static void CloseBox(size_t index, int result)
{
    MessageBoxShown &box = D().boxesShown[index];
    // The first close decides the result; later ones for the same box change nothing.
    if (!box.open) return;
    box.open = false;
    box.result = result;
}

// Escape clears the flag and leaves `chosen` at 0. TrackPopupMenu's loop watches that flag, and
// the window is destroyed there, not here.
static LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        if (MenuShown *m = OpenMenu()) m->open = false;
        return 0;
    }
    return DefaultProc(hwnd, message, wParam, lParam);
}

// Finds the box by its window, since all boxes share this procedure. Closing just records the
// result; MessageBoxW destroys the window after its loop has ended.
static LRESULT CALLBACK BoxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (size_t i = 0; i < D().boxesShown.size(); ++i) {
        if (D().boxesShown[i].window != hwnd) continue;
        // The low word of wParam is the id of the pressed button, which becomes MessageBoxW's
        // return value.
        if (message == WM_COMMAND) return CloseBox(i, LOWORD(wParam)), 0;
        // The low four bits of the type select the button set. A box with just OK reports IDOK
        // when closed this way, the others IDCANCEL.
        if (message == WM_CLOSE) return CloseBox(i, (D().boxesShown[i].type & 0xF) == MB_OK ? IDOK : IDCANCEL), 0;
    }
    return DefaultProc(hwnd, message, wParam, lParam);
}

static HWND CreateSystemWindow(const wchar_t *className, const std::wstring &title, RECT rect, WNDPROC proc,
                               bool topmost)
{
    WindowRec rec;
    rec.pid = kProgramPid;  // menus and boxes are windows of the thread that opened them
    rec.className = className;
    rec.title = title;
    rec.rect = rect;
    rec.style = static_cast<LONG>(WS_POPUP | WS_VISIBLE);
    rec.exStyle = WS_EX_TOOLWINDOW;
    rec.proc = proc;
    return Create(std::move(rec), topmost).handle;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HMENU WINAPI CreatePopupMenu(void)
{
    Log("CreatePopupMenu", nullptr);
    DWORD error;
    if (Injected("CreatePopupMenu", &error)) {
        Fail(error);
        return nullptr;
    }
    HMENU menu = NewHandle<HMENU>();
    D().menus[Key(menu)] = MenuRec{};
    return menu;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem)
{
    // For separators, bitmaps and owner-drawn items the last argument need not point to a string,
    // so it must be neither logged nor copied as text.
    bool textual = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    Log("AppendMenuW", nullptr, {menu, flags, static_cast<long long>(idNewItem), Text(textual ? newItem : nullptr)});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // A popup item carries its submenu's handle in the id. Requiring a live menu here lets later
    // code look the submenu up by that id.
    if ((flags & MF_POPUP) && !D().menus.count(idNewItem)) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    it->second.items.push_back({flags, idNewItem, textual && newItem ? newItem : L""});
    return TRUE;
}

// Only what the program sets: the bitmap beside an item's text, which the menu does not own.
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    Log("SetMenuItemInfoW", nullptr, {menu, item, byPosition, info ? info->fMask : 0, info ? info->hbmpItem : nullptr});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Accepts exactly one field: a mask that combines MIIM_BITMAP with anything else is refused
    // instead of being partly applied.
    if (!info || info->cbSize != sizeof(MENUITEMINFOW) || info->fMask != MIIM_BITMAP) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<MenuItem> &items = it->second.items;
    MenuItem *target = nullptr;
    // A position can reach any item. A search by id leaves out popups and separators, because a
    // popup's id is a menu handle that could equal a command id.
    if (byPosition)
        target = item < items.size() ? &items[item] : nullptr;
    else
        for (MenuItem &m : items)
            if (m.id == item && !(m.flags & (MF_POPUP | MF_SEPARATOR))) target = &m;
    if (!target) {
        Fail(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    target->bitmap = info->hbmpItem;
    return TRUE;
}

// Only the style, for the menu itself.
BOOL WINAPI SetMenuInfo(HMENU menu, LPCMENUINFO info)
{
    Log("SetMenuInfo", nullptr, {menu, info ? info->fMask : 0, info ? info->dwStyle : 0});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!info || info->cbSize != sizeof(MENUINFO) || info->fMask != MIM_STYLE) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    it->second.style = info->dwStyle;
    return TRUE;
}

// Without MF_BYPOSITION, `position` is a command id and the new item goes before the item that has
// it; the search covers this menu's own items, not its submenus. An unknown id fails, while a
// position that is too large appends.
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem)
{
    bool textual = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    Log("InsertMenuW", nullptr, {menu, position, flags, static_cast<long long>(idNewItem), Text(textual ? newItem : nullptr)});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end() || ((flags & MF_POPUP) && !D().menus.count(idNewItem))) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    std::vector<MenuItem> &items = it->second.items;
    size_t at = items.size();
    if (flags & MF_BYPOSITION) {
        if (position < items.size()) at = position;  // -1 or past the end: appended
    } else {
        auto found = std::find_if(items.begin(), items.end(), [&](const MenuItem &m) { return m.id == position; });
        if (found == items.end()) {
            Fail(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        at = static_cast<size_t>(found - items.begin());
    }
    // MF_BYPOSITION says how to read `position` and is not a property of the item, so it isn't
    // stored.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at),
                 MenuItem{flags & ~static_cast<UINT>(MF_BYPOSITION), idNewItem, textual && newItem ? newItem : L""});
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu)
{
    Log("GetMenuItemCount", nullptr, {menu});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(it->second.items.size());
}

UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags)
{
    Log("GetMenuState", nullptr, {menu, id, flags});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) return static_cast<UINT>(-1);
    const std::vector<MenuItem> &items = it->second.items;
    for (size_t i = 0; i < items.size(); ++i) {
        if ((flags & MF_BYPOSITION) ? i == id : items[i].id == id) {
            // Reports just these state bits; the other stored flags stay hidden from the caller.
            UINT state = items[i].flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                                           MF_MENUBREAK | MF_SEPARATOR | MF_DEFAULT);
            if (items[i].flags & MF_POPUP) {  // the high byte counts the submenu's items
                auto sub = D().menus.find(items[i].id);
                // A grayed popup with three items gives 0x11 in the low byte and 3 above it,
                // 0x311. Flags above the low byte are dropped first, or they would mix with the
                // count.
                state = (state & 0xFF) | (static_cast<UINT>(sub == D().menus.end() ? 0 : sub->second.items.size()) << 8);
            }
            return state;
        }
    }
    return static_cast<UINT>(-1);
}

// Only for the menu on the screen, as Windows finds its window when `hwnd` is null.
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect)
{
    Log("GetMenuItemRect", hwnd, {menu, item});
    auto it = D().menus.find(Key(menu));
    // The iterator test has to come first, as the last condition reads the menu's items. A submenu
    // fails here even while its parent is shown, since trackedMenu holds the top menu alone.
    if (it == D().menus.end() || !rect || menu != D().trackedMenu || item >= it->second.items.size()) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = LayOut(it->second.items, {D().trackedMenuRect.left, D().trackedMenuRect.top})[item];
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu)
{
    Log("DestroyMenu", nullptr, {menu});
    if (!D().menus.count(Key(menu))) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Takes a key rather than a reference because the record disappears during the call, along
    // with those of its submenus.
    EraseMenu(Key(menu));
    return TRUE;
}

// Runs the whole showing and returns when the menu has closed: records it, tells the owner, places
// the window, loops until `open` is cleared, cleans up and reports the choice. While it loops,
// ChooseMenuItem, DismissMenu or Escape can end it by clearing that flag.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *)
{
    Log("TrackPopupMenu", owner, {menu, flags, x, y, reserved});
    auto it = D().menus.find(Key(menu));
    if (it == D().menus.end()) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!Find(owner)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Stays set from here until the popup window is destroyed, so an owner that opens a menu from
    // a message sent during the loop gets this error.
    if (D().menuTracking) {
        Fail(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    // An index, not a reference: the owner may open another menu while handling the closing
    // messages below, which can reallocate the vector before `chosen` is read.
    size_t index = D().menusShown.size();
    D().menusShown.push_back(
        {menu, it->second.items, x, y, flags, owner, RootOf(owner) == D().foreground, true, 0, {}, it->second.style});
    // Submenu items are copied at opening, so ChooseMenuItem searches what was recorded even if
    // the menus change later.
    CollectSubmenus(it->second.items, D().menusShown.back().submenus);
    D().menuTracking = true;
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        Send(owner, WM_ENTERMENULOOP, TRUE, 0, kSystemPid);
        Send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0, kSystemPid);
    }
    MenuSize size = MenuSizeOf(it->second.items);
    LONG height = size.height, width = size.width;
    LONG left = (flags & TPM_RIGHTALIGN) ? x - width : (flags & TPM_CENTERALIGN) ? x - width / 2 : x;
    LONG top = (flags & TPM_BOTTOMALIGN) ? y - height : (flags & TPM_VCENTERALIGN) ? y - height / 2 : y;
    // Moved into the monitor as the system moves it; one taller than the monitor is cut and scrolls.
    int monitor = MonitorIndexOf({x, y, x + 1, y + 1});
    // Without a monitor at that point the menu stays where the flags put it.
    if (monitor >= 0) {
        const RECT &area = D().monitors[static_cast<size_t>(monitor)].rcMonitor;
        // On a monitor from 0,0 to 1920,1080, a 240 by 50 menu asked for at 1900,1070 lands at
        // 1680,1030. The outer max wins when the menu doesn't fit: at a height of 1200 the top
        // becomes 0, not -120, and the next step cuts the height to 1080.
        left = std::max(area.left, std::min(left, area.right - width));
        top = std::max(area.top, std::min(top, area.bottom - height));
        height = std::min<LONG>(height, area.bottom - top);
    }
    RECT placed = {left, top, left + width, top + height};
    D().menusShown[index].rect = placed;
    HWND popup = CreateSystemWindow(L"#32768", L"", placed, MenuWindowProc, true);
    // Set after placement, so GetMenuItemRect measures from the moved position and not from the x
    // and y passed in.
    D().trackedMenu = menu;
    D().trackedMenuRect = placed;
    bool idleSent = false;
    auto idle = [&] {
        if (idleSent || !notify) return;  // once per showing
        idleSent = true;
        HWND named = D().menuIdleNamesOwner ? owner : popup;
        Send(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(named), kSystemPid);
    };
    // The loop can also stop with the menu still open, so `open` is cleared again afterwards;
    // otherwise OpenMenu would keep finding this entry.
    bool ended = RunModalLoop([index] { return D().menusShown[index].open; }, "TrackPopupMenu", idle);
    D().trackedMenu = nullptr;
    D().menusShown[index].open = false;
    DestroyTree(popup, false);
    D().menuTracking = false;
    // Checked again because the owner may have been destroyed while the menu was open.
    if (notify && Find(owner)) {
        Send(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0, kSystemPid);
        Send(owner, WM_EXITMENULOOP, TRUE, 0, kSystemPid);
    }
    // A choice counts only if the loop reports a normal end.
    UINT_PTR chosen = ended ? D().menusShown[index].chosen : 0;
    // With TPM_RETURNCMD the id itself is the result, 0 meaning nothing was chosen, and no
    // WM_COMMAND is posted. Without it the result is TRUE even for a dismissed menu.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && notify) Post(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0, kSystemPid);  // after the menu closed
    return TRUE;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    Log("MessageBoxW", owner, {type, Text(text), Text(caption)});
    DWORD error;
    if (Injected("MessageBoxW", &error)) {
        Fail(error);
        return 0;
    }
    // A null owner is allowed; a handle that names no window is not.
    if (owner && !Find(owner)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::wstring title = caption ? caption : L"Error";
    HWND box = CreateSystemWindow(L"#32770", title, {760, 440, 1160, 600}, BoxWindowProc,
                                  (type & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0);
    // Boxes can nest, since messages handled in the loop may open another one. The index stays
    // valid when boxesShown grows, where a reference might not.
    size_t index = D().boxesShown.size();
    D().boxesShown.push_back({owner, text ? text : L"", title, type, box, true, 0});
    HWND previous = D().foreground;
    D().foreground = box;
    D().openBoxes.push_back(index);
    // Blocks until CloseBox clears the flag. If the loop stops for another reason, the result
    // keeps its initial 0.
    RunModalLoop([index] { return D().boxesShown[index].open; }, "MessageBoxW");
    D().boxesShown[index].open = false;
    auto &open = D().openBoxes;
    // Removed by value, so the entry goes wherever it stands in the list of open boxes.
    open.erase(std::remove(open.begin(), open.end(), index), open.end());
    DestroyTree(box, false);
    // The foreground goes back just when the box still has it or the window that has it is gone;
    // another live window that took it meanwhile keeps it. The previous window may itself have
    // been destroyed, and then there is no foreground window.
    if (D().foreground == box || !Find(D().foreground)) D().foreground = Find(previous) ? previous : nullptr;
    return D().boxesShown[index].result;
}

namespace sim {

const std::vector<MenuShown> &MenusShown() { return D().menusShown; }

void SetMenuIdleNamesOwner(bool owner) { D().menuIdleNamesOwner = owner; }

// A row of 0 or less brings back the sizes derived from the dpi, whatever the other two values
// are.
void SetMenuMetrics(int row, int separator, int frame)
{
    D().menuRow = row;
    D().menuSeparator = separator;
    D().menuFrame = frame;
}

// Lays the items out from 0,0, so the largest right and bottom edges are the extent. With metrics
// 16, 9 and 6, row, separator, row end at 44, and the lower half of the frame makes the height 47.
MenuSize MenuSizeOf(const std::vector<MenuItem> &items)
{
    std::vector<RECT> rects = LayOut(items, {0, 0});
    MenuSize size = {0, CurrentMenuMetrics().frame, 0};
    LONG bottom = size.height / 2;
    for (const RECT &r : rects) {
        size.width = std::max<int>(size.width, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    size.columns = size.width / kMenuColumnWidth;
    // Subtracting the half already used at the top keeps an odd frame whole: 7 splits into 3 above
    // and 4 below.
    size.height = bottom + CurrentMenuMetrics().frame - CurrentMenuMetrics().frame / 2;
    // An empty menu still gets the width of one column, while `columns` stays 0.
    if (items.empty()) size.width = static_cast<int>(kMenuColumnWidth);
    return size;
}

// Searches the copies made at opening, the top menu before its submenus, and the first match
// decides. Marking the menu closed is enough: TrackPopupMenu's loop ends and reports `chosen`. An
// id that isn't there aborts the process, unlike a grayed one.
void ChooseMenuItem(UINT_PTR id)
{
    MenuShown *m = OpenMenu();
    if (!m) Abort("ChooseMenuItem: no menu is open");
    std::vector<const std::vector<MenuItem> *> lists = {&m->items};
    for (const auto &submenu : m->submenus) lists.push_back(&submenu.second);
    for (const std::vector<MenuItem> *items : lists) {
        for (const MenuItem &item : *items) {
            // Popups are skipped because their id is a submenu handle, not a command.
            if (item.id != id || (item.flags & (MF_SEPARATOR | MF_POPUP))) continue;
            if (item.flags & (MF_GRAYED | MF_DISABLED)) return;  // a grayed item can't be chosen: the menu stays open
            m->chosen = id;
            m->open = false;
            return;
        }
    }
    std::fprintf(stderr, "simwin: ChooseMenuItem(%llu): the open menu has no such item\n",
                 static_cast<unsigned long long>(id));
    Abort("ChooseMenuItem: no such item");
}

// Leaves `chosen` at 0, which TrackPopupMenu reports as no choice.
void DismissMenu()
{
    MenuShown *m = OpenMenu();
    if (!m) Abort("DismissMenu: no menu is open");
    m->open = false;
}

// Submenus count separately: a menu with two submenus makes 3 until DestroyMenu removes them
// together.
int LiveMenus() { return static_cast<int>(D().menus.size()); }

const std::vector<MessageBoxShown> &MessageBoxesShown() { return D().boxesShown; }

// Acts on the box opened last. The entry leaves openBoxes when MessageBoxW returns from its loop,
// so a second call before that hits the same box and has no effect.
void CloseMessageBox(int result)
{
    if (D().openBoxes.empty()) Abort("CloseMessageBox: no message box is open");
    CloseBox(D().openBoxes.back(), result);
}

// Ignores case and returns 0 for a name that was not registered, without adding it.
UINT RegisteredMessage(const std::wstring &name)
{
    auto it = D().registeredMessages.find(Lower(name));
    return it == D().registeredMessages.end() ? 0 : it->second;
}

}  // namespace sim
