// rasterpack.dll as the driver uses it: loaded from the stage by name, frames written, the file read back
// with libtiff and described by tiffinfo.
#include "qotest.h"
#include "qocommand.h"
#include "RasterPack.h"

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a Unix command and returns what it printed; the first test uses it to describe the file
// with tiffinfo.
std::string RunTool(const std::string& command) { return qotest::UnixCommandOutput(command); }

struct RasterPack : ::testing::Test {
    void SetUp() override
    {
        // The DLL is reached through the Z: drive, so QO_STAGE_DIR must hold a Unix path.
        std::string dll = std::string("Z:") + getenv("QO_STAGE_DIR") + "/rasterpack.dll";
        module = LoadLibraryA(dll.c_str());
        ASSERT_NE(module, nullptr) << dll;
        open = reinterpret_cast<PFN_OpenTiff>(GetProcAddress(module, "OpenTiff"));
        add = reinterpret_cast<PFN_AddFrame>(GetProcAddress(module, "AddFrame"));
        close = reinterpret_cast<PFN_CloseTiff>(GetProcAddress(module, "CloseTiff"));
        // All three entry points must resolve; a failed assertion in SetUp stops the test before
        // its body runs.
        ASSERT_TRUE(open && add && close);
        // The process id keeps separate test processes off one file; winPath names the same file
        // for the DLL.
        unixPath = "/tmp/qo-rasterpack-" + std::to_string(GetCurrentProcessId()) + ".tif";
        winPath = "Z:" + unixPath;
    }
    void TearDown() override
    {
        std::remove(unixPath.c_str());
        if (module) FreeLibrary(module);
    }
    HMODULE module = nullptr;
    PFN_OpenTiff open = nullptr;
    PFN_AddFrame add = nullptr;
    PFN_CloseTiff close = nullptr;
    std::string unixPath, winPath;
};

// A frame with a recognisable picture: a black diagonal band and a black first row.
std::vector<BYTE> Picture(int width, int height)
{
    // Frames use one bit per pixel, most significant bit first, width/8 bytes a row, so width must
    // be a multiple of 8. A set bit is black, which the files mark as min-is-white. Example: x =
    // 10 sets byte 1 with mask 0x20.
    std::vector<BYTE> bits(static_cast<size_t>(width / 8) * height, 0);
    // The band keeps pixels with |x - y| < 20, at most 39 pixels a row, and row 0 is all black.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (y == 0 || std::abs(x - y) < 20) bits[static_cast<size_t>(y) * (width / 8) + x / 8] |= 0x80 >> (x % 8);
    return bits;
}

