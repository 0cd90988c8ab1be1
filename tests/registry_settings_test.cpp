// The autostart entry and the first-run flag, called directly against the simulated registry.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry_settings.h"
#include "tests/support/call_order.h"
#include "tests/support/registry_log.h"
#include "tests/support/scenario.h"

namespace {

// One value name serves two keys: the entry itself under the Run key, and Windows' on/off value
// for it under kApprovedKey.
const wchar_t *const kEntry = kAutostartEntry;
const wchar_t *const kFlag = kFirstRunFlag;

// These texts are what RegistryChanges() is compared with, one for each attempted change, in call
// order. A refused attempt is listed too: the rows where RegOpenKeyExW fails still expect
// kOpenRun.
const std::wstring kOpenRun = RegOpenText(sim::kRunKey, KEY_WRITE);
// The text holds the type and the byte count but not the characters written, so the tests that use
// it also compare the stored value.
const std::wstring kSetEntry = RegSetText(sim::kRunKey, kEntry, REG_SZ, StringBytes(kQuotedPath.size()));
const std::wstring kDeleteEntry = RegDeleteText(sim::kRunKey, kEntry);
const std::wstring kOpenApproved = RegOpenText(kApprovedKey, KEY_WRITE);
const std::wstring kDeleteApproved = RegDeleteText(kApprovedKey, kEntry);
const std::wstring kCreateSettings = RegCreateText(kSettingsKey, REG_OPTION_NON_VOLATILE, KEY_WRITE);
// 4 is the size of a REG_DWORD in bytes, not the number stored; a wrong number would show in the
// comparison of the flag, not here.
const std::wstring kSetFlag = RegSetText(kSettingsKey, kFlag, REG_DWORD, 4);

// Reads first and then asks for the opposite, so an entry that counts as absent, though a value is
// stored there, is overwritten and not deleted. The answer of SetAutostart is dropped.
void ToggleAutostart() { SetAutostart(!IsAutostartEnabled()); }

// Looks into the simulated registry without going through RegGetValueW, so a row that makes that
// call fail can still see what is stored.
std::optional<sim::RegValue> Entry() { return sim::GetRegValue(sim::kRunKey, kEntry); }
std::optional<sim::RegValue> Approved() { return sim::GetRegValue(kApprovedKey, kEntry); }

// The Run entry names this program, and Windows' value for it is `approved`.
std::function<void()> EntryApprovedAs(sim::RegValue approved)
{
    // Captures by copy because the closure runs after this function has returned, when the
    // parameter is gone.
    return [=] {
        sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath);
        sim::SetRegValue(kApprovedKey, kEntry, approved);
    };
}
std::optional<sim::RegValue> Flag() { return sim::GetRegValue(kSettingsKey, kFlag); }

class RegistrySettingsTest : public SimTest {
protected:
    void SetUp() override
    {
        // gtest calls the most derived SetUp, so the base version has to be called from here. It
        // goes first, in the same order as ResetForRow: desktop, then module path.
        SimTest::SetUp();
        sim::SetModulePath(kModulePath);
    }
};

// Each row starts from a fresh desktop: only the Run key exists, the module path is kModulePath.
void ResetForRow()
{
    // Also ends a failure ordered by the row before and empties the list of changes. For instance,
    // the row "flag not writable" needs RegCreateKeyExW to work again right after a row that
    // refuses it.
    sim::ResetDesktop();
    sim::SetModulePath(kModulePath);
}

// Takes raw bytes so that type and length can disagree, such as a REG_DWORD of the two bytes {7,
// 0}.
std::function<void()> FlagStoredAs(DWORD type, std::vector<BYTE> data)
{
    return [=] { sim::SetRegValue(kSettingsKey, kFlag, sim::RegValue{type, data}); };
}

}  // namespace

// ---- First-run flag -----------------------------------------------------------------------------

struct FirstRunCase {
    const char *name;
    // Null leaves the fresh desktop as it is. Otherwise it runs once, before the first call.
    std::function<void()> setUp;
    std::vector<bool> answers;  // of CheckFirstRun called this many times in a row (one per start)
    // The state after the last call; nullopt means that the flag must be absent.
    std::optional<sim::RegValue> flagAfter;
    bool settingsKeyAfter;
    std::vector<std::wstring> changes;  // over all the calls
};

