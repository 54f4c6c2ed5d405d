/*
 * Records the settings of a DriverUiContext that a quick-settings profile is recognised by, and
 * tells later whether any of them changed. For each tracked id, Capture keeps a pointer to the
 * live field in the context's DEVMODE or private part beside a copy of its value. It also copies
 * the whole watermark record and the three strings, each bounded by its field. Differs compares
 * the live fields with those copies, and ChangeTracker::Query takes the first snapshot and then
 * reports change against the tracked page. The snapshot holds pointers into the context, so the
 * context must outlive it.
 */
#include "SettingsSnapshot.h"

#include <cstring>

// The ids are the keys LiveFieldOf switches on; id 12 has no case there because the watermark is
// captured whole.
const TrackedKey TrackedValueKeys[kTrackedValueCount] = {
    {0, L"option_scale"},        {1, L"option_papersize"},  {2, L"option_paperwidth"},
    {3, L"option_paperheight"},  {4, L"option_duplex"},     {5, L"option_copies"},
    {6, L"option_collect"},      {7, L"option_Opposite"},   {8, L"option_resolution"},
    {9, L"option_papermidea"},   {10, L"option_source"},    {11, L"option_feedOrient"},
    {12, L"option_watermark"},   {13, L"option_nup"},       {14, L"option_border"},
    {15, L"option_order"},       {16, L"option_ImgOrient"}, {17, L"option_negative"},
    {18, L"option_tonerSaving"}, {19, L"option_rotate180"}, {20, L"option_mirror"},
    {21, L"option_Thickness"},   {22, L"option_UseSoftFont"}, {23, L"option_SoftFontBMP"},
    {24, L"option_SimpleBooklet"},
};

const TrackedKey TrackedStringKeys[kTrackedStringCount] = {
    {0, L"option_password"}, {1, L"option_username"}, {2, L"option_jobname"},
};

namespace {

constexpr int32_t kWatermarkKey = 12;

// The live field of a tracked key, and its size; key 12 (the watermark) is compared as a whole record.
template <typename T>
std::pair<const void*, size_t> Field(const T& field) { return {&field, sizeof field}; }

// An id without a case, 12 included, gives {nullptr, 0}.
std::pair<const void*, size_t> LiveFieldOf(const DriverUiContext* ctx, int32_t id)
{
    const DEVMODEW& d = *ctx->publicPart;
    const PrivateDevmode& p = *ctx->privatePart;
    switch (id) {
    case 0: return Field(p.Scale);
    case 1: return Field(d.dmPaperSize);
    case 2: return Field(d.dmPaperWidth);
    case 3: return Field(d.dmPaperLength);
    case 4: return Field(d.dmDuplex);
    case 5: return Field(d.dmCopies);
    case 6: return Field(d.dmCollate);
    case 7: return Field(p.Opposite);
    case 8: return Field(d.dmPrintQuality);
    case 9: return Field(d.dmMediaType);
    case 10: return Field(p.SourceTray);
    case 11: return Field(p.FeedOrient);
    case 13: return Field(p.MultipleUp);
    case 14: return Field(p.PageBorder);
    case 15: return Field(p.PageOrder);
    case 16: return Field(d.dmOrientation);
    case 17: return Field(p.Negative);
    case 18: return Field(p.TonerSavingMode);
    case 19: return Field(p.Rotate180);
    case 20: return Field(p.Mirror);
    case 21: return Field(p.Thickness);
    case 22: return Field(p.UseSoftFont);
    case 23: return Field(p.SoftFontBMP);
    case 24: return Field(p.SimpleBookle);
    default: return {nullptr, 0};
    }
}

// Points at the live string field; any id other than 0..2 gives null.
const WCHAR* LiveStringOf(const DriverUiContext* ctx, int32_t id)
{
    const PrivateDevmode& p = *ctx->privatePart;
    switch (id) {
    case 0: return p.SecurePrintPassword;
    case 1: return p.SecureUserName;
    case 2: return p.SecureJobName;
    default: return nullptr;
    }
}

// The low 16 bits of a field of 2 or 4 bytes (little-endian).
int16_t Low16(const void* field)
{
    int16_t value;
    memcpy(&value, field, sizeof value);
    return value;
}

// A string field as text, read no further than its field.
std::u16string Text(const WCHAR* field, size_t cch)
{
    size_t length = 0;
    // Stops at the first zero or at cch, so a field filled with no terminator yields exactly cch
    // characters.
    while (length < cch && field[length])
        ++length;
    return std::u16string(reinterpret_cast<const char16_t*>(field), length);
}

// The field size in characters, the bound Text reads to; any id other than 0 and 1 takes the job
// name's size.
size_t StringFieldChars(int32_t id)
{
    switch (id) {
    case 0: return sizeof(PrivateDevmode::SecurePrintPassword) / sizeof(WCHAR);
    case 1: return sizeof(PrivateDevmode::SecureUserName) / sizeof(WCHAR);
    default: return sizeof(PrivateDevmode::SecureJobName) / sizeof(WCHAR);
    }
}

}  // namespace

