// Odd data the program meets in the registry and on other programs' windows: each row is a whole
// program run; none may show an error, crash, or write anything but what the row names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/identifiers.h"
#include "app/registry_settings.h"
#include "simwin/simwin.h"
#include "tests/support/scenario.h"

namespace {

const wchar_t kSettings[] = L"Software\\Halvane";
const wchar_t kWelcomed[] = L"Welcomed";
const wchar_t kAutostart[] = L"Halvane";
const POINT kInside = {500, 400};  // inside every window the rows create

sim::RegValue Bytes(DWORD type, std::vector<BYTE> data) { return sim::RegValue{type, std::move(data)}; }

// The program's registry writes, as "call value", in order.
std::vector<std::wstring> RegistryWrites()
{
    std::vector<std::wstring> writes;
    for (const sim::Call &c : sim::CallLog()) {
        if (c.name == "RegCreateKeyExW" || c.name == "RegSetValueExW" || c.name == "RegDeleteValueW")
            writes.push_back(std::wstring(c.name.begin(), c.name.end()) + L" " + c.texts.at(0));
    }
    return writes;
}

void ExpectNoErrorShown(const sim::ProgramResult &result)
{
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(sim::MessageBoxesShown().empty());
}

template <class Row> std::string RowName(const ::testing::TestParamInfo<Row> &info) { return info.param.name; }

// ---- "Welcomed" of another type or size ------------------------------------------------------------
// Chosen: only a 4-byte REG_DWORD counts. Anything else is a first run: the welcome balloon shows and
// the value is replaced by REG_DWORD 1, after which the next start is no first run.
struct WelcomedRow {
    const char *name;
    sim::RegValue stored;
};

class WelcomedValue : public ::testing::TestWithParam<WelcomedRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

TEST_P(WelcomedValue, CountsAsAFirstRunAndIsReplacedByDword1)
{
    sim::SetRegValue(kSettings, kWelcomed, GetParam().stored);
    sim::ProgramResult result = RunScenario({});
    ExpectNoErrorShown(result);
    ASSERT_EQ(sim::Balloons().size(), 1u);
    EXPECT_EQ(sim::Balloons()[0].title, L"Halvane is running");
    EXPECT_EQ(sim::GetRegDword(kSettings, kWelcomed), std::optional<DWORD>(1));
    EXPECT_EQ(RegistryWrites(), (std::vector<std::wstring>{L"RegCreateKeyExW Software\\Halvane",
                                                           L"RegSetValueExW Welcomed"}));
    EXPECT_FALSE(sim::GetRegValue(sim::kRunKey, kAutostart));

    sim::ClearCallLog();
    EXPECT_FALSE(CheckFirstRun()) << "the start after it";
    EXPECT_TRUE(RegistryWrites().empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, WelcomedValue,
    ::testing::Values(WelcomedRow{"RegSz1", Bytes(REG_SZ, {'1', 0, 0, 0, 0, 0, 0, 0})},
                      WelcomedRow{"RegSzEmpty", Bytes(REG_SZ, {0, 0, 0, 0})},
                      WelcomedRow{"RegBinaryOfFourBytes", Bytes(REG_BINARY, {1, 0, 0, 0})},
                      WelcomedRow{"RegQword1", Bytes(REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0})},
                      WelcomedRow{"ZeroLengthDword", Bytes(REG_DWORD, {})},
                      WelcomedRow{"ZeroLengthBinary", Bytes(REG_BINARY, {})},
                      WelcomedRow{"DwordOfTwoBytes", Bytes(REG_DWORD, {1, 0})},
                      WelcomedRow{"DwordOfEightBytes", Bytes(REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0})}),
    RowName<WelcomedRow>);

// ---- The flag cannot be stored -------------------------------------------------------------------------
struct UnstorableRow {
    const char *name;
    const char *failingCall;
    bool keyCreated;
};

class UnstorableFlag : public ::testing::TestWithParam<UnstorableRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

TEST_P(UnstorableFlag, EveryStartWelcomesAndNothingIsStored)
{
    sim::FailCall(GetParam().failingCall);
    sim::ProgramResult result = RunScenario({});
    ExpectNoErrorShown(result);
    ASSERT_EQ(sim::Balloons().size(), 1u);
    EXPECT_EQ(sim::Balloons()[0].title, L"Halvane is running");
    EXPECT_EQ(sim::RegKeyExists(kSettings), GetParam().keyCreated);
    EXPECT_FALSE(sim::GetRegValue(kSettings, kWelcomed));
    EXPECT_EQ(sim::OpenRegKeyCount(), 0);
    EXPECT_TRUE(CheckFirstRun()) << "the start after it is a first run again";
}

INSTANTIATE_TEST_SUITE_P(BadInput, UnstorableFlag,
                         ::testing::Values(UnstorableRow{"SettingsKeyNotCreatable", "RegCreateKeyExW", false},
                                           UnstorableRow{"FlagNotWritable", "RegSetValueExW", true}),
                         RowName<UnstorableRow>);

