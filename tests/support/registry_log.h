// The program's registry calls that open a key for writing or change something, read back from the
// call log as short texts, and the stored forms of registry values.
#pragma once
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "simwin/simwin.h"

inline const wchar_t kSettingsKey[] = L"Software\\Halvane";
inline const wchar_t kFirstRunFlag[] = L"Welcomed";  // in kSettingsKey
inline const wchar_t kAutostartEntry[] = L"Halvane";  // in sim::kRunKey
// Where Task Manager and Settings turn a Run entry off: a binary value named as the entry.
inline const wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// An executable path with spaces for sim::SetModulePath, and the entry that names it.
inline const std::wstring kModulePath = L"C:\\Program Files\\Halvane Tools\\Halvane.exe";
inline const std::wstring kQuotedPath = L"\"" + kModulePath + L"\"";
inline const std::wstring kOtherPath = L"\"D:\\Old place\\Halvane.exe\"";  // another copy's entry

// Bytes the program passes for a REG_SZ of `units` characters, terminator included.
inline long long StringBytes(size_t units) { return static_cast<long long>((units + 1) * sizeof(wchar_t)); }

inline std::wstring RegOpenText(const std::wstring &key, long long access)
{
    return L"open " + key + L" access=" + std::to_wstring(access);
}
inline std::wstring RegCreateText(const std::wstring &key, long long options, long long access)
{
    return L"create " + key + L" options=" + std::to_wstring(options) + L" access=" + std::to_wstring(access);
}
inline std::wstring RegSetText(const std::wstring &key, const std::wstring &value, long long type, long long bytes)
{
    return L"set " + key + L" : " + value + L" type=" + std::to_wstring(type) + L" bytes=" + std::to_wstring(bytes);
}
inline std::wstring RegDeleteText(const std::wstring &key, const std::wstring &value)
{
    return L"delete " + key + L" : " + value;
}

// Every RegOpenKeyExW, RegCreateKeyExW, RegSetValueExW and RegDeleteValueW in the log, in order,
// whatever their result. A value call is named with the key of the open or create before it: the
// program closes each key before it opens the next.
inline std::vector<std::wstring> RegistryChanges()
{
    std::vector<std::wstring> out;
    std::wstring key = L"(no key opened)";
    for (const sim::Call &c : sim::CallLog()) {
        if (c.name == "RegOpenKeyExW") {
            key = c.texts.at(0);
            out.push_back(RegOpenText(key, c.args.at(2)));
        } else if (c.name == "RegCreateKeyExW") {
            key = c.texts.at(0);
            out.push_back(RegCreateText(key, c.args.at(1), c.args.at(2)));
        } else if (c.name == "RegSetValueExW") {
            out.push_back(RegSetText(key, c.texts.at(0), c.args.at(1), c.args.at(2)));
        } else if (c.name == "RegDeleteValueW") {
            out.push_back(RegDeleteText(key, c.texts.at(0)));
        }
    }
    return out;
}

// A string value as stored with its terminator, in wchar_t units.
inline sim::RegValue StoredString(const std::wstring &text, DWORD type = REG_SZ)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    return sim::RegValue{type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// Windows' value in kApprovedKey: first byte 0x02 (or 0x06) while the entry may run, 0x03 and the
// time it was turned off once it was; 12 bytes as Windows writes it.
inline sim::RegValue ApprovedValue(BYTE first, size_t bytes = 12)
{
    std::vector<BYTE> data(bytes, 0);
    if (bytes > 0)
        data[0] = first;
    for (size_t i = 4; i < bytes; ++i)
        data[i] = static_cast<BYTE>(0x10 + i);  // the time it was turned off
    return sim::RegValue{REG_BINARY, data};
}

inline sim::RegValue StoredDword(DWORD value)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(&value);
    return sim::RegValue{REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)};
}

// "absent", or the type, the size and all of the data, so that comparing two descriptions compares
// the values and a mismatch shows what was stored: string types as their wchar_t units (others than
// printable ASCII as \x{...}), other types byte by byte.
inline std::string DescribeValue(const std::optional<sim::RegValue> &value)
{
    if (!value)
        return "absent";
    std::string out = "type " + std::to_string(value->type) + ", " + std::to_string(value->data.size()) + " bytes: ";
    bool text = value->type == REG_SZ || value->type == REG_EXPAND_SZ || value->type == REG_MULTI_SZ;
    if (!text || value->data.size() % sizeof(wchar_t) != 0) {
        for (BYTE b : value->data)
            out += std::to_string(b) + " ";
        return out;
    }
    for (size_t i = 0; i < value->data.size(); i += sizeof(wchar_t)) {
        wchar_t unit;
        std::memcpy(&unit, &value->data[i], sizeof unit);
        char hex[24];
        std::snprintf(hex, sizeof hex, "\\x{%lx}", static_cast<unsigned long>(unit));
        out += (unit >= 0x20 && unit < 0x7F) ? std::string(1, static_cast<char>(unit)) : hex;
    }
    return out;
}
