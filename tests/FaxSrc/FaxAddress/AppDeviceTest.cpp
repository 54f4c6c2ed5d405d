// The address book as a real process against the device simulator: Read fills the phone book, which is then
// searched, sorted, edited, written back, exported and imported through the dialog; a device that cannot
// be reached or stays silent gives its message and the program still ends at once.
#include "qotest.h"
#include "qocommand.h"
#include "AddressBookProcess.h"
#include "DeviceSim.h"
#include "FaxAddressRes.h"
#include "GetPrinterDeviceName.h"
#include "QoWide.h"
#include "ToolRunner.h"
#include <commctrl.h>
#include <dlgs.h>
#include <cstdio>
#include <functional>

using qotest::DeviceSim;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

// Memory in the address book's process: list view messages carry pointers that must be valid there.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size) : process_(process)
    {
        base_ = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBuffer() { VirtualFreeEx(process_, base_, 0, MEM_RELEASE); }
    BYTE* At(size_t offset) const { return base_ + offset; }
    void Write(const void* data, size_t size) { WriteProcessMemory(process_, base_, data, size, nullptr); }
    void Read(size_t offset, void* data, size_t size) const
    {
        ReadProcessMemory(process_, base_ + offset, data, size, nullptr);
    }

private:
    HANDLE process_;
    BYTE* base_;
};

class Driver {
public:
    AddressBook app;

    bool Start(const std::string& host, int jobId)
    {
        if (!app.Start(qo::Widen(" -Quorel CedarFX Fax -1 -0 -" + std::to_string(jobId) + " -" + host)) ||
            !app.WaitForDialog())
            return false;
        SendMessageW(app.Item(IDC_TOGGLE_PANE), BM_CLICK, 0, 0);  // show the phone book
        return true;
    }

    HWND List() const { return app.Item(IDC_PB_LIST); }
    int RowCount() const { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    bool Enabled(int id) const { return IsWindowEnabled(app.Item(id)) != FALSE; }

    Rows ListRows() const
    {
        RemoteBuffer remote(app.pi.hProcess, 4096);
        Rows rows(RowCount());
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 4; ++c) {
                LVITEMW item = {};
                item.iSubItem = c;
                item.pszText = reinterpret_cast<LPWSTR>(remote.At(sizeof(LVITEMW)));
                item.cchTextMax = 256;
                remote.Write(&item, sizeof(item));
                SendMessageW(List(), LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(remote.At(0)));
                WCHAR text[256] = {};
                remote.Read(sizeof(LVITEMW), text, sizeof(text) - sizeof(WCHAR));
                rows[r].push_back(qo::U16(text));
            }
        return rows;
    }

    // The speed-dial numbers of the rows, top to bottom.
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (const auto& row : ListRows()) numbers.push_back(std::stoi(qo::Narrow(row[0])));
        return numbers;
    }

    void SelectRow(int row)
    {
        RemoteBuffer remote(app.pi.hProcess, sizeof(LVITEMW));
        LVITEMW item = {};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        remote.Write(&item, sizeof(item));
        SendMessageW(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At(0)));
    }

    // A click on a column header of the phone-book list, as the mouse gives it.
    void ClickHeader(int column)
    {
        HWND header = reinterpret_cast<HWND>(SendMessageW(List(), LVM_GETHEADER, 0, 0));
        int x = 0;
        for (int c = 0; c < column; ++c) x += static_cast<int>(SendMessageW(List(), LVM_GETCOLUMNWIDTH, c, 0));
        x += 10;
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    }

    void Search(const char16_t* text)
    {
        SendMessageW(app.Item(IDC_SEARCH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(qo::W(text)));
        SendMessageW(app.Item(IDC_FIND), BM_CLICK, 0, 0);
    }

    // A button whose handler opens a modal window: posted, so this test is not held until it closes.
    void Press(int id) { PostMessageW(app.Item(id), BM_CLICK, 0, 0); }

    // The message box (or progress box) once it shows text; nullptr when none did within timeoutMs.
    HWND WaitForTip(const std::u16string& text, DWORD timeoutMs)
    {
        HWND tip = nullptr;
        WaitUntil(
            [&] {
                tip = app.WaitForWindowWith(IDC_TIP_TEXT, app.dialog, 100);
                return tip && WindowText(GetDlgItem(tip, IDC_TIP_TEXT)) == text;
            },
            timeoutMs);
        return tip && WindowText(GetDlgItem(tip, IDC_TIP_TEXT)) == text ? tip : nullptr;
    }

    bool AnswerTip(const std::u16string& text, int button = IDC_TIP_OK, DWORD timeoutMs = 15000)
    {
        HWND tip = WaitForTip(text, timeoutMs);
        if (!tip || !IsWindowVisible(GetDlgItem(tip, button))) {
            ADD_FAILURE() << "box up instead: " << qo::Narrow(TipText());
            return false;
        }
        PostMessageW(GetDlgItem(tip, button), BM_CLICK, 0, 0);
        return WaitUntil([&] { return !IsWindow(tip); }, 5000);
    }

    // The text of the box that is up, for failure messages.
    std::u16string TipText()
    {
        HWND tip = app.WaitForWindowWith(IDC_TIP_TEXT, app.dialog, 50);
        return tip ? WindowText(GetDlgItem(tip, IDC_TIP_TEXT)) : u"(no box)";
    }

    bool NoTipUp() { return app.WaitForWindowWith(IDC_TIP_TEXT, app.dialog, 50) == nullptr; }

    // Answers the common file dialog that a button opened with a file name.
    bool ChooseFile(const std::u16string& path)
    {
        HWND box = nullptr;
        for (int id : {cmb13, edt1}) {
            box = app.WaitForWindowWith(id, app.dialog, 10000);
            if (box) {
                // The dialog may still be filling in its default name: type ours until it stays.
                HWND name = GetDlgItem(box, id);
                bool typed = WaitUntil(
                    [&] {
                        if (WindowText(name) != path)
                            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(qo::W(path)));
                        Sleep(200);
                        return WindowText(name) == path;
                    },
                    10000);
                if (!typed) return false;
                break;
            }
        }
        if (!box) return false;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        return WaitUntil([&] { return !IsWindow(box); }, 10000);
    }
};

