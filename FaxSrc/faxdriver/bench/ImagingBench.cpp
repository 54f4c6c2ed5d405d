// Benchmark of the fax imaging chain for one A4 page: the rendered 1632 x 2338 gray page, drawn in place on
// the fax page, (sharpened,) halftoned into the fax frame and G4-encoded into a TIFF by rasterpack.
// Run: build/FaxSrc/faxdriver/faxdrv_bench.exe (under Wine, with the prefix of scripts/prefix).
// "--write-frames FOLDER" instead writes the fine and superfine frames of the sample page as raw 1-bit rows
// (fine.raw, superfine.raw), so that scripts/bench can time another G4 encoder on the same bilevel pages.
#include "QoUnixHeadersBegin.h"
#include <benchmark/benchmark.h>
#include "QoUnixHeadersEnd.h"

#include "PageGeometry.h"
#include "PageImaging.h"
#include "RasterpackBinding.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A page with text-like content: lines of dark strokes, a gray box and white margins.
std::vector<BYTE> SamplePage(int w, int h)
{
    std::vector<BYTE> page(size_t(w) * h, 255);
    unsigned seed = 12345;
    for (int y = 150; y < h - 150; y += 40)
        for (int x = 120; x < w - 120; ++x) {
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) % 3 == 0)
                for (int r = 0; r < 24; ++r) page[size_t(y + r) * w + x] = static_cast<BYTE>((seed >> 8) % 60);
        }
    for (int y = 200; y < 600; ++y) memset(&page[size_t(y) * w + 900], 128, 500);
    return page;
}

// The page path's record with the sample page drawn in place on its fax page, as the driver's surface is.
struct Chain {
    explicit Chain(int res)
    {
        pdev.job.resolutionIndex = static_cast<int16_t>(res);
        pdev.job.faxPageWidth = 1728;
        pdev.job.faxPageHeight = FaxPageTable[kA4][res][1];
        pdev.job.xDpi = 204;
        pdev.job.yDpi = res == kSuperfine ? 391 : 196;
        pdev.sendWidth = 1632;
        pdev.sendHeight = 2338;
        const FaxPagePlace at = PlaceOnFaxPage(&pdev, pdev.sendWidth, pdev.sendHeight);
        BYTE* page = FaxPageBlock(&pdev, at.width, at.height);
        BYTE* origin = page + size_t(at.top) * at.width + at.left;
        const std::vector<BYTE> sample = SamplePage(pdev.sendWidth, pdev.sendHeight);
        for (int y = 0; y < pdev.sendHeight; ++y)
            memcpy(origin + size_t(y) * at.width, &sample[size_t(y) * pdev.sendWidth], pdev.sendWidth);
        sent = SendPage{origin, pdev.sendWidth, pdev.sendHeight, at.width};
    }
    ~Chain() { FreeImagingBuffers(&pdev.imaging); }
    FaxPdev pdev{};
    SendPage sent{};
};

// Sharpening and halftoning of the page drawn in place: the driver's own work per page.
void BM_ImagingChain(benchmark::State& state)
{
    Chain c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int W, H;
        const BYTE* gray = GenerateDestGrayImg(&c.pdev, c.sent, &W, &H);
        const BYTE* frame =
            ImageFaxFrame(&c.pdev.imaging, gray, W, H, c.pdev.job.faxPageHeight, c.pdev.job.resolutionIndex);
        benchmark::DoNotOptimize(frame[0]);
    }
    state.SetLabel(state.range(0) == kFine ? "A4 fine" : "A4 superfine");
}

// The same plus the G4 encoding of the frame into the job TIFF through rasterpack.
void BM_ImagingChainToTiff(benchmark::State& state)
{
    Chain c(static_cast<int>(state.range(0)));
    char dir[MAX_PATH] = "";
    DWORD needed;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir - 20, &needed);
    HMODULE rp = LoadLibraryA((std::string(dir) + "\\3\\rasterpack.dll").c_str());
    if (!rp) {
        state.SkipWithError("rasterpack.dll is not in the driver folder (run scripts/prefix)");
        return;
    }
    c.pdev.job.pfnAddFrame = reinterpret_cast<PFN_AddFrame>(GetProcAddress(rp, "AddFrame"));
    auto open = reinterpret_cast<PFN_OpenTiff>(GetProcAddress(rp, "OpenTiff"));
    auto close = reinterpret_cast<PFN_CloseTiff>(GetProcAddress(rp, "CloseTiff"));
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "qo-faxdrv-bench.tif";
    c.pdev.job.tiff = open(path.c_str());
    for (auto _ : state) {
        int W, H;
        const BYTE* gray = GenerateDestGrayImg(&c.pdev, c.sent, &W, &H);
        if (!GrayImg2Tiff(&c.pdev, gray, W, H)) state.SkipWithError("AddFrame failed");
    }
    close(c.pdev.job.tiff);
    DeleteFileA(path.c_str());
    FreeLibrary(rp);
    state.SetLabel(state.range(0) == kFine ? "A4 fine" : "A4 superfine");
}

}  // namespace

BENCHMARK(BM_ImagingChain)->Arg(kFine)->Arg(kSuperfine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagingChainToTiff)->Arg(kFine)->Arg(kSuperfine)->Unit(benchmark::kMillisecond);

namespace {

bool WriteFrames(const std::string& folder)
{
    for (int res : {kFine, kSuperfine}) {
        Chain c(res);
        int W, H;
        const BYTE* gray = GenerateDestGrayImg(&c.pdev, c.sent, &W, &H);
        const BYTE* frame = gray ? ImageFaxFrame(&c.pdev.imaging, gray, W, H, c.pdev.job.faxPageHeight, res) : nullptr;
        const std::string path = folder + (res == kFine ? "\\fine.raw" : "\\superfine.raw");
        HANDLE file = frame ? CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)
                            : INVALID_HANDLE_VALUE;
        DWORD bytes = static_cast<DWORD>(W / 8 * c.pdev.job.faxPageHeight), written = 0;
        bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, frame, bytes, &written, nullptr) && written == bytes;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-frames") return WriteFrames(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
