// A copy of the settings a quick-settings profile is recognised by, bound to the live fields of a context so
// that it can tell at any time whether the user changed one of them.
#pragma once
#include "DriverUiContext.h"

#include <map>
#include <memory>

struct TrackedKey {
    int32_t id;
    WCHAR name[32];
};
constexpr int kTrackedValueCount = 25;
constexpr int kTrackedStringCount = 3;
extern const TrackedKey TrackedValueKeys[kTrackedValueCount];
extern const TrackedKey TrackedStringKeys[kTrackedStringCount];

class SettingsSnapshot {
public:
    explicit SettingsSnapshot(DriverUiContext* context);
    void Capture(DriverUiContext* context);
    void Refresh(DriverUiContext* context);
    bool Differs() const;

private:
    struct LiveField {
        const void* field;
        size_t size;
    };
    DriverUiContext* context_ = nullptr;
    std::map<int32_t, int16_t> values_;
    std::map<int32_t, LiveField> liveValues_;
    WatermarkRecord watermark_ = {};
    const WatermarkRecord* liveWatermark_ = nullptr;
    std::map<int32_t, std::u16string> strings_;
    std::map<int32_t, const WCHAR*> liveStrings_;
    const TrackedKey* valueKeys_ = TrackedValueKeys;
    int valueKeyCount_ = kTrackedValueCount;
    const TrackedKey* stringKeys_ = TrackedStringKeys;
    int stringKeyCount_ = kTrackedStringCount;
};

// Results of ChangeTracker::Query.
enum : int {
    kSnapshotTaken = 0,
    kOtherPageDiffers = 1,
    kOtherPageUnchanged = 2,
    kSettingsChanged = 4,
    kSettingsUnchanged = 8,
};

class ChangeTracker {
public:
    virtual ~ChangeTracker() = default;
    static int Query(ChangeTracker* tracker, int32_t page, DriverUiContext* context);

    int32_t page = 0;                           // the ActivePage being tracked, 0 = none
    std::unique_ptr<SettingsSnapshot> snapshot;
};