// Only a REG_DWORD of 4 bytes counts; any other value is a first run and is replaced by 1.
TEST_F(RegistrySettingsTest, FirstRunFlagIsStoredOnceAndThenRemembered)
{
    // One create and one set, however many calls the row makes: with {true, false, false} the
    // first call stores 1 and the other two find it and change nothing.
    const std::vector<std::wstring> storeOnce = {kCreateSettings, kSetFlag};
    // For a value that counts, the question is whether it is zero: 7 and 0x80000000 answer false
    // and stay as they are, while 0 answers true and becomes 1.
    const FirstRunCase cases[] = {
        {"no settings key", nullptr, {true, false, false}, StoredDword(1), true, storeOnce},
        {"settings key without the flag", [] { sim::CreateRegKey(kSettingsKey); }, {true, false}, StoredDword(1),
         true, storeOnce},
        {"flag 0", [] { sim::SetRegDword(kSettingsKey, kFlag, 0); }, {true, false}, StoredDword(1), true, storeOnce},
        {"flag 1", [] { sim::SetRegDword(kSettingsKey, kFlag, 1); }, {false, false}, StoredDword(1), true, {}},
        {"flag 7 stays 7", [] { sim::SetRegDword(kSettingsKey, kFlag, 7); }, {false, false}, StoredDword(7), true, {}},
        {"flag 0x80000000, negative as a signed number",
         [] { sim::SetRegDword(kSettingsKey, kFlag, 0x80000000u); }, {false}, StoredDword(0x80000000u), true, {}},
        // A refused read counts as 0, whatever it left in the buffer (the layer, as Wine, copies
        // data of a refused type).
        {"flag stored as REG_SZ", [] { sim::SetRegString(kSettingsKey, kFlag, L"1"); }, {true, false},
         StoredDword(1), true, storeOnce},
        {"flag stored as REG_BINARY holding 7", FlagStoredAs(REG_BINARY, {7, 0, 0, 0}), {true, false},
         StoredDword(1), true, storeOnce},
        {"flag stored as a REG_DWORD of 2 bytes", FlagStoredAs(REG_DWORD, {7, 0}), {true, false}, StoredDword(1),
         true, storeOnce},
        {"flag stored as a REG_DWORD of 8 bytes", FlagStoredAs(REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}), {true, false},
         StoredDword(1), true, storeOnce},
        {"flag stored as a REG_DWORD of no bytes", FlagStoredAs(REG_DWORD, {}), {true, false}, StoredDword(1), true,
         storeOnce},
        {"flag stored as a REG_BINARY of no bytes", FlagStoredAs(REG_BINARY, {}), {true, false}, StoredDword(1),
         true, storeOnce},
        {"flag stored as REG_QWORD 1", FlagStoredAs(REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}), {true, false},
         StoredDword(1), true, storeOnce},
        {"flag stored as an empty REG_SZ", [] { sim::SetRegString(kSettingsKey, kFlag, L""); }, {true, false},
         StoredDword(1), true, storeOnce},
        {"flag 1 that cannot be read",
         [] {
             // FailCall without a count stays in force for the whole row. Both calls fail to read
             // the stored 1, so both answer true and write 1 again, which makes four changes.
             sim::SetRegDword(kSettingsKey, kFlag, 1);
             sim::FailCall("RegGetValueW");
         },
         {true, true}, StoredDword(1), true, {kCreateSettings, kSetFlag, kCreateSettings, kSetFlag}},
        {"settings key not creatable", [] { sim::FailCall("RegCreateKeyExW"); }, {true, true, true}, std::nullopt,
         false, {kCreateSettings, kCreateSettings, kCreateSettings}},
        {"flag not writable", [] { sim::FailCall("RegSetValueExW"); }, {true, true}, std::nullopt, true,
         {kCreateSettings, kSetFlag, kCreateSettings, kSetFlag}},
    };
    for (const FirstRunCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetForRow();
        // Calling an empty std::function throws std::bad_function_call, so the rows with nullptr
        // have to be skipped here.
        if (c.setUp)
            c.setUp();
        // No reset between the calls: each one must find the registry as the one before it left
        // it.
        for (size_t i = 0; i < c.answers.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            EXPECT_EQ(CheckFirstRun(), c.answers[i]);
            // Checked after every call, so a key left open on a failure path, such as the refused
            // write, is pinned to the call that left it.
            EXPECT_EQ(sim::OpenRegKeyCount(), 0);
        }
        std::optional<sim::RegValue> flag = Flag();
        EXPECT_EQ(DescribeValue(flag), DescribeValue(c.flagAfter));
        // Tells the two failures apart: a refused write leaves the settings key created but
        // without the flag, a refused create leaves neither.
        EXPECT_EQ(sim::RegKeyExists(kSettingsKey), c.settingsKeyAfter);
        EXPECT_EQ(RegistryChanges(), c.changes);
    }
}

