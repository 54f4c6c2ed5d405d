// pcl6wmprint STANDIN-FOLDER OUT-FOLDER KIND: prints one page with sample content and a watermark through
// the print host (see WatermarkPrinting.h) and leaves the rendering library's page image and escape log in
// OUT-FOLDER. KIND: centre, tiled, circle, rectangle, bitmap, ar (right-to-left; QOWM_RIGHT_TO_LEFT=1 must be
// set in the environment).
#include <cstdio>
#include <cstring>

#include "QoWide.h"
#include "WatermarkPrinting.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pcl6wmprint STANDIN-FOLDER OUT-FOLDER centre|tiled|circle|rectangle|bitmap|ar\n");
        return 2;
    }
    const std::u16string standIn = qo::Widen(argv[1]), out = qo::Widen(argv[2]);
    const std::string kind = argv[3];
    std::string why;
    if (!wmtest::InstallPrinter(standIn, &why)) {
        std::fprintf(stderr, "pcl6wmprint: %s\n", why.c_str());
        return 1;
    }
    WatermarkEscapeData record = wmtest::TextRecord(u"Confidential", 114, 0x7C7C7C);
    record.angle = 45;
    if (kind == "tiled") {
        record = wmtest::TextRecord(u"Draft", 54, 0xA1A1A1);
        record.angle = 30;
        record.tiled = 1;
    } else if (kind == "circle") {
        record = wmtest::TextRecord(u"OK", 88, 0x575757);
        record.frame = 1;
        record.position = 3;
    } else if (kind == "rectangle") {
        record = wmtest::TextRecord(u"Internal", 72, 0x323232);
        record.frame = 2;
        record.angle = -30;
        record.bold = 1;
    } else if (kind == "bitmap") {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const std::u16string path = qo::U16(temp) + u"pcl6wmprint-sample.bmp";
        if (!wmtest::WriteSampleBitmap(path, 120, 80)) return 1;
        record = wmtest::BitmapRecord(path, 300);
        record.position = 5;
        record.doubled = 1;
    } else if (kind == "ar") {
        record = wmtest::TextRecord(u"\u0633\u0631\u064a \u0644\u0644\u063a\u0627\u064a\u0629", 88, 0x575757);
        record.angle = 30;
    } else if (kind != "centre") {
        std::fprintf(stderr, "pcl6wmprint: unknown kind %s\n", kind.c_str());
        return 2;
    }
    wmtest::Printed printed;
    if (!wmtest::PrintPages(out, &record, nullptr, 1, true, &printed, &why)) {
        std::fprintf(stderr, "pcl6wmprint: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s", printed.ui.c_str());
    return 0;
}
