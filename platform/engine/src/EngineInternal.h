// Engine-private records behind the handles and objects of the graphics driver interface.
#pragma once
#include "QoGraphicsDdi.h"

#include <vector>

namespace qoeng {

struct Surface {
    SURFOBJ so;          // first member: a SURFOBJ* of ours is a Surface*
    BYTE* ownBits;       // bits the engine allocated (NULL when the caller supplied them)
    FLONG hooks;
    bool banding;
};

struct Device {
    DHPDEV dhpdev;
    volatile LONG aborted;
    std::vector<Surface*> bitmaps;  // bitmaps with bits associated with the device
};

struct Palette {
    ULONG mode;
    std::vector<ULONG> colors;
};

struct Xlate {
    XLATEOBJ xlo;
    std::vector<ULONG> src;
};

struct Path {
    PATHOBJ po;
    std::vector<POINTFIX> points;
    bool closed;
};

struct Brush {
    BRUSHOBJ bo;
    ULONG hatch;
    SURFOBJ* pattern;
    void* realisation;   // the block BRUSHOBJ_pvAllocRbrush gave the driver
};

Surface* FindSurface(HSURF h);
Device* FindDevice(HDEV h);
Brush* FindBrush(BRUSHOBJ* pbo);
Xlate* FindXlate(XLATEOBJ* pxlo);
Path* FindPath(PATHOBJ* ppo);

// Bits per pixel of a BMF_ format, 0 when unknown.
int FormatBits(ULONG iFormat);

}  // namespace qoeng