// The simulator's phone book (JSON) and the rows the list shows for it, in phone-book order.
const char kBook[] = R"({"entries": [
  {"number": 1, "name": "Head office", "fax": "0215550101"},
  {"number": 2, "name": "sales", "fax": "0215550102"},
  {"number": 10, "name": "Bob", "fax": "0301"},
  {"number": 100, "name": "alice", "fax": "0402"},
  {"number": 7, "name": "Carol", "fax": "0215559999"}],
 "groups": [{"number": 1, "name": "Branches", "members": [1, 7]},
            {"number": 2, "name": "Team", "members": [10, 100]}]})";

Rows BookRows()
{
    std::u16string none = EnglishString(IDS_NO_GROUP);
    return {{u"1", u"Head office", u"0215550101", u"Branches"},
            {u"2", u"sales", u"0215550102", none},
            {u"10", u"Bob", u"0301", u"Team"},
            {u"100", u"alice", u"0402", u"Team"},
            {u"7", u"Carol", u"0215559999", u"Branches"}};
}

// Python's view of the simulator's phone book after a write.
std::string SimBookAsPython(const DeviceSim& sim)
{
    std::string cmd = "/usr/bin/python3 -c \"import json,sys; b=json.load(open(sys.argv[1])); "
                      "print([(e['number'], e['name'], e['fax']) for e in b['entries']]); "
                      "print([(g['number'], g['name'], g['members']) for g in b['groups']])\" '" +
                      sim.RecordDir() + "/phonebook.json'";
    std::string out;
    qotest::RunUnixCommand(cmd, &out);
    return out;
}

std::u16string TempFile(const std::u16string& name)
{
    WCHAR tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    return qo::U16(tmp) + qo::Format(L"appdevice-%lu-", GetCurrentProcessId()) + name;
}

// Points the installed USB printer interface of a port at another device for the lifetime of the object;
// readTimeoutMs: how long a read waits for the device (0: the interface's own setting).
class UsbPortLink {
public:
    UsbPortLink(const WCHAR* port, const std::string& link, DWORD readTimeoutMs = 0)
    {
        WCHAR path[PRINTER_DEVICE_PATH_CHARS] = {};
        if (!GetPrinterDeviceName(port, path)) return;
        std::u16string hashed = qo::U16(path);
        for (char16_t& c : hashed)
            if (c == u'\\') c = u'#';
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\"
                             u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}\\" + hashed + u"\\#\\Device Parameters";
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, qo::W(key), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_)) return;
        WCHAR old[128] = {};
        DWORD size = sizeof(old) - sizeof(WCHAR);
        if (RegQueryValueExW(key_, L"QoDeviceLink", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == 0)
            old_ = qo::U16(old);
        Set(qo::Widen(link));
        if (readTimeoutMs) {
            size = sizeof(oldTimeout_);
            hadTimeout_ = RegQueryValueExW(key_, L"ReadTimeout", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&oldTimeout_), &size) == 0;
            SetTimeout(readTimeoutMs);
            timeoutSet_ = true;
        }
    }
    ~UsbPortLink()
    {
        if (!key_) return;
        Set(old_);
        if (timeoutSet_ && hadTimeout_) SetTimeout(oldTimeout_);
        else if (timeoutSet_) RegDeleteValueW(key_, L"ReadTimeout");
        RegCloseKey(key_);
    }
    bool Ok() const { return key_ != nullptr; }