TEST_F(RasterPack, WritesOneG4PagePerFrameThatLibtiffAndTiffinfoRead)
{
    // Three sizes, with x and y resolutions unequal on two of them, so a swapped or dropped
    // resolution tag shows.
    struct { int width, height; double xDpi, yDpi; } frames[] = {{1728, 1169, 204.0, 98.0}, {2592, 3507, 300.0, 300.0},
                                                                {1728, 4677, 204.0, 391.0}};
    std::vector<std::vector<BYTE>> pictures;
    void* tiff = open(winPath.c_str());
    ASSERT_NE(tiff, nullptr);
    for (int i = 0; i < 3; ++i) {
        pictures.push_back(Picture(frames[i].width, frames[i].height));
        // The page index i comes back as the TIFF page number below; the 0 after it is the page
        // total that tiffinfo prints as "2-0".
        TiffFrame f{pictures[i].data(), i, 0, frames[i].width, frames[i].height, frames[i].xDpi, frames[i].yDpi};
        // Frames go in one by one; pictures keeps each frame so the decoded pages can be compared
        // after the close.
        ASSERT_EQ(add(tiff, &f), 0) << i;
    }
    EXPECT_EQ(close(tiff), 0);

    // Read back: every page decodes to the bits that went in.
    TIFF* t = TIFFOpen(unixPath.c_str(), "r");
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 3; ++i) {
        uint32_t w = 0, h = 0;
        uint16_t compression = 0, photometric = 0, fill = 0, page = 0, pages = 0;
        float xres = 0, yres = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_FILLORDER, &fill);
        // PAGENUMBER fills two 16-bit values: this page and the total.
        TIFFGetField(t, TIFFTAG_PAGENUMBER, &page, &pages);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        EXPECT_EQ(w, uint32_t(frames[i].width));
        EXPECT_EQ(h, uint32_t(frames[i].height));
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
        EXPECT_EQ(fill, FILLORDER_MSB2LSB);
        EXPECT_EQ(page, i);
        EXPECT_FLOAT_EQ(xres, float(frames[i].xDpi));
        EXPECT_FLOAT_EQ(yres, float(frames[i].yDpi));
        std::vector<BYTE> decoded(pictures[i].size());
        // Strip 0 holds the whole page, so its decoded size must equal the raw frame, height *
        // width/8 bytes, e.g. 1169 * 216.
        ASSERT_EQ(TIFFReadEncodedStrip(t, 0, decoded.data(), decoded.size()), tmsize_t(decoded.size()));
        EXPECT_TRUE(decoded == pictures[i]) << "page " << i;
        // TIFFReadDirectory returns 1 while another page follows: it advances after pages 0 and 1
        // and reports 0 after the last.
        EXPECT_EQ(TIFFReadDirectory(t), i < 2 ? 1 : 0);
    }
    TIFFClose(t);

    // tiffinfo prints each directory; the checks look for lines of the first two pages and of the
    // last page's number.
    std::string info = RunTool("tiffinfo " + unixPath);
    EXPECT_NE(info.find("Image Width: 1728 Image Length: 1169"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: 2592 Image Length: 3507"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 204, 98 pixels/inch"), std::string::npos) << info;
    // The third page, numbered 2, with a page total of 0.
    EXPECT_NE(info.find("Page Number: 2-0"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
}

// Frames of every kind a coder meets: runs of every length (make-up codes, runs past 2560), the most
// changes a row can have, black at either edge, rows narrower and wider than a word.
std::vector<BYTE> Pattern(int kind, int width, int height)
{
    // Frames use the same packing as Picture. Each kind seeds its own generator, so a kind and
    // size give the same frame on every run.
    const int rowBytes = width / 8;
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * height, 0);
    unsigned seed = 77u + kind;
    // A linear congruential step; the shift drops the low bits, which repeat with short periods in
    // such generators.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    auto set = [&](int x, int y) { bits[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8); };
    for (int y = 0; y < height; ++y) {
        switch (kind) {
        case 0: break;                                                                   // white
        case 1: memset(&bits[static_cast<size_t>(y) * rowBytes], 0xFF, rowBytes); break;  // black
        case 2:                                                                          // noise, half black
            for (int x = 0; x < width; ++x) if (next() & 1) set(x, y);
            break;
        case 3:                                                                          // sparse dots
            for (int x = 0; x < width; ++x) if (next() % 20 == 0) set(x, y);
            break;
        case 4:                                                                          // columns, shifting
            // Black falls on every other column, with the phase flipping each three rows: rows 0-2
            // start at x = 0 and rows 3-5 at x = 1.
            for (int x = (y / 3) % 2; x < width; x += 2) set(x, y);
            break;
        case 5: {                                                                        // runs of any length
            bool black = next() & 1;
            for (int x = 0; x < width;) {
                // Every fourth row allows runs of up to 6000 pixels, so the 8000-wide frame gets
                // runs past 2560; other rows stay under 91.
                int run = 1 + static_cast<int>(next() % (y % 4 == 0 ? 6000 : 90));
                for (int i = 0; i < run && x < width; ++i, ++x) if (black) set(x, y);
                black = !black;
            }
            break;
        }
        case 6:                                                                          // edges only
            set(0, y);
            set(width - 1, y);
            // Every fifth row adds a 70-pixel bar from width/3; the x < width test keeps it inside
            // narrow frames such as width 8.
            if (y % 5 == 0) for (int x = width / 3; x < width / 3 + 70 && x < width; ++x) set(x, y);
            break;
        default:                                                                         // text-like strokes
            // Strokes fall on 24 of every 40 rows, each at a column from 100 on plus 0 to 4,
            // stopping 100 short of the right edge.
            if (y % 40 < 24)
                for (int x = 100; x < width - 100; x += 7) if (next() % 3 == 0) set(x + (next() % 5), y);
            break;
        }
    }
    return bits;
}