TEST_F(RegistrySettingsTest, FirstRunReadsAndStoresExactlyTheFlag)
{
    EXPECT_TRUE(CheckFirstRun());
    const std::vector<std::string> firstCalls = {"RegGetValueW", "RegCreateKeyExW", "RegSetValueExW", "RegCloseKey"};
    // An ASSERT, because the checks below index entries 0 to 3 of the log.
    ASSERT_EQ(sim::CallNames(), firstCalls) << sim::DumpCallLog();
    const std::vector<sim::Call> &log = sim::CallLog();

    const sim::Call &read = log[0];
    // The logged numbers are the root key, the type restriction and the buffer size in bytes. The
    // restriction is what makes the read refuse a flag of another type.
    EXPECT_EQ(read.args, (std::vector<long long>{Arg(HKEY_CURRENT_USER), RRF_RT_REG_DWORD, 4}));
    EXPECT_EQ(read.texts, (std::vector<std::wstring>{kSettingsKey, kFlag}));

    const sim::Call &create = log[1];
    EXPECT_EQ(create.args, (std::vector<long long>{Arg(HKEY_CURRENT_USER), REG_OPTION_NON_VOLATILE, KEY_WRITE}));
    EXPECT_EQ(create.texts.at(0), kSettingsKey);

    const sim::Call &set = log[2];
    // Of the logged arguments, 0 is the key handle, 1 the type and 2 the byte count.
    EXPECT_EQ(set.args.at(1), REG_DWORD);
    EXPECT_EQ(set.args.at(2), 4);
    EXPECT_EQ(set.texts.at(0), kFlag);
    EXPECT_EQ(log[3].args.at(0), set.args.at(0)) << "the key written is the key closed";
    EXPECT_EQ(DescribeValue(Flag()), DescribeValue(StoredDword(1)));

    // The second start only reads.
    sim::ClearCallLog();
    EXPECT_FALSE(CheckFirstRun());
    EXPECT_EQ(sim::CallNames(), std::vector<std::string>{"RegGetValueW"});
}

// ---- Is the autostart entry present? ------------------------------------------------------------

struct PresenceCase {
    const char *name;
    std::function<void()> setUp;
    bool enabled;
};