private:
    void Set(const std::u16string& value)
    {
        RegSetValueExW(key_, L"QoDeviceLink", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    }
    void SetTimeout(DWORD ms)
    {
        RegSetValueExW(key_, L"ReadTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ms), sizeof(ms));
    }
    HKEY key_ = nullptr;
    std::u16string old_;
    bool timeoutSet_ = false, hadTimeout_ = false;
    DWORD oldTimeout_ = 0;
};

}  // namespace

TEST(AddressBookWithDevice, ReadSearchSortEditWriteExportImport)
{
    DeviceSim sim(qotest::LoopbackAddress("127.0.0.61"),
                  {"--phonebook", qotest::WritePhoneBookJson("appdevice", kBook)});
    ASSERT_TRUE(sim.Ready());
    Driver d;
    ASSERT_TRUE(d.Start(sim.Address(), 4601));

    // Read: no question before the first read; the progress box closes itself on success.
    d.Press(IDC_PB_READ);
    ASSERT_TRUE(WaitUntil([&] { return d.RowCount() == 5 && d.NoTipUp(); }, 20000));
    EXPECT_EQ(d.ListRows(), BookRows());
    EXPECT_EQ(SendMessageW(d.app.Item(IDC_GROUP_FILTER), CB_GETCOUNT, 0, 0), 4);  // all, none, two groups

    // The enabling rules after a read, then with a row selected.
    const struct {
        int id;
        bool enabled, withSelection;
    } rules[] = {
        {IDC_PB_READ, true, true},     {IDC_PB_ADD, true, true},        {IDC_IMPORT, true, true},
        {IDC_EXPORT, true, true},      {IDC_MANAGE_GROUPS, true, true}, {IDC_PB_DELETE, false, true},
        {IDC_PB_MODIFY, false, true},  {IDC_PB_WRITE, false, false},    {IDC_SEND, false, false},
    };
    for (const auto& r : rules) EXPECT_EQ(d.Enabled(r.id), r.enabled) << r.id;
    d.SelectRow(2);
    for (const auto& r : rules) EXPECT_EQ(d.Enabled(r.id), r.withSelection) << r.id << " with a selection";

    // Search: name or number, letters in any case; an empty search shows every row again.
    const struct {
        const char16_t* text;
        std::vector<int> numbers;
    } searches[] = {{u"AL", {2, 100}}, {u"5559", {7}}, {u"nobody", {}}, {u"", {1, 2, 10, 100, 7}}};
    for (const auto& s : searches) {
        d.Search(s.text);
        EXPECT_EQ(d.Numbers(), s.numbers) << qo::Narrow(s.text);
    }

    // Sort: names in code-unit order, numbers as numbers, equal groups in their previous order.
    const struct {
        int column;
        std::vector<int> numbers;
    } sorts[] = {{1, {10, 7, 1, 100, 2}}, {0, {1, 2, 7, 10, 100}}, {3, {1, 7, 10, 100, 2}}};
    for (const auto& s : sorts) {
        d.ClickHeader(s.column);
        EXPECT_EQ(d.Numbers(), s.numbers) << "column " << s.column;
    }

    // An entry added from the edits makes the book modified; Write sends it to the device after asking.
    SetWindowTextW(d.app.Item(IDC_NAME), L"Zed");
    SetWindowTextW(d.app.Item(IDC_FAXNUMBER), L"0999");
    SendMessageW(d.app.Item(IDC_ADD_PHONEBOOK), BM_CLICK, 0, 0);
    ASSERT_EQ(d.RowCount(), 6);
    EXPECT_TRUE(d.Enabled(IDC_PB_WRITE));
    d.Press(IDC_PB_WRITE);
    ASSERT_TRUE(d.AnswerTip(EnglishString(IDS_WRITE_ASK)));
    ASSERT_TRUE(WaitUntil([&] { return !d.Enabled(IDC_PB_WRITE) && d.NoTipUp(); }, 20000));
    EXPECT_EQ(SimBookAsPython(sim),
              "[(1, 'Head office', '0215550101'), (2, 'sales', '0215550102'), (10, 'Bob', '0301'), "
              "(100, 'alice', '0402'), (7, 'Carol', '0215559999'), (3, 'Zed', '0999')]\n"
              "[(1, 'Branches', [1, 7]), (2, 'Team', [10, 100])]\n");

    // Export as CSV through the save dialog; Python's csv module reads every entry back.
    std::u16string csv = TempFile(u"export.csv");
    DeleteFileW(qo::W(csv));
    d.Press(IDC_EXPORT);
    ASSERT_TRUE(d.ChooseFile(csv));
    ASSERT_TRUE(d.AnswerTip(EnglishString(IDS_EXPORT_DONE)));
    std::string out;
    ASSERT_EQ(RunPhoneBookCheck("csv", csv, "cp1252", &out), 0) << out;
    std::string header = qo::Narrow(EnglishString(IDS_CSV_HEADER));
    header = header.substr(0, header.find_first_of("\r\n"));
    size_t comma = header.find(',');
    EXPECT_EQ(out, "[['" + header.substr(0, comma) + "', '" + header.substr(comma + 1) +
                       "'], ['Head office', '0215550101'], ['sales', '0215550102'], ['Bob', '0301'], "
                       "['alice', '0402'], ['Carol', '0215559999'], ['Zed', '0999']]\n");
    DeleteFileW(qo::W(csv));

    // Import through the open dialog: the rows join the book, which is modified again. A quote left open
    // runs to the end of the file, so the line after it is inside the quote and no row of its own; that
    // record and the row without a number are refused, and the box says so.
    std::u16string in = TempFile(u"import.csv");
    HANDLE h = CreateFileW(qo::W(in), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char rows[] = "Dan,0555\r\n\"Eve, Jr.\",0666\r\nNo number\r\nFay,0888\r\n\"Open quote,0777\r\nGus,0999\r\n";
    DWORD written = 0;
    WriteFile(h, rows, sizeof(rows) - 1, &written, nullptr);
    CloseHandle(h);
    d.Press(IDC_IMPORT);
    ASSERT_TRUE(d.ChooseFile(in));
    ASSERT_TRUE(d.AnswerTip(EnglishString(IDS_IMPORT_DONE) + u"\nRecords imported: 3; refused: 2."));
    Rows after = d.ListRows();
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(after[6][1], u"Dan");
    EXPECT_EQ(after[7][1], u"Eve, Jr.");
    EXPECT_EQ(after[7][2], u"0666");
    EXPECT_EQ(after[8][1], u"Fay");
    EXPECT_EQ(after[8][2], u"0888");
    EXPECT_TRUE(d.Enabled(IDC_PB_WRITE));
    DeleteFileW(qo::W(in));

    d.app.PressEscape();
    EXPECT_EQ(d.app.WaitForExit(), 2);
}

TEST(AddressBookWithDevice, UnreachableSilentOrGarbledDeviceGivesItsMessageAndNoHang)
{
    const struct {
        const char* address;
        bool simulator;
        std::vector<std::string> switches;
        UINT message;
        DWORD withinMs;
    } cases[] = {
        {"127.0.0.62", false, {}, IDS_READ_NO_DEVICE, 15000},         // connection refused
        {"127.0.0.63", true, {"--silent"}, IDS_READ_TIMEOUT, 30000},  // the transfer timer
        // A stray byte before a good reply: the read fails at once instead of waiting out the timer.
        {"127.0.0.66", true, {"--stray-byte"}, IDS_READ_FAILED, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::string address = qotest::LoopbackAddress(c.address);
        std::unique_ptr<DeviceSim> sim;
        if (c.simulator) {
            sim = std::make_unique<DeviceSim>(address, c.switches);
            ASSERT_TRUE(sim->Ready());
        }
        Driver d;
        ASSERT_TRUE(d.Start(address, 4602));
        d.Press(IDC_PB_READ);
        // A device that cannot be reached, or does not answer, is named under the message.
        const bool named = c.message == IDS_READ_NO_DEVICE || c.message == IDS_READ_TIMEOUT;
        const std::u16string text = EnglishString(c.message) + (named ? u"\n" + qo::Widen(address) + u":9100" : u"");
        HWND tip = d.WaitForTip(text, c.withinMs);
        ASSERT_TRUE(tip) << qo::Narrow(d.TipText());
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(tip, IDC_TIP_PROGRESS)));
        ASSERT_TRUE(d.AnswerTip(text));
        // Nothing was loaded: Read again, every editing button still off.
        EXPECT_TRUE(d.Enabled(IDC_PB_READ));
        for (int id : {IDC_PB_ADD, IDC_IMPORT, IDC_EXPORT, IDC_MANAGE_GROUPS, IDC_PB_WRITE})
            EXPECT_FALSE(d.Enabled(id)) << id;
        EXPECT_EQ(d.RowCount(), 0);
        DWORD start = GetTickCount();
        d.app.PressEscape();
        EXPECT_EQ(d.app.WaitForExit(), 2);
        EXPECT_LT(GetTickCount() - start, 5000u);
    }
}