// rasterpack's files against libtiff's own Group 4 coder on the same frames with the same tags: byte for byte.
TEST_F(RasterPack, CodesFramesToTheBytesOfLibtiffsCoder)
{
    // Widths 8, 16 and 72 give rows of 1, 2 and 9 bytes; kind 5 at width 8000 gives the runs past
    // 2560.
    struct { int kind, width, height; } frames[] = {{0, 1728, 60}, {1, 1728, 60}, {2, 1728, 80}, {3, 1728, 300},
                                                    {4, 1728, 30}, {5, 8000, 40}, {5, 1736, 90}, {6, 1728, 50},
                                                    {6, 8, 9}, {2, 16, 33}, {2, 72, 20}, {7, 2592, 400}};
    const std::string referencePath = unixPath + ".libtiff";
    void* ours = open(winPath.c_str());
    ASSERT_NE(ours, nullptr);
    // libtiff writes the reference file with its own Group 4 coder, one directory per frame in the
    // same order.
    TIFF* reference = TIFFOpen(referencePath.c_str(), "w");
    ASSERT_NE(reference, nullptr);
    int index = 0;
    for (const auto& frame : frames) {
        std::vector<BYTE> bits = Pattern(frame.kind, frame.width, frame.height);
        TiffFrame f{bits.data(), index, 0, frame.width, frame.height, 204.0, 196.0};
        ASSERT_EQ(add(ours, &f), 0) << index;
        // Each tag set here has to match what rasterpack writes, in value and type, or the byte
        // comparison fails.
        TIFFSetField(reference, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(reference, TIFFTAG_IMAGEWIDTH, uint32_t(frame.width));
        TIFFSetField(reference, TIFFTAG_IMAGELENGTH, uint32_t(frame.height));
        TIFFSetField(reference, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(reference, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(reference, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(reference, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(reference, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(reference, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip per page, so the whole frame is coded in one write.
        TIFFSetField(reference, TIFFTAG_ROWSPERSTRIP, uint32_t(frame.height));
        TIFFSetField(reference, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(reference, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(reference, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(reference, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(0));
        // On success TIFFWriteEncodedStrip returns the raw byte count it took, not the coded size.
        ASSERT_EQ(TIFFWriteEncodedStrip(reference, 0, bits.data(), tmsize_t(bits.size())), tmsize_t(bits.size()));
        ASSERT_TRUE(TIFFWriteDirectory(reference));
        ++index;
    }
    EXPECT_EQ(close(ours), 0);
    TIFFClose(reference);

    // Reads a whole file; a missing file gives an empty vector.
    auto read = [](const std::string& path) {
        std::vector<char> bytes;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            char chunk[65536];
            for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
            fclose(f);
        }
        return bytes;
    };
    std::vector<char> ourBytes = read(unixPath), theirBytes = read(referencePath);
    std::remove(referencePath.c_str());
    // An empty reference would leave the comparison without meaning, so the test stops there.
    ASSERT_FALSE(theirBytes.empty());
    EXPECT_EQ(ourBytes.size(), theirBytes.size());
    // The index of the first unequal byte goes into the failure message; when one file is a prefix
    // of the other, it is the shorter length.
    size_t first = 0;
    while (first < ourBytes.size() && first < theirBytes.size() && ourBytes[first] == theirBytes[first]) ++first;
    EXPECT_TRUE(ourBytes == theirBytes) << "the files differ first at byte " << first;
}

TEST_F(RasterPack, RefusesBadFramesAndPathsWithResults)
{
    // A path in a folder that does not exist and an empty path both give no handle.
    EXPECT_EQ(open("Z:\\no\\such\\folder\\x.tif"), nullptr);
    EXPECT_EQ(open(""), nullptr);
    void* tiff = open(winPath.c_str());
    ASSERT_NE(tiff, nullptr);
    // 216 * 10 bytes, one valid 1728 x 10 frame.
    std::vector<BYTE> bits(216 * 10);
    // Each entry breaks one rule: no bits, width 1727 (not a multiple of 8), height 0, page -1, x
    // resolution 0.
    TiffFrame bad[] = {{nullptr, 0, 0, 1728, 10, 204, 196}, {bits.data(), 0, 0, 1727, 10, 204, 196},
                       {bits.data(), 0, 0, 1728, 0, 204, 196}, {bits.data(), -1, 0, 1728, 10, 204, 196},
                       {bits.data(), 0, 0, 1728, 10, 0, 196}};
    for (const TiffFrame& f : bad) EXPECT_EQ(add(tiff, &f), RASTERPACK_BAD_ARGUMENT);
    // A null handle or a null frame is refused with the same code.
    EXPECT_EQ(add(nullptr, &bad[1]), RASTERPACK_BAD_ARGUMENT);
    EXPECT_EQ(add(tiff, nullptr), RASTERPACK_BAD_ARGUMENT);
    EXPECT_EQ(close(tiff), 0);
    // Closing a null handle returns the argument error rather than 0.
    EXPECT_EQ(close(nullptr), RASTERPACK_BAD_ARGUMENT);
}

}  // namespace