TEST_F(RegistrySettingsTest, AutostartCountsAsPresentWhenAStringOfAtMost520UnitsCanBeRead)
{
    // The last rows set out how Windows' value weighs in. With four bytes or more, a first byte of
    // 0x02 or 0x06 means on and 0x03, 0x01 or 0x00 means off. Three bytes, no bytes or a REG_DWORD
    // are disregarded, so the entry counts as on. A value too long to read counts as off, even
    // though it starts with 0x02.
    const PresenceCase cases[] = {
        {"no entry", nullptr, false},
        {"this program's quoted path", [] { sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath); }, true},
        {"another path", [] { sim::SetRegString(sim::kRunKey, kEntry, kOtherPath); }, true},
        {"an empty string", [] { sim::SetRegString(sim::kRunKey, kEntry, L""); }, true},
        {"519 units: 520 with the terminator",
         [] { sim::SetRegString(sim::kRunKey, kEntry, std::wstring(519, L'x')); }, true},
        {"520 units: 521 with the terminator",
         [] { sim::SetRegString(sim::kRunKey, kEntry, std::wstring(520, L'x')); }, false},
        {"REG_DWORD", [] { sim::SetRegDword(sim::kRunKey, kEntry, 1); }, false},
        {"REG_MULTI_SZ", [] { sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath, REG_MULTI_SZ); }, false},
        {"REG_BINARY holding the quoted path",
         [] {
             // The bytes are the ones that count as present when stored as a string, so the type
             // alone makes the answer false.
             sim::RegValue bytes = StoredString(kQuotedPath);
             bytes.type = REG_BINARY;
             sim::SetRegValue(sim::kRunKey, kEntry, bytes);
         },
         false},
        // Without RRF_NOEXPAND, RegGetValueW hands a REG_EXPAND_SZ back as REG_SZ, which the
        // RRF_RT_REG_SZ restriction accepts.
        {"REG_EXPAND_SZ", [] { sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath, REG_EXPAND_SZ); }, true},
        {"REG_EXPAND_SZ of 520 units",
         [] { sim::SetRegString(sim::kRunKey, kEntry, std::wstring(520, L'x'), REG_EXPAND_SZ); }, false},
        {"the entry in the settings key instead", [] { sim::SetRegString(kSettingsKey, kEntry, kQuotedPath); },
         false},
        {"Run key missing", [] { sim::DeleteRegKey(sim::kRunKey); }, false},
        {"entry present but the read refused",
         [] {
             // This entry would count as present if it could be read; the refused read alone turns
             // the answer to false.
             sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath);
             sim::FailCall("RegGetValueW");
         },
         false},
        // Task Manager's Startup tab and Settings' Startup apps turn the entry off beside it.
        {"turned on by Windows (0x02)", EntryApprovedAs(ApprovedValue(0x02)), true},
        {"turned on by Windows (0x06)", EntryApprovedAs(ApprovedValue(0x06)), true},
        {"turned off by Windows (0x03)", EntryApprovedAs(ApprovedValue(0x03)), false},
        {"turned off, another first byte (0x01)", EntryApprovedAs(ApprovedValue(0x01)), false},
        {"turned off, first byte 0x00", EntryApprovedAs(ApprovedValue(0x00)), false},
        {"Windows' value of four bytes, 0x03", EntryApprovedAs(ApprovedValue(0x03, 4)), false},
        {"Windows' value too long to read", EntryApprovedAs(ApprovedValue(0x02, 4000)), false},
        {"Windows' value of three bytes", EntryApprovedAs(ApprovedValue(0x03, 3)), true},
        {"Windows' value empty", EntryApprovedAs(ApprovedValue(0x03, 0)), true},
        {"Windows' value a REG_DWORD", EntryApprovedAs(StoredDword(3)), true},
        {"Windows' value turned on, no Run entry", [] { sim::SetRegValue(kApprovedKey, kEntry, ApprovedValue(0x02)); },
         false},
    };
    for (const PresenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetForRow();
        if (c.setUp)
            c.setUp();
        // Taken after the row's set-up, so that the comparison below shows what the question
        // itself did to the entry.
        std::optional<sim::RegValue> before = Entry();
        EXPECT_EQ(IsAutostartEnabled(), c.enabled);
        EXPECT_EQ(sim::OpenRegKeyCount(), 0);
        // Not even an attempt to open a key for writing may show up: asking has to leave no trace.
        EXPECT_EQ(RegistryChanges(), std::vector<std::wstring>{});
        EXPECT_EQ(DescribeValue(Entry()), DescribeValue(before));
    }
}

