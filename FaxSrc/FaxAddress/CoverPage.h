// The fax cover page: three layouts (14 standard, 15 simple, 16 business) with captions in 13 languages,
// drawn on any device context at the fax page's pixel size; Hebrew and Arabic pages are mirrored. The same
// drawing serves the preview of the cover settings dialog and the cover file of a job.
#pragma once
#include <windows.h>
#include <usp10.h>
#include <string>
#include <vector>

#define COVER_STYLE_STANDARD 14
#define COVER_STYLE_SIMPLE 15
#define COVER_STYLE_BUSINESS 16
#define COVER_LANGUAGE_HEBREW 12
#define COVER_LANGUAGE_ARABIC 13

struct CoverContent {
    std::u16string recipient, sender, subject, date, remarks;
    int style = COVER_STYLE_STANDARD;
    int language = 5;  // 1 to 13; 5 English
};

struct CoverGeometry {
    int pageWidth = 0, pageHeight = 0;
    int titleX = 0, titleY = 0, ruleGap = 0, sideMargin = 0, bottomMargin = 0, indent = 0;
    int titleFont = 0, textFont = 0;
};

// The page of the job's paper and resolution (indices clamped to their ranges) and the layout distances.
CoverGeometry GetCoverGeometry(int paperIndex, int resolutionIndex);
// True for the languages laid out right to left.
bool IsMirroredCoverLanguage(int language);

// A piece of a shaped line: characters of one script and direction, shaped in the font that holds them.
struct ShapedRun {
    HFONT font = nullptr;
    int firstChar = 0, charCount = 0;  // within the line
    bool rightToLeft = false;
    std::vector<WORD> glyphs;         // left to right as shown
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    std::vector<WORD> clusters;       // per character: the glyph its cluster starts at
    int width = 0;
};

class CCoverPainter {
public:
    explicit CCoverPainter(const CoverGeometry& geometry);
    ~CCoverPainter();
    CCoverPainter(const CCoverPainter&) = delete;
    CCoverPainter& operator=(const CCoverPainter&) = delete;

    // Draws the layout of content.style on a white page already in dc; any other style draws nothing.
    void Draw(HDC dc, const CoverContent& content);
    // kind 1: the title; 2 to 6: the caption of recipient, sender, subject, date or remarks, two blanks and
    // the text.
    static std::u16string CaptionLine(int kind, const CoverContent& content);
    // Where the member text starts in CaptionLine of kind 2 to 6 (npos for the title).
    static size_t UserFrom(int kind, const CoverContent& content);
    // Draws text wrapped character by character from (x, y); returns the y of the last line drawn, or of
    // the next line when the bottom limit stopped it. The text from userFrom on is the user's own: each of
    // its lines reads in its own direction.
    int DrawTextBlock(HDC dc, int x, int y, const std::u16string& text, bool underline, bool bullet,
                      size_t userFrom = std::u16string::npos);
    // The bullet square of a text block starting at (x, y), in the margin before it.
    void DrawBullet(HDC dc, int x, int y);
    // Draws one line from (x, y): a right-to-left page (a mirrored DC) starts it at x from the right edge and
    // reads it right to left; Arabic and Hebrew are joined and shown in visual order. The characters from
    // userFrom on (none when it is negative) are the user's own text and read in the direction of their first
    // strong character, after what comes before them.
    void DrawLine(HDC dc, int x, int y, const WCHAR* text, int length, int userFrom = -1);
    // The runs DrawLine draws, left to right.
    std::vector<ShapedRun> LineRuns(HDC dc, const WCHAR* text, int length, int userFrom);
    // How many of the first characters of text fit in limit pixels as DrawLine draws them.
    int FitCount(HDC dc, const WCHAR* text, int length, int limit);
    // The line in the font selected in dc as it is shown: its runs left to right. Letters that font lacks
    // come from the fallback face of their script.
    std::vector<ShapedRun> ShapeLine(HDC dc, const WCHAR* text, int length, bool rightToLeft);
    HFONT TitleFont() const { return titleFont_; }
    HFONT TextFont() const { return textFont_; }

private:
    int LetterHeight(HDC dc) const;
    void HLine(HDC dc, int y) const;
    void Box(HDC dc, int top) const;
    int Start(HDC dc, const CoverContent& content, int* titleHeight);
    void DrawStandardCover(HDC dc, const CoverContent& content);
    void DrawSimpleCover(HDC dc, const CoverContent& content);
    void DrawBusinessCover(HDC dc, const CoverContent& content);

    CoverGeometry g_;
    bool ShapeItem(HDC dc, const WCHAR* text, const SCRIPT_ITEM& item, int length, ShapedRun* run);
    void DrawRun(HDC dc, int x, int y, const ShapedRun& run) const;

    HFONT titleFont_ = nullptr, textFont_ = nullptr;
    // For each of the two: the fallback face at its weight, then at regular weight at least (the lightest
    // cut of a face often lacks the scripts it is needed for).
    std::vector<HFONT> titleFallbacks_, textFallbacks_;
    HPEN thickPen_ = nullptr, thinPen_ = nullptr;
};

// Draws the cover into an 8-bit top-down DIB section of the page size (white, ink 0x00) and writes its bits
// to path, whole or not at all. rightToLeftUi: the program runs in a right-to-left language.
bool RenderCoverToFile(const std::u16string& path, int paperIndex, int resolutionIndex, const CoverContent& content,
                       bool rightToLeftUi);