// ---- The autostart entry as another program may have left it -------------------------------------------
struct RunValueRow {
    const char *name;
    bool runKeyExists;
    sim::RegValue stored;  // type REG_NONE: no value
    bool checked;          // "Start with Windows" carries the mark
    std::vector<std::wstring> writes;  // when the item is chosen
    bool markAfter;        // at the next opening
};

class RunValue : public ::testing::TestWithParam<RunValueRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

UINT AutostartFlags(size_t menu)
{
    for (const sim::MenuItem &item : sim::MenusShown().at(menu).items)
        if (item.id == IDM_AUTOSTART) return item.flags;
    ADD_FAILURE() << "no \"Start with Windows\" item";
    return 0;
}

TEST_P(RunValue, MarkAndChoiceFollowWhatIsReadableAsAString)
{
    const RunValueRow &row = GetParam();
    sim::SetRegDword(kSettings, kWelcomed, 1);
    sim::SetModulePath(L"C:\\Program Files\\Halvane\\Halvane.exe");
    if (!row.runKeyExists) sim::DeleteRegKey(sim::kRunKey);
    if (row.stored.type != REG_NONE) sim::SetRegValue(sim::kRunKey, kAutostart, row.stored);
    sim::ClearCallLog();

    sim::ProgramResult result = RunScenario({sim::act::ClickTrayIcon(), sim::act::ChooseMenuItem(IDM_AUTOSTART),
                                             sim::act::ClickTrayIcon(), sim::act::DismissMenu()});
    ExpectNoErrorShown(result);
    ASSERT_EQ(sim::MenusShown().size(), 2u);
    EXPECT_EQ((AutostartFlags(0) & MF_CHECKED) != 0, row.checked);
    EXPECT_EQ((AutostartFlags(1) & MF_CHECKED) != 0, row.markAfter);
    EXPECT_EQ(RegistryWrites(), row.writes);
    EXPECT_EQ(sim::RegKeyExists(sim::kRunKey), row.runKeyExists);
    if (row.markAfter) {
        EXPECT_EQ(sim::GetRegString(sim::kRunKey, kAutostart), L"\"C:\\Program Files\\Halvane\\Halvane.exe\"");
    } else {
        EXPECT_FALSE(sim::GetRegValue(sim::kRunKey, kAutostart));
    }
    EXPECT_EQ(sim::OpenRegKeyCount(), 0);
}

sim::RegValue Text(DWORD type, const std::wstring &text)
{
    const BYTE *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    return Bytes(type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)));
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, RunValue,
    ::testing::Values(
        // Not a string: no mark, and choosing the item writes the entry over it.
        RunValueRow{"RegDword", true, Bytes(REG_DWORD, {1, 0, 0, 0}), false, {L"RegSetValueExW Halvane"}, true},
        // RegGetValueW hands REG_EXPAND_SZ back as REG_SZ unless told RRF_NOEXPAND: it counts as present.
        RunValueRow{"RegExpandSz", true, Text(REG_EXPAND_SZ, L"\"%ProgramFiles%\\Halvane\\Halvane.exe\""), true,
                    {L"RegDeleteValueW Halvane"}, false},
        // More than the 1040 bytes the presence test reads: not present, overwritten when chosen.
        RunValueRow{"TwoThousandCharacters", true, Text(REG_SZ, std::wstring(2000, L'x')), false,
                    {L"RegSetValueExW Halvane"}, true},
        // The path is never compared: an empty string is present.
        RunValueRow{"EmptyString", true, Text(REG_SZ, L""), true, {L"RegDeleteValueW Halvane"}, false},
        // The Run key is only opened, never created: nothing happens.
        RunValueRow{"RunKeyMissing", false, {}, false, {}, false}),
    RowName<RunValueRow>);

// ---- Window titles in the tray menu ------------------------------------------------------------------------
std::wstring Repeat(const std::wstring &piece, size_t length)
{
    std::wstring text;
    while (text.size() < length) text += piece;
    return text.substr(0, length);
}

struct TitleRow {
    const char *name;
    std::wstring title;
    std::wstring shown;  // in the label: "Reset: " + shown + "  (95%)"
};

class WindowTitle : public ::testing::TestWithParam<TitleRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

TEST_P(WindowTitle, IsShownCutToFiftyNineUnitsAndNeverFormatted)
{
    sim::WindowSpec shape;
    shape.title = GetParam().title;
    HWND window = sim::CreateForeignWindow(shape);
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    sim::ProgramResult result = RunScenario(
        {sim::act::TurnWheel(kInside, -120), sim::act::ClickTrayIcon(), sim::act::DismissMenu()});
    ExpectNoErrorShown(result);
    ASSERT_EQ(sim::MenusShown().size(), 1u);
    std::vector<std::wstring> labels;
    for (const sim::MenuItem &item : sim::MenusShown()[0].items)
        if (item.id == IDM_RESET_WINDOW_BASE) labels.push_back(item.text);
    EXPECT_EQ(labels, std::vector<std::wstring>{L"Reset: " + GetParam().shown + L"  (95%)"});
    EXPECT_EQ(OsdTextsDrawn(), std::vector<std::wstring>{L"Opacity 95%"});
    EXPECT_FALSE(sim::Inspect(window).exStyle & WS_EX_LAYERED) << "put back at the exit";
}

