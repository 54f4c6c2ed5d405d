// The animated picture control in a real window: frames loaded by the system's picture loader, played by
// its thread into the off-screen image, waits taken through an injected clock.
#include "qotest.h"
#include "ControlsTestRes.h"
#include "GifTestData.h"
#include "PictureEx.h"
#include "QoWide.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using giftest::FrameSpec;
using giftest::Rgb;

namespace {

// Index order matters: SolidFrame takes an index into this table, so 0 is black, 1 red, 2 green
// and 3 blue.
const std::vector<Rgb> kColors = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A clock that notes each wait and what the image shows at given points meanwhile, returns at once and,
// after `waits` waits, holds the thread until the control stops it.
class RecordingClock : public IPictureClock {
public:
    RecordingClock(CPictureEx& picture, std::vector<POINT> probes, size_t waits)
        : m_picture(picture), m_probes(std::move(probes)), m_limit(waits), m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~RecordingClock() override { CloseHandle(m_done); }

    // Runs on the control's playing thread: the probes are read before the wait is noted, so entry
    // i of Seen shows what the image held while the i-th wait was taken.
    void Wait(HANDLE stopEvent, DWORD ms) override
    {
        std::vector<COLORREF> seen;
        for (POINT p : m_probes)
            seen.push_back(m_picture.GetImagePixel(p.x, p.y));
        bool last;
        {
            // Waits and Seen are read on the test thread while this thread appends, hence the lock
            // around both vectors.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waits.push_back(ms);
            m_seen.push_back(seen);
            last = m_waits.size() >= m_limit;
        }
        // At the limit the manual-reset event tells the test and stays signalled; the thread then
        // stays here until stopEvent is set or 10 s pass, so no later frame changes the image
        // while the test checks it.
        if (last) {
            SetEvent(m_done);
            WaitForSingleObject(stopEvent, 10000);
        }
    }
    // False when the limit was not reached within 10 s.
    bool WaitDone() { return WaitForSingleObject(m_done, 10000) == WAIT_OBJECT_0; }
    std::vector<DWORD> Waits()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waits;
    }
    std::vector<std::vector<COLORREF>> Seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    CPictureEx& m_picture;
    std::vector<POINT> m_probes;
    size_t m_limit;
    HANDLE m_done;
    std::mutex m_mutex;
    std::vector<DWORD> m_waits;
    std::vector<std::vector<COLORREF>> m_seen;
};

class ControlsDialog : public CDialog {
public:
    ControlsDialog() : CDialog(IDD_CONTROLS) {}
    CPictureEx picture;

protected:
    // Binds the dialog's IDC_PICTURE control to `picture` when the dialog is created, so picture
    // has a window to size and draw.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_PICTURE, picture); }
};

class PictureExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Common controls are registered before the dialog template is created.
        INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
        InitCommonControlsEx(&icc);
        ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
    }
    void TearDown() override { dialog.DestroyWindow(); }

    // Loads the bytes through movable global memory, as a resource load does.
    BOOL LoadBytes(const std::vector<BYTE>& bytes)
    {
        // The memory is freed as soon as Load returns, so the control must have taken what it
        // needs from it by then.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
        BOOL ok = dialog.picture.Load(memory, static_cast<DWORD>(bytes.size()));
        GlobalFree(memory);
        return ok;
    }

    ControlsDialog dialog;
};

}  // namespace