TEST(AddressBookWithDevice, ReadAndWriteOverTheUsbPortOfThePrinter)
{
    // The PCL6 printer is installed on USB001; its interface is pointed at this test's simulator.
    DeviceSim sim(qotest::LoopbackAddress("127.0.0.64"),
                  {"--phonebook", qotest::WritePhoneBookJson("appdevice-usb", kBook), "--chunk", "40"});
    ASSERT_TRUE(sim.Ready());
    UsbPortLink link(L"USB001", sim.Address() + ":9101");
    ASSERT_TRUE(link.Ok());
    Driver d;
    ASSERT_TRUE(d.app.Start(u" -Quorel CedarFX Series PCL6 -1 -0 -4603 -USB") && d.app.WaitForDialog());
    d.Press(IDC_PB_READ);
    ASSERT_TRUE(WaitUntil([&] { return d.RowCount() == 5 && d.NoTipUp(); }, 30000)) << qo::Narrow(d.TipText());
    EXPECT_EQ(d.ListRows(), BookRows());

    SetWindowTextW(d.app.Item(IDC_NAME), L"Zed");
    SetWindowTextW(d.app.Item(IDC_FAXNUMBER), L"0999");
    SendMessageW(d.app.Item(IDC_ADD_PHONEBOOK), BM_CLICK, 0, 0);
    d.Press(IDC_PB_WRITE);
    ASSERT_TRUE(d.AnswerTip(EnglishString(IDS_WRITE_ASK)));
    ASSERT_TRUE(WaitUntil([&] { return !d.Enabled(IDC_PB_WRITE) && d.NoTipUp(); }, 30000)) << qo::Narrow(d.TipText());
    EXPECT_NE(SimBookAsPython(sim).find("(3, 'Zed', '0999')"), std::string::npos);
    // The read request, then the write of six entries and two groups.
    EXPECT_EQ(sim.File("usb-out.bin").size(), 36u + 4 + 32 + (2 + 65 * 6) + 32 + (2 + 133 * 2));

    DWORD start = GetTickCount();
    d.app.PressEscape();
    EXPECT_EQ(d.app.WaitForExit(), 2);
    EXPECT_LT(GetTickCount() - start, 5000u);
}

