// advapi32: an in-memory HKEY_CURRENT_USER with case-insensitive keys and typed values stored as bytes.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

// Keeps a registry as a tree of RegKey nodes below D().hkcu, used by the Reg functions and by the
// direct helpers in namespace sim. An open handle stores a path and access rights, not a node.
// BasePath turns it back into the path, Join adds the subkey and Walk finds the node again on each
// call. A key deleted while a handle to it is open therefore gives ERROR_FILE_NOT_FOUND later, not
// a dangling pointer. Lookups use lower-case names, while a value also keeps the spelling it was
// last set with.
static std::vector<std::wstring> Split(const std::wstring &path)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : path) {
        if (c == L'\\') {
            if (!part.empty()) parts.push_back(Lower(part));
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no backslash behind it to close it in the loop.
    if (!part.empty()) parts.push_back(Lower(part));
    return parts;
}

static std::wstring Join(const std::wstring &base, const wchar_t *sub)
{
    std::wstring out = base;
    // A null or empty sub leaves the base as it is, which is how a call addresses the open key
    // itself. An empty base gets no backslash, so a path does not start with one.
    if (sub && *sub) out += (out.empty() ? L"" : L"\\") + Lower(sub);
    return out;
}

// An empty path gives the root. With create, missing keys are made along the way and the result is
// not null. Without it, the first missing part ends the search with null. The parent owns the
// node, so the pointer holds until that key or one above it is deleted.
static RegKey *Walk(const std::wstring &path, bool create)
{
    RegKey *key = &D().hkcu;
    for (const std::wstring &part : Split(path)) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end()) {
            if (!create) return nullptr;
            auto fresh = std::make_unique<RegKey>();
            fresh->name = part;
            it = key->subkeys.emplace(part, std::move(fresh)).first;
        }
        key = it->second.get();
    }
    return key;
}

// The path below HKCU of a predefined or open key; false for a handle that names nothing.
static bool BasePath(HKEY key, std::wstring *path, REGSAM *access)
{
    // The predefined key needs no entry in openKeys: it stands for the empty path with full
    // access.
    if (key == HKEY_CURRENT_USER) {
        *path = L"";
        *access = KEY_ALL_ACCESS;
        return true;
    }
    auto it = D().openKeys.find(Key(key));
    if (it == D().openKeys.end()) return false;
    *path = it->second.path;
    *access = it->second.access;
    return true;
}

static LSTATUS OpenHandle(const std::wstring &path, REGSAM access, PHKEY result)
{
    HKEY handle = NewHandle<HKEY>();
    // The access is stored unchecked, and the calls that set, delete or list values test it later.
    // Each handle made here stays in openKeys until RegCloseKey removes it.
    D().openKeys[Key(handle)] = OpenKey{path, access};
    *result = handle;
    return ERROR_SUCCESS;
}

static bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

static DWORD RestrictionBit(DWORD type)
{
    switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    // A type without a bit of its own gives 0, so Restrict refuses it whatever the flags are.
    default: return 0;
    }
}

// The restriction check of RegGetValueW: type allowed, and numbers of their exact size.
static LSTATUS Restrict(DWORD flags, DWORD type, size_t size, LSTATUS status)
{
    if (!(flags & RestrictionBit(type))) return ERROR_UNSUPPORTED_TYPE;
    if (type == REG_DWORD && size != 4) return ERROR_DATATYPE_MISMATCH;
    if (type == REG_QWORD && size != 8) return ERROR_DATATYPE_MISMATCH;
    // RRF_RT_DWORD allows binary data as well as REG_DWORD, so the size has to be checked here: 4
    // binary bytes pass and 3 do not. The next line does the same with 8 bytes.
    if (type == REG_BINARY && (flags & RRF_RT_ANY) == RRF_RT_DWORD && size != 4) return ERROR_DATATYPE_MISMATCH;
    if (type == REG_BINARY && (flags & RRF_RT_ANY) == RRF_RT_QWORD && size != 8) return ERROR_DATATYPE_MISMATCH;
    // The earlier status passes through, so ERROR_MORE_DATA survives if the type is allowed, while
    // a type error takes its place.
    return status;
}

