// CPictureEx: a static control that shows a picture, and plays an animated GIF on a thread of its own.
// Each frame of a GIF becomes a stand-alone GIF loaded by the system's picture loader (OleLoadPicture);
// the thread renders the frames into an off-screen image that the control paints.
#pragma once
#include "QoAfx.h"
#include "GifFrames.h"

#include <ocidl.h>
#include <olectl.h>

#include <vector>

// Waits between frames. The default waits on the stop event; tests give their own to see the waits.
class IPictureClock {
public:
    virtual ~IPictureClock() = default;
    // Waits up to ms milliseconds or until stopEvent is signalled.
    virtual void Wait(HANDLE stopEvent, DWORD ms) = 0;
};

class CPictureEx : public CStatic {
public:
    CPictureEx();
    ~CPictureEx() override;

    // Loads resource name of the given type (e.g. "GIF") from module (the resource source when null).
    BOOL Load(LPCWSTR name, LPCWSTR type, HINSTANCE module = nullptr);
    // Loads from global memory of size bytes; the memory stays the caller's.
    BOOL Load(HGLOBAL memory, DWORD size);
    // Starts showing: the animation thread for a GIF of two or more frames (answers 0), else the still
    // picture (answers 1). 0 when nothing is loaded.
    BOOL Draw();
    // Stops the animation and frees everything.
    void UnLoad();

    BOOL IsGIF() const { return m_isGif; }
    BOOL IsPlaying() const { return m_playing; }
    BOOL IsLoaded() const { return m_loaded; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    SIZE GetSize() const { return { m_width, m_height }; }
    COLORREF GetBkColor() const { return m_background; }
    // A copy of a pixel of the off-screen image (CLR_INVALID outside it or when nothing is loaded).
    COLORREF GetImagePixel(int x, int y);
    // The clock of the frame waits (the control keeps the pointer; nullptr: the stop event alone).
    void SetClock(IPictureClock* clock) { m_clock = clock; }

protected:
    void OnPaint();
    LRESULT OnDestroy(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct Frame {
        IPicture* picture = nullptr;
        RECT rect = {};   // where the frame is drawn, clipped to the logical screen
        int width = 0;    // the frame's own size
        int height = 0;
        int delay = -1;
        int disposal = 0;
    };

    static DWORD WINAPI ThreadProc(LPVOID self);
    void Animate();
    void StopThread();
    BOOL PrepareImage();
    void FillBackground(const RECT& rect);
    void SaveArea(const RECT& rect);
    void RestoreArea();
    void RenderFrame(const Frame& frame);
    void Wait(DWORD ms);
    static IPicture* LoadPicture(HGLOBAL memory, DWORD size, BOOL freeOnRelease);

    int m_width = 0;
    int m_height = 0;
    COLORREF m_background = 0xFFFFFF;
    UINT m_currentFrame = 0;
    DWORD m_dataSize = 0;
    size_t m_colorTableSize = 0;
    BOOL m_isGif = FALSE;
    volatile LONG m_playing = 0;
    volatile LONG m_exit = 0;
    BOOL m_loaded = FALSE;
    HDC m_savedDC = nullptr;
    HBITMAP m_savedBitmap = nullptr;
    HGDIOBJ m_savedOld = nullptr;
    RECT m_savedRect = {};
    HDC m_memDC = nullptr;
    HBITMAP m_memBitmap = nullptr;
    HGDIOBJ m_memOld = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    IPicture* m_picture = nullptr;
    std::vector<Frame> m_frames;
    RECT m_paintRect = {};
    IPictureClock* m_clock = nullptr;
    // Guards the off-screen image: the animation thread draws into it while the window thread paints it.
    CRITICAL_SECTION m_imageLock;
};