TEST_F(RegistrySettingsTest, AutostartPresenceIsOneRestrictedReadOf520Units)
{
    // There is no entry on the fresh desktop, so the answer is known after the first read and
    // Windows' value is not looked up. With an entry present there would be more than this one
    // call.
    IsAutostartEnabled();
    ASSERT_EQ(sim::CallNames(), std::vector<std::string>{"RegGetValueW"});
    const sim::Call &read = sim::CallLog()[0];
    // The size is passed in bytes, not units: 520 units are 1040 bytes with the two-byte wchar_t
    // of Windows. The terminator has to fit in them as well.
    EXPECT_EQ(read.args, (std::vector<long long>{Arg(HKEY_CURRENT_USER), RRF_RT_REG_SZ,
                                                 static_cast<long long>(520 * sizeof(wchar_t))}));
    EXPECT_EQ(read.texts, (std::vector<std::wstring>{sim::kRunKey, kEntry}));
}

// ---- Writing and deleting the autostart entry ---------------------------------------------------

struct SetCase {
    const char *name;
    std::function<void()> setUp;
    bool enable;
    std::optional<sim::RegValue> entryAfter;
    // False in the rows that remove the key themselves: SetAutostart opens the Run key and does
    // not create it.
    bool runKeyAfter;
    std::vector<std::wstring> changes;
    std::optional<sim::RegValue> approvedAfter = std::nullopt;  // Windows' value
    bool accepted = true;  // what SetAutostart answers: false when the path is too long for the entry
};

TEST_F(RegistrySettingsTest, SetAutostartOpensTheRunKeyAndWritesOrDeletesOnlyTheEntry)
{
    const sim::RegValue written = StoredString(kQuotedPath);
    // The inner lambda keeps its own copy of the text, since it runs long after the outer call has
    // ended.
    auto entryOf = [](std::wstring text) { return [text] { sim::SetRegString(sim::kRunKey, kEntry, text); }; };
    auto noRunKey = [] { sim::DeleteRegKey(sim::kRunKey); };
    // The two directions treat Windows' value differently. Enabling opens kApprovedKey when that
    // value says off, and then deletes it; a value of 0x02 is left alone. Disabling opens the key
    // once the Run key is open and deletes whichever value is there, on or off. On a fresh desktop
    // kApprovedKey does not exist, so kOpenApproved is the last change.
    const SetCase cases[] = {
        {"enable, no entry", nullptr, true, written, true, {kOpenRun, kSetEntry}},
        {"enable over another path", entryOf(kOtherPath), true, written, true, {kOpenRun, kSetEntry}},
        {"enable over an entry too long to read", entryOf(std::wstring(600, L'x')), true, written, true,
         {kOpenRun, kSetEntry}},
        {"enable over a REG_DWORD entry", [] { sim::SetRegDword(sim::kRunKey, kEntry, 1); }, true, written, true,
         {kOpenRun, kSetEntry}},
        {"disable, entry present", entryOf(kQuotedPath), false, std::nullopt, true,
         {kOpenRun, kDeleteEntry, kOpenApproved}},
        {"disable, no entry", nullptr, false, std::nullopt, true, {kOpenRun, kDeleteEntry, kOpenApproved}},
        {"enable over an entry Windows turned off", EntryApprovedAs(ApprovedValue(0x03)), true, written, true,
         {kOpenRun, kSetEntry, kOpenApproved, kDeleteApproved}},
        {"enable beside Windows' value turned on", EntryApprovedAs(ApprovedValue(0x02)), true, written, true,
         {kOpenRun, kSetEntry}, ApprovedValue(0x02)},
        {"disable, Windows turned it off", EntryApprovedAs(ApprovedValue(0x03)), false, std::nullopt, true,
         {kOpenRun, kDeleteEntry, kOpenApproved, kDeleteApproved}},
        {"disable, Windows' value turned on", EntryApprovedAs(ApprovedValue(0x06)), false, std::nullopt, true,
         {kOpenRun, kDeleteEntry, kOpenApproved, kDeleteApproved}},
        {"enable, Run key missing", noRunKey, true, std::nullopt, false, {kOpenRun}},
        {"disable, Run key missing", noRunKey, false, std::nullopt, false, {kOpenRun}},
        {"enable, opening refused", [] { sim::FailCall("RegOpenKeyExW"); }, true, std::nullopt, true, {kOpenRun}},
        {"disable, opening refused",
         [] {
             // The entry is stored first so that the row can show it surviving a disable that
             // could not open the key.
             sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath);
             sim::FailCall("RegOpenKeyExW");
         },
         false, written, true, {kOpenRun}},
        {"enable, write refused",
         [] {
             sim::SetRegString(sim::kRunKey, kEntry, kOtherPath);
             sim::FailCall("RegSetValueExW");
         },
         true, StoredString(kOtherPath), true, {kOpenRun, kSetEntry}},
        // A path that MAX_PATH cuts would name a file that does not exist: the entry is left alone.
        {"enable, path of 260 units", [] { sim::SetModulePath(L"C:\\" + std::wstring(245, L'd') + L"\\Halvane.exe"); },
         true, std::nullopt, true, {kOpenRun}, std::nullopt, false},
        {"enable over another path, path of 400 units",
         [] {
             // 3 + 385 + 12 makes 400 units, far past MAX_PATH. The Run key is opened all the
             // same, but no write follows and the old path stays.
             sim::SetRegString(sim::kRunKey, kEntry, kOtherPath);
             sim::SetModulePath(L"C:\\" + std::wstring(385, L'd') + L"\\Halvane.exe");
         },
         true, StoredString(kOtherPath), true, {kOpenRun}, std::nullopt, false},
        {"enable over an entry Windows turned off, path of 400 units",
         [] {
             // The second pair of parentheses runs the closure at once. Windows' 0x03 must stay as
             // well: removing it would switch on an entry that was not rewritten.
             EntryApprovedAs(ApprovedValue(0x03))();
             sim::SetModulePath(L"C:\\" + std::wstring(385, L'd') + L"\\Halvane.exe");
         },
         true, written, true, {kOpenRun}, ApprovedValue(0x03), false},
        {"disable, delete refused",
         [] {
             // The entry survives, yet the work goes on to kApprovedKey: a refused delete does not
             // end the disabling early.
             sim::SetRegString(sim::kRunKey, kEntry, kQuotedPath);
             sim::FailCall("RegDeleteValueW");
         },
         false, written, true, {kOpenRun, kDeleteEntry, kOpenApproved}},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetForRow();
        if (c.setUp)
            c.setUp();
        // True does not mean that the registry changed: the rows with a refused open, write or
        // delete expect true as well.
        EXPECT_EQ(SetAutostart(c.enable), c.accepted);
        EXPECT_EQ(DescribeValue(Entry()), DescribeValue(c.entryAfter));
        EXPECT_EQ(DescribeValue(Approved()), DescribeValue(c.approvedAfter));
        EXPECT_EQ(sim::RegKeyExists(sim::kRunKey), c.runKeyAfter);
        // The autostart functions must not create the key that holds the first-run flag.
        EXPECT_FALSE(sim::RegKeyExists(kSettingsKey));
        EXPECT_EQ(RegistryChanges(), c.changes);
        EXPECT_EQ(sim::OpenRegKeyCount(), 0);
    }
}