TEST_F(PictureExTest, ThreeFramesPlayWithTheirDelaysThenStartOverOnACleanImage)
{
    // Frame 0 covers the left half, frame 1 the whole screen, frame 2 the right half.
    std::vector<BYTE> gif = giftest::EncodeGif(12, 8, kColors,
        { giftest::SolidFrame(0, 0, 6, 8, 1, 50, 1), giftest::SolidFrame(0, 0, 12, 8, 2, 0, 1),
          giftest::SolidFrame(6, 0, 6, 8, 3, 200, 1) });
    ASSERT_TRUE(LoadBytes(gif));
    CPictureEx& picture = dialog.picture;
    EXPECT_TRUE(picture.IsGIF());
    EXPECT_EQ(picture.FrameCount(), 3);
    RECT r;
    // The control takes the logical screen's size, 12 x 8.
    picture.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 12);
    EXPECT_EQ(r.bottom - r.top, 8);
    const COLORREF background = picture.GetBkColor();
    EXPECT_EQ(background, GetSysColor(COLOR_BTNFACE));

    // Probes sit in the left half at (2,2) and the right half at (9,2); four waits cover the three
    // frames and the return to frame 0.
    RecordingClock clock(picture, { { 2, 2 }, { 9, 2 } }, 4);
    picture.SetClock(&clock);
    EXPECT_FALSE(picture.Draw());  // an animation answers 0
    ASSERT_TRUE(clock.WaitDone());
    EXPECT_TRUE(picture.IsPlaying());
    // Delays are in hundredths of a second: 50 gives 500 ms and 200 gives 2000 ms, frame 1's delay
    // of 0 is waited as 100 ms, and the fourth wait is frame 0 again.
    EXPECT_EQ(clock.Waits(), (std::vector<DWORD>{ 500, 100, 2000, 500 }));
    std::vector<std::vector<COLORREF>> seen = clock.Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0][0], kRed);
    EXPECT_EQ(seen[1][0], kGreen);
    EXPECT_EQ(seen[1][1], kGreen);
    EXPECT_EQ(seen[2][0], kGreen);
    EXPECT_EQ(seen[2][1], kBlue);
    // After the last frame the image was cleared: frame 0 again, the right half background.
    EXPECT_EQ(seen[3][0], kRed);
    EXPECT_EQ(seen[3][1], background);

    picture.UnLoad();
    EXPECT_FALSE(picture.IsPlaying());
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_EQ(picture.FrameCount(), 0);
    // The clock is detached after UnLoad and before it goes out of scope.
    picture.SetClock(nullptr);
}

TEST_F(PictureExTest, DisposalToPreviousRestoresTheAreaUnderTheFrame)
{
    // A red screen (kept), a blue square (restore to previous), a green pixel in a corner (kept).
    std::vector<BYTE> gif = giftest::EncodeGif(12, 8, kColors,
        { giftest::SolidFrame(0, 0, 12, 8, 1, 10, 1), giftest::SolidFrame(2, 2, 4, 4, 3, 10, 3),
          giftest::SolidFrame(11, 7, 1, 1, 2, 10, 1) });
    ASSERT_TRUE(LoadBytes(gif));
    // (3,3) lies inside the blue square spanning 2 to 5, and (11,7) is the corner pixel; the third
    // wait comes after the square's restore-to-previous disposal.
    RecordingClock clock(dialog.picture, { { 3, 3 }, { 11, 7 } }, 3);
    dialog.picture.SetClock(&clock);
    dialog.picture.Draw();
    ASSERT_TRUE(clock.WaitDone());
    std::vector<std::vector<COLORREF>> seen = clock.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0][0], kRed);
    EXPECT_EQ(seen[1][0], kBlue);
    EXPECT_EQ(seen[2][0], kRed);
    EXPECT_EQ(seen[2][1], kGreen);
    dialog.picture.UnLoad();
}

TEST_F(PictureExTest, FrameBeyondTheLogicalScreenIsClippedToIt)
{
    // The second frame starts inside the screen and claims 8 x 8 more than it has.
    std::vector<BYTE> gif = giftest::EncodeGif(12, 8, kColors,
        { giftest::SolidFrame(0, 0, 12, 8, 1, 10, 1), giftest::SolidFrame(8, 4, 12, 12, 3, 10, 2) });
    ASSERT_TRUE(LoadBytes(gif));
    // (11,7) is the screen's last pixel, inside the clipped frame starting at (8,4); (7,7) is just
    // left of that frame and keeps frame 0's red.
    RecordingClock clock(dialog.picture, { { 11, 7 }, { 7, 7 } }, 3);
    dialog.picture.SetClock(&clock);
    dialog.picture.Draw();
    ASSERT_TRUE(clock.WaitDone());
    std::vector<std::vector<COLORREF>> seen = clock.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1][0], kBlue);
    EXPECT_EQ(seen[1][1], kRed);
    dialog.picture.UnLoad();
}

