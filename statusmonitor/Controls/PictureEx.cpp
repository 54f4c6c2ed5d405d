/*
 * Loads a picture from a resource or from global memory and shows it in a static control through
 * an off-screen bitmap. Load splits a GIF of several frames into one IPicture per frame.
 * PrepareImage then sizes the control and creates the off-screen image. Draw either renders a
 * still picture once or starts Animate on a thread, which renders the frames in turn and applies
 * each frame's disposal between them. Reads and writes of the off-screen image and the saved area
 * are made under m_imageLock, because OnPaint copies the image on the window thread. The thread
 * must have ended before frames or images are freed, so UnLoad calls StopThread before freeing
 * anything.
 */
#include "PictureEx.h"

#include <cstring>

using qo::status::BuildFrameGif;
using qo::status::FindGifFrames;
using qo::status::FrameWaitMs;
using qo::status::GifFrameSpan;
using qo::status::GifScreen;
using qo::status::ReadGifScreen;

namespace {

// Holds the image lock for a scope.
class ImageLock {
public:
    // Enters on construction and leaves on destruction, so any return inside a locked scope
    // releases the lock.
    explicit ImageLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~ImageLock() { LeaveCriticalSection(&m_cs); }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

// The picture loader needs COM on the calling thread; it is started for the load when the caller has not.
class ComScope {
public:
    // Asks for a single-threaded apartment and keeps the result, because only a successful call
    // (S_FALSE included, when COM was already started in that model) must be balanced by
    // CoUninitialize.
    ComScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_hr;
};

// A rectangle with zero or negative width or height counts as empty, e.g. {10, 10, 10, 40}.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Frees a memory context and its bitmap, with the context's first bitmap selected back.
void FreeImage(HDC& dc, HBITMAP& bitmap, HGDIOBJ& old)
{
    // The context's original bitmap is selected back before DeleteDC, so the bitmap is no longer
    // selected into a context when it is deleted.
    if (dc) {
        if (old)
            SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
    // All three handles are nulled, so a second call on the same set does nothing.
    dc = nullptr;
    bitmap = nullptr;
    old = nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
    ON_MESSAGE(WM_PAINT, &CPictureEx::OnPaint)
    ON_MESSAGE(WM_DESTROY, &CPictureEx::OnDestroy)
END_MESSAGE_MAP()

CPictureEx::CPictureEx() : m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    // The stop event is manual-reset and starts unsignalled, so once set it stays signalled until
    // StopThread resets it.
    InitializeCriticalSection(&m_imageLock);
}

CPictureEx::~CPictureEx()
{
    // UnLoad stops the thread and takes the lock, so it must run before the stop event is closed
    // and the critical section deleted.
    UnLoad();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    DeleteCriticalSection(&m_imageLock);
}

IPicture* CPictureEx::LoadPicture(HGLOBAL memory, DWORD size, BOOL freeOnRelease)
{
    // COM is held only for this call; when the thread already runs COM in another apartment model,
    // the initialisation fails and nothing is undone.
    ComScope com;
    IStream* stream = nullptr;
    // With freeOnRelease the stream owns the memory and frees it on its final release; when no
    // stream could be made, the memory is freed here instead.
    if (FAILED(CreateStreamOnHGlobal(memory, freeOnRelease, &stream)) || !stream) {
        if (freeOnRelease)
            GlobalFree(memory);
        return nullptr;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    // The stream is released whether or not the load worked; a failed load answers nullptr.
    stream->Release();
    return SUCCEEDED(hr) ? picture : nullptr;
}

BOOL CPictureEx::Load(LPCWSTR name, LPCWSTR type, HINSTANCE module)
{
    // A null module means the current MFC resource handle.
    if (!module)
        module = AfxGetResourceHandle();
    HRSRC resource = FindResourceW(module, name, type);
    if (!resource)
        return FALSE;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // An empty or unreadable resource fails before any global memory is taken.
    if (!bytes || size == 0)
        return FALSE;
    // The resource bytes are copied into movable global memory because the other Load locks an
    // HGLOBAL and builds a stream on it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return FALSE;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return FALSE;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory);
    BOOL ok = Load(memory, size);
    // Load(HGLOBAL) leaves the memory with the caller, so the copy is freed here on success and on
    // failure alike.
    GlobalFree(memory);
    return ok;
}

BOOL CPictureEx::Load(HGLOBAL memory, DWORD size)
{
    // Starts from nothing: any earlier picture, frames, thread and off-screen image are released
    // first.
    UnLoad();
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(memory));
    if (!data)
        return FALSE;
    m_dataSize = size;
    GifScreen screen;
    // Data that ReadGifScreen does not accept as a GIF goes to the system loader whole.
    m_isGif = ReadGifScreen(data, size, screen);
    if (!m_isGif) {
        GlobalUnlock(memory);
        m_picture = LoadPicture(memory, size, FALSE);
        if (!m_picture)
            return FALSE;
        OLE_XSIZE_HIMETRIC hmWidth = 0;
        OLE_YSIZE_HIMETRIC hmHeight = 0;
        m_picture->get_Width(&hmWidth);
        m_picture->get_Height(&hmHeight);
        HDC screenDC = ::GetDC(nullptr);
        // HIMETRIC is hundredths of a millimetre, 2540 per inch, so pixels = himetric * dpi /
        // 2540; e.g. 2646 at 96 dpi gives 100.
        m_width = MulDiv(hmWidth, GetDeviceCaps(screenDC, LOGPIXELSX), 2540);
        m_height = MulDiv(hmHeight, GetDeviceCaps(screenDC, LOGPIXELSY), 2540);
        ::ReleaseDC(nullptr, screenDC);
        return PrepareImage();
    }

    m_width = screen.width;
    m_height = screen.height;
    m_colorTableSize = screen.colorTableSize;
    // One span per frame found in the data; its position, size, delay and disposal fill the Frame
    // built below.
    std::vector<GifFrameSpan> spans = FindGifFrames(data, size, screen);
    if (spans.empty()) {
        GlobalUnlock(memory);
        UnLoad();
        return FALSE;
    }
    // A single-frame GIF is loaded whole as a still picture. m_isGif stays TRUE but m_frames stays
    // empty, so Draw renders it once instead of animating.
    if (spans.size() == 1) {
        GlobalUnlock(memory);
        m_picture = LoadPicture(memory, size, FALSE);
        if (!m_picture) {
            UnLoad();
            return FALSE;
        }
        return PrepareImage();
    }
    for (const GifFrameSpan& span : spans) {
        // Each frame is rebuilt as a GIF of its own so the system loader can decode it on its own.
        std::vector<BYTE> gif = BuildFrameGif(data, screen, span);
        // GMEM_FIXED makes the handle the memory's address, which the memcpy below relies on; the
        // stream made in LoadPicture owns the memory from then on.
        HGLOBAL frameMemory = GlobalAlloc(GMEM_FIXED, gif.size());
        // A frame whose memory or picture cannot be made is skipped, so m_frames may hold fewer
        // frames than there are spans.
        if (!frameMemory)
            continue;
        std::memcpy(reinterpret_cast<void*>(frameMemory), gif.data(), gif.size());
        Frame frame;
        frame.picture = LoadPicture(frameMemory, static_cast<DWORD>(gif.size()), TRUE);
        if (!frame.picture)
            continue;
        // A frame may claim more than the logical screen: everything drawn for it stays inside the image.
        frame.rect = { span.left, span.top, span.left + span.width, span.top + span.height };
        // Example: with a 100x80 logical screen, a frame at left 90 with width 20 gets rect left
        // 90 and right 100, while its width stays 20.
        RECT screenRect = { 0, 0, m_width, m_height };
        IntersectRect(&frame.rect, &frame.rect, &screenRect);
        frame.width = span.width;
        frame.height = span.height;
        frame.delay = span.delay;
        frame.disposal = span.disposal;
        m_frames.push_back(frame);
    }
    // The source data is unlocked only after the last frame has been built from it.
    GlobalUnlock(memory);
    if (m_frames.empty()) {
        UnLoad();
        return FALSE;
    }
    return PrepareImage();
}

BOOL CPictureEx::PrepareImage()
{
    // The control is resized to the picture and keeps its position.
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HDC windowDC = ::GetDC(m_hWnd);
    if (!windowDC) {
        UnLoad();
        return FALSE;
    }
    HDC memDC = CreateCompatibleDC(windowDC);
    // The bitmap is made compatible with the window DC, not with the new memory DC, whose initial
    // bitmap is monochrome.
    HBITMAP memBitmap = memDC ? CreateCompatibleBitmap(windowDC, m_width, m_height) : nullptr;
    ::ReleaseDC(m_hWnd, windowDC);
    // On failure, both what was just made and everything loaded are freed.
    if (!memBitmap) {
        if (memDC)
            DeleteDC(memDC);
        UnLoad();
        return FALSE;
    }
    ImageLock lock(m_imageLock);
    m_memDC = memDC;
    m_memBitmap = memBitmap;
    m_memOld = SelectObject(m_memDC, m_memBitmap);
    // Areas cleared by disposal and at each wrap of the animation take the button face colour,
    // while the whole image starts in the menu colour.
    m_background = GetSysColor(COLOR_BTNFACE);
    RECT all = { 0, 0, m_width, m_height };
    FillRect(m_memDC, &all, GetSysColorBrush(COLOR_MENU));
    // m_loaded is set only here, after the image exists; Draw checks it.
    m_loaded = TRUE;
    return TRUE;
}

BOOL CPictureEx::Draw()
{
    if (!m_loaded)
        return FALSE;
    // Two or more frames animate on a new thread, started after any running one is stopped. Draw
    // answers FALSE here because the thread draws the frames later.
    if (m_isGif && m_frames.size() >= 2) {
        StopThread();
        m_thread = CreateThread(nullptr, 0, &CPictureEx::ThreadProc, this, CREATE_SUSPENDED, nullptr);
        if (m_thread)
            ResumeThread(m_thread);
        return FALSE;
    }
    if (!m_picture)
        return FALSE;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    m_picture->get_Width(&hmWidth);
    m_picture->get_Height(&hmHeight);
    HRESULT hr;
    {
        ImageLock lock(m_imageLock);
        // A source origin at hmHeight with a negative height turns HIMETRIC's bottom-up axis to
        // screen order; the picture is stretched to m_width x m_height.
        hr = m_picture->Render(m_memDC, 0, 0, m_width, m_height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
    }
    if (FAILED(hr))
        return FALSE;
    // Invalidated without erasing because OnPaint copies the whole image over the control.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

DWORD WINAPI CPictureEx::ThreadProc(LPVOID self)
{
    // Passes the thread start to the member; the pointer is the control handed to CreateThread.
    static_cast<CPictureEx*>(self)->Animate();
    return 0;
}

void CPictureEx::Wait(DWORD ms)
{
    // Either way, the wait ends early when StopThread signals m_stopEvent.
    if (m_clock)
        m_clock->Wait(m_stopEvent, ms);
    else
        WaitForSingleObject(m_stopEvent, ms);
}

void CPictureEx::Animate()
{
    // The frame index survives a stop, so a new Draw resumes from the frame it reached; an index
    // out of range starts again at 0.
    InterlockedExchange(&m_playing, 1);
    if (m_currentFrame >= m_frames.size())
        m_currentFrame = 0;
    // Before the first frame, the area is prepared as the loop would after the previous frame:
    // cleared for disposal 2, otherwise any saved area is put back.
    if (m_frames[m_currentFrame].disposal == 2)
        FillBackground(m_frames[m_currentFrame].rect);
    else
        RestoreArea();
    while (!m_exit) {
        const Frame& frame = m_frames[m_currentFrame];
        // Disposal 3 needs what lies under the frame afterwards, so that area is copied before the
        // frame is drawn.
        if (frame.disposal == 3)
            SaveArea(frame.rect);
        RenderFrame(frame);
        // m_exit is checked after each step that can take time, so StopThread is not kept waiting
        // for a whole frame.
        if (m_exit)
            break;
        Wait(FrameWaitMs(frame.delay));
        if (m_exit)
            break;
        // After the delay the frame is disposed of: 2 clears its rectangle to the background, 3
        // puts back what SaveArea copied, and any other value leaves the frame in place.
        if (frame.disposal == 2)
            FillBackground(frame.rect);
        else if (frame.disposal == 3)
            RestoreArea();
        // After the last frame the index wraps to 0 and the whole image is cleared to the
        // background before the next round.
        if (++m_currentFrame >= m_frames.size()) {
            m_currentFrame = 0;
            FillBackground({ 0, 0, m_width, m_height });
        }
    }
    InterlockedExchange(&m_playing, 0);
}

void CPictureEx::FillBackground(const RECT& rect)
{
    if (IsEmpty(rect))
        return;
    ImageLock lock(m_imageLock);
    if (!m_memDC)
        return;
    // A brush is made and deleted on each call, so it always matches the current m_background.
    HBRUSH brush = CreateSolidBrush(m_background);
    FillRect(m_memDC, &rect, brush);
    DeleteObject(brush);
}

void CPictureEx::SaveArea(const RECT& rect)
{
    ImageLock lock(m_imageLock);
    // Only one saved area exists: any earlier copy is freed first, even when the new rect turns
    // out empty.
    FreeImage(m_savedDC, m_savedBitmap, m_savedOld);
    if (IsEmpty(rect) || !m_memDC)
        return;
    // E.g. rect {10, 20, 30, 50} gives a 20 x 30 copy taken from (10, 20).
    int cx = rect.right - rect.left;
    int cy = rect.bottom - rect.top;
    m_savedDC = CreateCompatibleDC(m_memDC);
    m_savedBitmap = m_savedDC ? CreateCompatibleBitmap(m_memDC, cx, cy) : nullptr;
    // On failure no saved area is left, so RestoreArea does nothing.
    if (!m_savedBitmap) {
        if (m_savedDC)
            DeleteDC(m_savedDC);
        m_savedDC = nullptr;
        return;
    }
    m_savedOld = SelectObject(m_savedDC, m_savedBitmap);
    BitBlt(m_savedDC, 0, 0, cx, cy, m_memDC, rect.left, rect.top, SRCCOPY);
    m_savedRect = rect;
}

void CPictureEx::RestoreArea()
{
    ImageLock lock(m_imageLock);
    if (!m_savedDC || !m_memDC)
        return;
    BitBlt(m_memDC, m_savedRect.left, m_savedRect.top, m_savedRect.right - m_savedRect.left,
           m_savedRect.bottom - m_savedRect.top, m_savedDC, 0, 0, SRCCOPY);
    // The copy is freed after use, so a second RestoreArea without a new SaveArea does nothing.
    FreeImage(m_savedDC, m_savedBitmap, m_savedOld);
}

void CPictureEx::RenderFrame(const Frame& frame)
{
    // A frame clipped away entirely by Load, or one without a picture, draws nothing.
    if (IsEmpty(frame.rect) || !frame.picture)
        return;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    frame.picture->get_Width(&hmWidth);
    frame.picture->get_Height(&hmHeight);
    HRESULT hr;
    {
        ImageLock lock(m_imageLock);
        if (!m_memDC)
            return;
        // Drawn at its own size; the part beyond the logical screen falls outside the image.
        int saved = SaveDC(m_memDC);
        // SaveDC and RestoreDC bracket this clip, so later fills and copies on the image are not
        // clipped to this frame.
        IntersectClipRect(m_memDC, frame.rect.left, frame.rect.top, frame.rect.right, frame.rect.bottom);
        // Width and height are the frame's own, not the clipped rect's, so a frame wider than the
        // screen keeps its scale.
        hr = frame.picture->Render(m_memDC, frame.rect.left, frame.rect.top, frame.width, frame.height, 0, hmHeight,
                                   hmWidth, -hmHeight, nullptr);
        RestoreDC(m_memDC, saved);
    }
    if (SUCCEEDED(hr) && m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureEx::StopThread()
{
    // m_exit tells the loop to end, and the event wakes the thread from a frame wait at once
    // instead of after the delay.
    InterlockedExchange(&m_playing, 0);
    InterlockedExchange(&m_exit, 1);
    if (m_stopEvent)
        SetEvent(m_stopEvent);
    if (m_thread) {
        if (WaitForSingleObject(m_thread, 5000) == WAIT_TIMEOUT) {
            // The frames and the image belong to the thread until it has ended.
            OutputDebugStringW(L"CPictureEx: the animation thread is slow to stop; waiting for it\n");
            WaitForSingleObject(m_thread, INFINITE);
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    // The event and the flag are reset only after the thread has ended, so the next thread starts
    // with a clear stop state.
    if (m_stopEvent)
        ResetEvent(m_stopEvent);
    InterlockedExchange(&m_exit, 0);
}

void CPictureEx::UnLoad()
{
    // The thread is stopped first because it uses the frames and the image freed below.
    StopThread();
    if (m_picture) {
        m_picture->Release();
        m_picture = nullptr;
    }
    for (Frame& frame : m_frames)
        if (frame.picture)
            frame.picture->Release();
    m_frames.clear();
    {
        // The images are freed under the lock because OnPaint reads the off-screen image.
        ImageLock lock(m_imageLock);
        FreeImage(m_memDC, m_memBitmap, m_memOld);
        FreeImage(m_savedDC, m_savedBitmap, m_savedOld);
    }
    SetRectEmpty(&m_paintRect);
    m_dataSize = 0;
    m_colorTableSize = 0;
    m_loaded = FALSE;
    m_isGif = FALSE;
    m_currentFrame = 0;
    m_width = 0;
    m_height = 0;
    m_background = 0xFFFFFF;
}

COLORREF CPictureEx::GetImagePixel(int x, int y)
{
    ImageLock lock(m_imageLock);
    // Coordinates are image pixels, valid from 0 to m_width - 1 and 0 to m_height - 1.
    if (!m_memDC || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    return GetPixel(m_memDC, x, y);
}

void CPictureEx::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    {
        ImageLock lock(m_imageLock);
        // Copied at the image's size to the control's origin; with nothing loaded, nothing is
        // drawn, but BeginPaint and EndPaint still validate the update region.
        if (m_memDC)
            BitBlt(dc, 0, 0, m_width, m_height, m_memDC, 0, 0, SRCCOPY);
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT CPictureEx::OnDestroy(WPARAM, LPARAM)
{
    // The thread invalidates m_hWnd after each frame, so it is stopped while the window still
    // exists.
    StopThread();
    return Default();
}