TEST_F(RegistrySettingsTest, EnablingWritesThroughTheKeyItOpenedAndClosesIt)
{
    SetAutostart(true);
    int open = FindCallWhere("RegOpenKeyExW");
    int set = FindCallWhere("RegSetValueExW");
    int close = FindCallWhere("RegCloseKey");
    // FindCallWhere gives a negative number when there is no such call, so this has to stop the
    // test before the indexes are used below.
    ASSERT_TRUE(open >= 0 && set > open && close > set) << sim::DumpCallLog();
    const std::vector<sim::Call> &log = sim::CallLog();
    EXPECT_EQ(log[open].args, (std::vector<long long>{Arg(HKEY_CURRENT_USER), 0, KEY_WRITE}));
    // The first argument of both calls is the key handle, so this shows that the key written is
    // the one closed.
    EXPECT_EQ(log[close].args.at(0), log[set].args.at(0));
    // One close is enough because one key is opened: without a value from Windows, enabling leaves
    // kApprovedKey alone.
    EXPECT_EQ(sim::CountCalls("RegCloseKey"), 1);
    EXPECT_EQ(sim::CountCalls("RegCreateKeyExW"), 0);

    int path = FindCallWhere("GetModuleFileNameW");
    ASSERT_GE(path, 0);
    EXPECT_EQ(log[path].args, (std::vector<long long>{0, MAX_PATH})) << "the program's own module, MAX_PATH units";
}