TEST(AddressBookWithDevice, ClosingDuringABlockedUsbReadEndsTheProgramAtOnce)
{
    // A silent device whose reads wait a minute: the reader thread sits in a read when the user gives up.
    DeviceSim sim(qotest::LoopbackAddress("127.0.0.65"), {"--silent"});
    ASSERT_TRUE(sim.Ready());
    UsbPortLink link(L"USB001", sim.Address() + ":9101", 60000);
    ASSERT_TRUE(link.Ok());
    Driver d;
    ASSERT_TRUE(d.app.Start(u" -Quorel CedarFX Series PCL6 -1 -0 -4604 -USB") && d.app.WaitForDialog());
    d.Press(IDC_PB_READ);
    HWND box = d.WaitForTip(EnglishString(IDS_READING), 10000);
    ASSERT_TRUE(box);
    ASSERT_TRUE(sim.WaitForFile("usb-out.bin", 10000));  // the request went out; the read is pending
    Sleep(500);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);  // Esc on the progress box
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
    // The program ends without waiting out the read's minute (on a busy machine an exit alone takes seconds).
    DWORD start = GetTickCount();
    d.app.PressEscape();
    EXPECT_EQ(d.app.WaitForExit(), 2);
    EXPECT_LT(GetTickCount() - start, 30000u);
}