const std::wstring kSmile = L"\xD83D\xDE00";  // one character outside the BMP: a UTF-16 surrogate pair

// The title between U+2068 and U+2069, so nothing in it can turn the suffix around.
std::wstring Isolated(const std::wstring &title) { return L"\x2068" + title + L"\x2069"; }
std::wstring Doubled(const std::wstring &title)
{
    std::wstring text;
    for (wchar_t c : title) text += c == L'&' ? L"&&" : std::wstring(1, c);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, WindowTitle,
    ::testing::Values(
        TitleRow{"Empty", L"", L"(untitled)"},
        TitleRow{"FiftyNine", Repeat(L"abc&", 59), Isolated(Doubled(Repeat(L"abc&", 59)))},
        TitleRow{"Sixty", Repeat(L"abc&", 60), Isolated(Doubled(Repeat(L"abc&", 59)))},
        TitleRow{"Thousand", Repeat(L"%ls%d%n&&%", 1000), Isolated(Doubled(Repeat(L"%ls%d%n&&%", 59)))},
        TitleRow{"AmpersandPercentAndFormats", L"Save & Exit 100% %ls %d %%", Isolated(L"Save && Exit 100% %ls %d %%")},
        TitleRow{"FiftyNineAmpersands", std::wstring(70, L'&'), Isolated(std::wstring(118, L'&'))},
        TitleRow{"ControlCharacters", L"Name\tKey\r\nnext\x01\x1B\x7F\x85\x9F end", Isolated(L"Name Key  next      end")},
        TitleRow{"SurrogatePairsWhole", Repeat(kSmile, 58), Isolated(Repeat(kSmile, 58))},
        // The cut counts UTF-16 units, as GetWindowTextW does; a pair across the 59th unit goes whole.
        TitleRow{"SurrogatePairAcrossTheCut", Repeat(kSmile, 60), Isolated(Repeat(kSmile, 58))},
        TitleRow{"SurrogatePairEndingAtTheCut", L"a" + Repeat(kSmile, 60), Isolated(L"a" + Repeat(kSmile, 58))},
        TitleRow{"RightToLeftOverride", L"\x202E" L"evil.exe", Isolated(L"\x202E" L"evil.exe")},
        TitleRow{"BalancedIsolate", L"x \x2067y\x2069 z", Isolated(L"x \x2067y\x2069 z")},
        // An isolate the title does not close is closed for it; a closer it did not open would end ours.
        TitleRow{"UnclosedIsolates", L"\x2067" L"abc\x2066" L"d", Isolated(L"\x2067" L"abc\x2066" L"d\x2069\x2069")},
        TitleRow{"StrayIsolateCloser", L"a\x2069\x202E" L"b", Isolated(L"a\x202E" L"b")}),
    RowName<TitleRow>);

// ---- Long class names ------------------------------------------------------------------------------------
// Read into 64 units, so names of 64 or more are compared cut to 63: none of them is the desktop.
struct ClassRow {
    const char *name;
    std::wstring className;
    bool changed;
};

class ClassName : public ::testing::TestWithParam<ClassRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

TEST_P(ClassName, OnlyTheWholeDesktopNamesAreRefused)
{
    sim::WindowSpec shape;
    shape.className = GetParam().className;
    HWND window = sim::CreateForeignWindow(shape);
    bool changed = GetParam().changed;
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    sim::ProgramResult result = RunScenario({sim::act::TurnWheel(kInside, -120), [window, changed] {
                                                 sim::WindowView view = sim::Inspect(window);
                                                 EXPECT_EQ(view.layeredSet && view.alpha == 242, changed);
                                             }});
    ExpectNoErrorShown(result);
    EXPECT_EQ(OsdTextsDrawn(), GetParam().changed ? std::vector<std::wstring>{L"Opacity 95%"}
                                                  : std::vector<std::wstring>{});
    EXPECT_FALSE(sim::Inspect(window).exStyle & WS_EX_LAYERED) << "as before, after the exit";
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, ClassName,
    ::testing::Values(ClassRow{"SixtyThree", std::wstring(63, L'c'), true},
                      ClassRow{"SixtyFour", std::wstring(64, L'c'), true},
                      ClassRow{"TwoHundredFiftySix", std::wstring(256, L'c'), true},
                      ClassRow{"ProgmanAndMoreToSixtyThree", L"Progman" + std::wstring(56, L'x'), true},
                      ClassRow{"ProgmanAndMoreToSeventy", L"Progman" + std::wstring(63, L'x'), true},
                      ClassRow{"Progman", L"Progman", false},
                      ClassRow{"WorkerW", L"WorkerW", false},
                      ClassRow{"ProgmanInOtherCase", L"PROGMAN", true}),
    RowName<ClassRow>);

}  // namespace