struct PathCase {
    const char *name;
    std::wstring path;
};

TEST_F(RegistrySettingsTest, EntryIsThePathBetweenTwoQuotesAndNothingElse)
{
    const PathCase cases[] = {
        {"path with spaces", kModulePath},
        {"path without spaces", L"C:\\Tools\\Halvane.exe"},
        {"path outside ASCII", L"C:\\Users\\Zo\u00eb \u00c5ngstr\u00f6m\\\u30c4\u30fc\u30eb\\Halvane.exe"},
        {"259 units, the longest MAX_PATH holds", L"C:\\" + std::wstring(244, L'd') + L"\\Halvane.exe"},
    };
    // Checks the sum behind the last row: 3 + 244 + 12 = 259, which the terminator brings to the
    // 260 of MAX_PATH. That row has to stay at index 3.
    ASSERT_EQ(cases[3].path.size(), 259u);
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetForRow();
        // Has to come after ResetForRow, which puts kModulePath back.
        sim::SetModulePath(c.path);
        SetAutostart(true);
        std::optional<sim::RegValue> entry = Entry();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->type, static_cast<DWORD>(REG_SZ));
        // The stored data is a run of bytes and is copied into whole units to be compared as text.
        // The division would drop an odd last byte, which the byte count checked below would
        // reveal.
        std::wstring units(entry->data.size() / sizeof(wchar_t), L'?');
        std::copy(entry->data.begin(), entry->data.begin() + units.size() * sizeof(wchar_t),
                  reinterpret_cast<BYTE *>(&units[0]));
        // The terminator is added as a string of one unit because appending a literal L"\0" would
        // stop at the null and add nothing.
        EXPECT_EQ(units, L"\"" + c.path + L"\"" + std::wstring(1, L'\0')) << "quote, path, quote, terminator";
        int set = FindCallWhere("RegSetValueExW");
        ASSERT_GE(set, 0);
        // The 2 stands for the quotes: a path of 259 units gives 261 before the terminator.
        EXPECT_EQ(sim::CallLog()[set].args.at(2), StringBytes(c.path.size() + 2));
    }
}

struct ToggleCase {
    const char *name;
    std::function<void()> setUp;
    std::optional<sim::RegValue> afterFirst, afterSecond;
};

TEST_F(RegistrySettingsTest, ChoosingTwiceReturnsToTheFirstStateWithTheCurrentPath)
{
    // What counts as present decides the direction. Another program's path does, so the first
    // toggle deletes it and the second writes this program's path. An entry of 600 units or one
    // switched off by Windows does not, so the first toggle writes and the second deletes.
    const ToggleCase cases[] = {
        {"from absent", nullptr, StoredString(kQuotedPath), std::nullopt},
        {"from an entry naming another path",
         [] { sim::SetRegString(sim::kRunKey, kEntry, kOtherPath); }, std::nullopt,
         StoredString(kQuotedPath)},
        {"from an entry too long to read", [] { sim::SetRegString(sim::kRunKey, kEntry, std::wstring(600, L'x')); },
         StoredString(kQuotedPath), std::nullopt},
        // Turned on for real the first time, off with nothing left the second.
        {"from an entry Windows turned off", EntryApprovedAs(ApprovedValue(0x03)), StoredString(kQuotedPath),
         std::nullopt},
    };
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetForRow();
        if (c.setUp)
            c.setUp();
        ToggleAutostart();
        EXPECT_EQ(DescribeValue(Entry()), DescribeValue(c.afterFirst));
        EXPECT_EQ(IsAutostartEnabled(), c.afterFirst.has_value());
        ToggleAutostart();
        EXPECT_EQ(DescribeValue(Entry()), DescribeValue(c.afterSecond));
        // Holds for the row that starts with Windows' 0x03 too: the first toggle removed that
        // value together with turning the entry on.
        EXPECT_EQ(DescribeValue(Approved()), "absent");
        EXPECT_EQ(sim::OpenRegKeyCount(), 0);
    }
}