SettingsSnapshot::SettingsSnapshot(DriverUiContext* context)
{
    Capture(context);
}

void SettingsSnapshot::Capture(DriverUiContext* context)
{
    context_ = context;
    // Every map is cleared so that a refresh keeps no entry from an earlier capture.
    values_.clear();
    liveValues_.clear();
    strings_.clear();
    liveStrings_.clear();
    for (int i = 0; i < valueKeyCount_; ++i) {
        const int32_t id = valueKeys_[i].id;
        // Skipped here because LiveFieldOf has no field for it; it is copied as a whole record
        // below.
        if (id == kWatermarkKey)
            continue;
        auto [field, size] = LiveFieldOf(context, id);
        liveValues_[id] = {field, size};
        values_[id] = Low16(field);
    }
    // Keeps the address to compare against and a full copy of the record.
    liveWatermark_ = &context->privatePart->WatermarkData;
    watermark_ = *liveWatermark_;
    for (int i = 0; i < stringKeyCount_; ++i) {
        const int32_t id = stringKeys_[i].id;
        liveStrings_[id] = LiveStringOf(context, id);
        strings_[id] = Text(liveStrings_[id], StringFieldChars(id));
    }
}

void SettingsSnapshot::Refresh(DriverUiContext* context)
{
    Capture(context);
}

bool SettingsSnapshot::Differs() const
{
    // Each value field compares its current low 16 bits with the captured value, so dmCopies
    // captured as 1 and now 2 reports a change.
    for (const auto& [id, live] : liveValues_)
        if (Low16(live.field) != values_.at(id))
            return true;
    // The watermark is compared byte for byte, so a change to any of its fields counts.
    if (liveWatermark_ && memcmp(liveWatermark_, &watermark_, sizeof watermark_) != 0)
        return true;
    // Strings are compared by their text up to the first zero, so bytes after the terminator are
    // ignored.
    for (const auto& [id, live] : liveStrings_)
        if (Text(live, StringFieldChars(id)) != strings_.at(id))
            return true;
    return false;
}

int ChangeTracker::Query(ChangeTracker* tracker, int32_t page, DriverUiContext* context)
{
    // Without a tracker or context nothing is captured, yet the answer is kSnapshotTaken.
    if (!tracker || !context)
        return kSnapshotTaken;
    // A tracker asked before it has a snapshot takes one first, as it does with no page yet.
    if (tracker->page == 0 || !tracker->snapshot) {
        // With no page tracked the snapshot is retaken, so the settings as they are now become the
        // new baseline.
        if (tracker->snapshot)
            tracker->snapshot->Refresh(context);
        else
            tracker->snapshot = std::make_unique<SettingsSnapshot>(context);
        return kSnapshotTaken;
    }
    const bool differs = tracker->snapshot->Differs();
    // Query never sets page itself. A tracker with page 3 queried for page 3 after a change
    // answers kSettingsChanged (4); queried for page 5 it answers kOtherPageDiffers (1).
    if (page == tracker->page)
        return differs ? kSettingsChanged : kSettingsUnchanged;
    return differs ? kOtherPageDiffers : kOtherPageUnchanged;
}
