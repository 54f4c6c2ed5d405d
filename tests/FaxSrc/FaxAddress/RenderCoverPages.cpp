// Renders the cover pages of the documentation for scripts/screenshots.d/coverpages.sh:
//   faxaddr_rendercovers FOLDER
// writes FOLDER\cover-<style>-<language>.gray (A4 at 200 x 200 dpi, one byte a pixel) for the three styles in
// English, Simplified Chinese and Arabic, each with sample texts in its language, and the standard and business
// covers in Arabic with notes in English (cover-<style>-ar-notes-en.gray).
#include "CoverPage.h"
#include "QoWide.h"
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: faxaddr_rendercovers FOLDER\n");
        return 2;
    }
    struct Sample {
        const char* name;
        int language;
        CoverContent content;
        bool simple = true;  // also the simple cover, which shows no notes
    };
    Sample samples[] = {
        {"en", 5, {u"Müller & Partner, Accounts", u"Quorel Cedar Office", u"Quarterly figures", u"03/03/2025",
                   u"Please find the figures for the third quarter attached.\r\nCall us with any question."}},
        {"zh", 1, {u"张伟，采购部", u"Quorel Cedar 办公室", u"季度数据", u"2025/03/03",
                   u"附上第三季度的数据，请查收。\r\n如有问题请来电。"}},
        {"ar", 13, {u"أحمد علي، قسم المشتريات", u"Quorel Cedar Office", u"أرقام الربع الثالث", u"03/03/2025",
                    u"مرفق أرقام الربع الثالث.\r\nاتصلوا بنا لأي سؤال."}},
        // Arabic captions with notes the user typed in English: each line reads in its own direction.
        {"ar-notes-en", 13, {u"أحمد علي، قسم المشتريات", u"Quorel Cedar Office", u"أرقام الربع الثالث", u"03/03/2025",
                             u"Please find the figures for the third quarter attached.\r\nCall us with any question."},
         false},
    };
    const struct {
        const char* name;
        int style;
    } styles[] = {{"standard", COVER_STYLE_STANDARD}, {"simple", COVER_STYLE_SIMPLE}, {"business", COVER_STYLE_BUSINESS}};
    std::u16string folder = qo::Widen(argv[1]);
    int failed = 0;
    for (Sample& sample : samples)
        for (const auto& style : styles) {
            sample.content.language = sample.language;
            sample.content.style = style.style;
            if (!sample.simple && style.style == COVER_STYLE_SIMPLE)
                continue;
            std::u16string path = folder + u"\\cover-" + qo::Widen(style.name) + u"-" + qo::Widen(sample.name) + u".gray";
            if (!RenderCoverToFile(path, 0, 1, sample.content, false)) {
                fprintf(stderr, "faxaddr_rendercovers: cannot write %s\n", qo::Narrow(path).c_str());
                ++failed;
            }
        }
    return failed ? 1 : 0;
}