// The key exists from the start, so it can be opened without being created first.
void InitRegistry() { Walk(kRunKey, true); }

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data,
                            LPDWORD dataBytes)
{
    Log("RegGetValueW", nullptr, {key, Text(subKey), Text(value), flags, dataBytes ? *dataBytes : 0});
    DWORD error;
    if (Injected("RegGetValueW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    // The caller must allow at least one type, and a buffer without a size is refused.
    if (!(flags & RRF_RT_ANY) || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    RegKey *k = Walk(Join(base, subKey), false);
    if (!k) return ERROR_FILE_NOT_FOUND;
    // A null name means the key's default value, which is stored under the empty name.
    auto it = k->values.find(Lower(value ? value : L""));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    DWORD storedType = it->second.value.type;
    // Works on a copy, so the terminator added below does not change what is stored.
    std::vector<BYTE> bytes = it->second.value.data;
    if (storedType == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) storedType = REG_SZ;  // nothing to expand here
    if (IsString(storedType)) {  // strings come back terminated
        // Cuts off an incomplete last character: with a two-byte wchar_t, 5 bytes become 4.
        bytes.resize(bytes.size() - bytes.size() % sizeof(wchar_t));
        // Starts as something other than zero so that an empty value gets a terminator too. Text
        // of two characters stored without one grows from 4 bytes to 6 with a two-byte wchar_t,
        // and a value that already ends in zero keeps its size.
        wchar_t last = L'x';
        if (!bytes.empty()) std::copy_n(bytes.end() - sizeof(wchar_t), sizeof(wchar_t), reinterpret_cast<BYTE *>(&last));
        if (last != L'\0') bytes.resize(bytes.size() + sizeof(wchar_t), 0);
    }
    LSTATUS status = ERROR_SUCCESS;
    if (data) {
        if (bytes.size() > *dataBytes)
            status = ERROR_MORE_DATA;  // the buffer stays as it was
        else
            std::copy(bytes.begin(), bytes.end(), static_cast<BYTE *>(data));  // written even if the type is refused, as Wine does
    }
    // Checked after the copy, with the size that includes an added terminator.
    status = Restrict(flags, storedType, bytes.size(), status);
    if (data && status != ERROR_SUCCESS && status != ERROR_MORE_DATA && (flags & RRF_ZEROONFAILURE))
        std::fill_n(static_cast<BYTE *>(data), *dataBytes, 0);
    // Set on success, for a short buffer and for a refused type alike. A caller can pass null data
    // first to learn how many bytes it needs.
    if (dataBytes) *dataBytes = static_cast<DWORD>(bytes.size());
    if (type) *type = storedType;
    return status;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    Log("RegOpenKeyExW", nullptr, {key, Text(subKey), options, desired});
    DWORD error;
    if (Injected("RegOpenKeyExW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    if (!result) return ERROR_INVALID_PARAMETER;
    std::wstring path = Join(base, subKey);
    // The key must exist now, so a handle does not start out on a missing path.
    if (!Walk(path, false)) return ERROR_FILE_NOT_FOUND;
    return OpenHandle(path, desired, result);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM desired,
                               const LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition)
{
    Log("RegCreateKeyExW", nullptr, {key, Text(subKey), options, desired});
    DWORD error;
    if (Injected("RegCreateKeyExW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    if (!result) return ERROR_INVALID_PARAMETER;
    std::wstring path = Join(base, subKey);
    // Looked up before the creating Walk, which does not tell whether it found the key or made it.
    bool existed = Walk(path, false) != nullptr;
    Walk(path, true);
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return OpenHandle(path, desired, result);
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD dataBytes)
{
    // This text is just for the log. It is built first so that a call that is refused or made to
    // fail is logged with its text too.
    std::wstring shown;
    if (IsString(type) && data)
        shown.assign(reinterpret_cast<const wchar_t *>(data), dataBytes / sizeof(wchar_t));
    Log("RegSetValueExW", nullptr, {key, Text(valueName), type, dataBytes, Text(shown.c_str())});
    DWORD error;
    if (Injected("RegSetValueExW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataBytes) return ERROR_INVALID_PARAMETER;
    // The key may have been deleted since the handle was opened, and it is not created again here.
    RegKey *k = Walk(base, false);
    if (!k) return ERROR_FILE_NOT_FOUND;
    std::wstring name = valueName ? valueName : L"";
    RegValueRec &rec = k->values[Lower(name)];
    // Order 0 marks a new record. A value set again keeps its place in the listing, while one that
    // was deleted and set again moves to the end.
    if (rec.order == 0) rec.order = ++D().regValueOrder;
    rec.name = name;
    rec.value.type = type;
    // Null data gets here just with a size of 0, and then stores an empty value.
    rec.value.data.assign(data, data + dataBytes);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    Log("RegDeleteValueW", nullptr, {key, Text(valueName)});
    DWORD error;
    if (Injected("RegDeleteValueW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    RegKey *k = Walk(base, false);
    // A missing key and a missing value give the same error, as erase returns 0 when it finds no
    // such name.
    if (!k || !k->values.erase(Lower(valueName ? valueName : L""))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

// Values in the order they were first set, as Windows keeps a key's list; a name or data that does not
// fit gives ERROR_MORE_DATA, the name's count includes no terminator.
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameUnits, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataBytes)
{
    Log("RegEnumValueW", nullptr, {key, index});
    DWORD error;
    if (Injected("RegEnumValueW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    if (!valueName || !valueNameUnits || reserved || (data && !dataBytes)) return ERROR_INVALID_PARAMETER;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    RegKey *k = Walk(base, false);
    if (!k) return ERROR_FILE_NOT_FOUND;
    std::vector<const RegValueRec *> listed;
    for (const auto &entry : k->values) listed.push_back(&entry.second);
    // Sorted afresh on each call, so the index is a position in the present list. If the value at
    // 0 is deleted, the one at 1 moves to 0, and a loop that deletes while counting up would miss
    // it.
    std::sort(listed.begin(), listed.end(), [](const RegValueRec *a, const RegValueRec *b) { return a->order < b->order; });
    if (index >= listed.size()) return ERROR_NO_MORE_ITEMS;
    const RegValueRec &rec = *listed[index];
    // The count passed in must include the terminator: the name abc needs 4 and returns 3. If it
    // does not fit, nothing is written.
    if (rec.name.size() + 1 > *valueNameUnits) return ERROR_MORE_DATA;
    std::copy(rec.name.begin(), rec.name.end(), valueName);
    valueName[rec.name.size()] = L'\0';
    *valueNameUnits = static_cast<DWORD>(rec.name.size());
    if (type) *type = rec.value.type;
    LSTATUS status = ERROR_SUCCESS;
    if (data) {
        // The name and type are already filled in at this point, so a short data buffer still
        // tells the caller which value it is, and the size needed follows below.
        if (rec.value.data.size() > *dataBytes)
            status = ERROR_MORE_DATA;
        else
            std::copy(rec.value.data.begin(), rec.value.data.end(), data);
    }
    if (dataBytes) *dataBytes = static_cast<DWORD>(rec.value.data.size());
    return status;
}

// A key without subkeys only, as RegDeleteKeyW does.
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    Log("RegDeleteKeyW", nullptr, {key, Text(subKey)});
    DWORD error;
    if (Injected("RegDeleteKeyW", &error)) return static_cast<LSTATUS>(error);
    std::wstring base;
    REGSAM access;
    if (!BasePath(key, &base, &access)) return ERROR_INVALID_HANDLE;
    // An empty subkey is refused, so an open key cannot delete itself through its own handle.
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::wstring> parts = Split(Join(base, subKey));
    if (parts.empty()) return ERROR_INVALID_PARAMETER;
    // The last part is the key to remove and the rest leads to its parent: software\foo\bar gives
    // the leaf bar and the parent software\foo. The parent is needed because it owns the node.
    std::wstring leaf = parts.back();
    parts.pop_back();
    std::wstring parent;
    for (const std::wstring &p : parts) parent += (parent.empty() ? L"" : L"\\") + p;
    RegKey *up = Walk(parent, false);
    if (!up) return ERROR_FILE_NOT_FOUND;
    auto it = up->subkeys.find(leaf);
    if (it == up->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // Values do not prevent the deletion, as they go with the node, but subkeys do.
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    up->subkeys.erase(it);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key)
{
    Log("RegCloseKey", nullptr, {key});
    // The predefined key is not in openKeys, so closing it succeeds and changes nothing. Closing
    // another handle twice gives ERROR_INVALID_HANDLE the second time.
    if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return D().openKeys.erase(Key(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace sim {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void CreateRegKey(const std::wstring &path) { Walk(path, true); }

// Removes the key with everything below it, unlike RegDeleteKeyW. An empty path does nothing, so
// the root stays, and a missing key is ignored.
void DeleteRegKey(const std::wstring &path)
{
    std::vector<std::wstring> parts = Split(path);
    if (parts.empty()) return;
    std::wstring leaf = parts.back();
    parts.pop_back();
    std::wstring parent;
    for (const std::wstring &p : parts) parent += (parent.empty() ? L"" : L"\\") + p;
    if (RegKey *k = Walk(parent, false)) k->subkeys.erase(leaf);
}

bool RegKeyExists(const std::wstring &path) { return Walk(path, false) != nullptr; }

void SetRegValue(const std::wstring &path, const std::wstring &name, const RegValue &value)
{
    // Creates missing keys on the way, so the result of Walk is not null here. The rule for the
    // order number is that of RegSetValueExW.
    RegValueRec &rec = Walk(path, true)->values[Lower(name)];
    if (rec.order == 0) rec.order = ++D().regValueOrder;
    rec.name = name;
    rec.value = value;
}

void SetRegString(const std::wstring &path, const std::wstring &name, const std::wstring &text, DWORD type)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    // The terminator is stored too, so a text of 2 characters takes 3 units.
    SetRegValue(path, name, RegValue{type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))});
}

void SetRegDword(const std::wstring &path, const std::wstring &name, DWORD value)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(&value);
    SetRegValue(path, name, RegValue{REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)});
}

void DeleteRegValue(const std::wstring &path, const std::wstring &name)
{
    if (RegKey *k = Walk(path, false)) k->values.erase(Lower(name));
}

std::optional<RegValue> GetRegValue(const std::wstring &path, const std::wstring &name)
{
    RegKey *k = Walk(path, false);
    if (!k) return std::nullopt;
    auto it = k->values.find(Lower(name));
    if (it == k->values.end()) return std::nullopt;
    return it->second.value;
}

std::optional<std::wstring> GetRegString(const std::wstring &path, const std::wstring &name)
{
    std::optional<RegValue> v = GetRegValue(path, name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
    // Rounds down to whole characters, which drops a spare byte at the end.
    std::wstring text(v->data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(v->data.begin(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE *>(&text[0]));
    // Cuts at the first zero. Data stored without a terminator is returned whole, because find
    // then gives npos.
    return text.substr(0, text.find(L'\0'));
}

std::optional<DWORD> GetRegDword(const std::wstring &path, const std::wstring &name)
{
    std::optional<RegValue> v = GetRegValue(path, name);
    // The size is checked because RegSetValueExW stores a REG_DWORD of whatever length it is
    // given.
    if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
    DWORD value;
    std::copy_n(v->data.begin(), 4, reinterpret_cast<BYTE *>(&value));
    return value;
}

// HKEY_CURRENT_USER is not counted, so a number above zero means handles that have not been
// closed.
int OpenRegKeyCount() { return static_cast<int>(D().openKeys.size()); }

}  // namespace sim
