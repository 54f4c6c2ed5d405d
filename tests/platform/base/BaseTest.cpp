/*
 * These tests check the base helpers: wide formatting into a fixed buffer and into a growing
 * string, the StrSafe copy, cat, printf and length calls, conversion through code pages, and
 * starting a thread from a callable and reading back its exit code. Results are compared as
 * char16_t strings through U16.
 */
#include "qotest.h"
#include "QoStrSafe.h"
#include "QoThread.h"
#include "QoWide.h"

#include <atomic>

using qo::U16;

TEST(WideFormat, FormatsWideStringsIntegersAndFloats)
{
    WCHAR buf[64];
    // "[FaxUI: 42] 3.14" is 16 characters, so FormatW returns the count without the terminator.
    EXPECT_EQ(qo::FormatW(buf, 64, L"[%s: %d] %.2f", L"FaxUI", 42, 3.14159), 16);
    EXPECT_EQ(U16(buf), u"[FaxUI: 42] 3.14");
    EXPECT_EQ(qo::Format(L"%s-%05d", L"x", 7), u"x-00007");
}

TEST(WideFormat, CutsAndTerminatesWhenTooLong)
{
    WCHAR buf[5];
    // A 5-character buffer holds 4 characters plus the terminator, so "abcd" is kept and -1
    // reports the cut.
    EXPECT_EQ(qo::FormatW(buf, 5, L"%s", L"abcdefgh"), -1);
    EXPECT_EQ(U16(buf), u"abcd");
    std::u16string longText(3000, u'x');
    // Format is not limited to a fixed buffer: 3000 characters plus '!' give 3001.
    EXPECT_EQ(qo::Format(L"%s!", qo::W(longText)).size(), 3001u);
}

TEST(StrSafe, CopyCatPrintfCutAndReport)
{
    WCHAR buf[6];
    EXPECT_EQ(StringCchCopyW(buf, 6, L"abc"), S_OK);
    EXPECT_EQ(StringCchCatW(buf, 6, L"de"), S_OK);
    EXPECT_EQ(U16(buf), u"abcde");
    // A cat that does not fit leaves the buffer as it was. A copy or printf that does not fit
    // fills the buffer to 5 characters and terminates it, as the next checks show.
    EXPECT_EQ(StringCchCatW(buf, 6, L"f"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(U16(buf), u"abcde");
    EXPECT_EQ(StringCchCopyW(buf, 6, L"0123456789"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(U16(buf), u"01234");
    EXPECT_EQ(StringCchPrintfW(buf, 6, L"%d", 123), S_OK);
    EXPECT_EQ(U16(buf), u"123");
    EXPECT_EQ(StringCchPrintfW(buf, 6, L"%d", 1234567), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(U16(buf), u"12345");
    size_t len = 0;
    EXPECT_EQ(StringCchLengthW(L"abc", 10, &len), S_OK);
    EXPECT_EQ(len, 3u);
}

TEST(Text, ConvertsThroughCodePages)
{
    EXPECT_EQ(qo::Widen("\xC4\xE3\xBA\xC3", 936), u"\u4F60\u597D");
    EXPECT_EQ(qo::Narrow(u"\u00E9", 1252), "\xE9");
    // With no code page given, these UTF-8 bytes survive the round trip through Widen and Narrow.
    EXPECT_EQ(qo::Narrow(qo::Widen("h\xC3\xA9llo")), "h\xC3\xA9llo");
}

TEST(Threads, Win32ThreadRunsCallable)
{
    std::atomic<int> ran{0};
    HANDLE h = qo::StartThread([&] {
        ran = GetCurrentThreadId() != 0 ? 1 : 2;
        return (DWORD)5;
    });
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    CloseHandle(h);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(ran.load(), 1);
}