TEST_F(PictureExTest, OneFrameIsStillAndALoadStopsARunningAnimation)
{
    std::vector<BYTE> animated = giftest::EncodeGif(12, 8, kColors,
        { giftest::SolidFrame(0, 0, 12, 8, 1, 10, 1), giftest::SolidFrame(0, 0, 12, 8, 2, 10, 1) });
    ASSERT_TRUE(LoadBytes(animated));
    dialog.picture.Draw();  // the real clock: waits of 100 ms on the stop event
    // Polls for up to 2 s (200 x 10 ms) for the real playing thread to start.
    for (int i = 0; i < 200 && !dialog.picture.IsPlaying(); ++i)
        Sleep(10);
    EXPECT_TRUE(dialog.picture.IsPlaying());

    std::vector<BYTE> still = giftest::EncodeGif(6, 5, kColors, { giftest::SolidFrame(0, 0, 6, 5, 3, 0, 0) });
    // Loading while playing must stop the thread; a single frame counts as 0 frames and is drawn
    // still, so Draw answers true.
    ASSERT_TRUE(LoadBytes(still));
    EXPECT_FALSE(dialog.picture.IsPlaying());
    EXPECT_EQ(dialog.picture.FrameCount(), 0);
    EXPECT_TRUE(dialog.picture.Draw());
    EXPECT_FALSE(dialog.picture.IsPlaying());
    EXPECT_EQ(dialog.picture.GetImagePixel(3, 3), kBlue);
    EXPECT_EQ(dialog.picture.GetSize().cx, 6);
}

TEST_F(PictureExTest, AnUnknownGifVersionGoesWholeToTheSystemLoader)
{
    std::vector<BYTE> gif = giftest::EncodeGif(6, 5, kColors,
        { giftest::SolidFrame(0, 0, 6, 5, 3, 10, 1), giftest::SolidFrame(0, 0, 6, 5, 1, 10, 1) });
    // Byte 4 is the middle version digit of the "GIF89a" header.
    gif[4] = '8';  // "GIF88a": not split, shown still as the system loader reads it
    ASSERT_TRUE(LoadBytes(gif));
    EXPECT_FALSE(dialog.picture.IsGIF());
    EXPECT_EQ(dialog.picture.FrameCount(), 0);
    EXPECT_TRUE(dialog.picture.Draw());
    EXPECT_FALSE(dialog.picture.IsPlaying());
}

TEST_F(PictureExTest, DataThatNoLoaderReadsLeavesTheControlEmpty)
{
    std::vector<BYTE> gif = giftest::EncodeGif(6, 5, kColors, { giftest::SolidFrame(0, 0, 6, 5, 3, 0, 0) });
    // The 6-byte header, the 7-byte screen descriptor and a global table of 4 RGB entries: a
    // stream that ends before any image.
    const std::vector<BYTE> noFrames(gif.begin(), gif.begin() + 13 + 3 * 4);
    const std::vector<BYTE> garbage(200, 0x5A);
    for (const std::vector<BYTE>* data : std::vector<const std::vector<BYTE>*>{ &noFrames, &garbage }) {
        // Each input must fail, leave nothing loaded and make Draw answer false.
        EXPECT_FALSE(LoadBytes(*data));
        EXPECT_FALSE(dialog.picture.IsLoaded());
        EXPECT_FALSE(dialog.picture.Draw());
    }
}

TEST_F(PictureExTest, EveryStatusPictureOfTheLibraryLoadsAndAnimates)
{
    // The resource library is loaded from the stage directory through StagePath.
    HMODULE gifs = LoadLibraryW(qo::W(giftest::StagePath("qocedarsmgifrc.dll")));
    ASSERT_TRUE(gifs);
    // Each id from 1200 to 1225, except 1202, must load with at least two frames and a width of
    // 96.
    for (int id = 1200; id <= 1225; ++id) {
        if (id == 1202)
            continue;  // no status shows it
        SCOPED_TRACE(id);
        ASSERT_TRUE(dialog.picture.Load(MAKEINTRESOURCEW(id), L"GIF", gifs));
        EXPECT_GE(dialog.picture.FrameCount(), 2);
        EXPECT_EQ(dialog.picture.GetSize().cx, 96);
    }
    // 1202 is expected not to load from the library.
    EXPECT_FALSE(dialog.picture.Load(MAKEINTRESOURCEW(1202), L"GIF", gifs));
    dialog.picture.UnLoad();
    FreeLibrary(gifs);
}
