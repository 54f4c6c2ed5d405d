// The text watermark dialog: a new text watermark or one of the user's own edited, with its name following
// the text, face, size, bold, italic, colour, density, angle and position, and a live preview. OK stores the
// record and makes it the sheet's current watermark.
#pragma once
#include "DlgControls.h"
#include "DriverUiContext.h"
#include "PageObjects.h"
#include "WatermarkPage.h"

#include <vector>

class TextWatermarkDialog : public WatermarkDialogState {
public:
    static constexpr int kPageSlot = kTextWatermarkDialogSlot;

    void Bind(HWND dialog, DriverUiContext* ctx, bool create);
    void ShowRecord();
    void OnTextChanged();
    void CommitText();
    void CommitName();
    void CommitPosX();
    void CommitPosY();
    void CheckAngleTyping();
    void CommitAngle();
    void SelectPosition(int id);
    void StepAngle(bool up);
    void StepPosX(bool up);
    void StepPosY(bool up);
    // OK: the text typed is taken, then the record stored; true when the dialog may close, result is then what
    // it closes with.
    bool Save(INT_PTR* result);
    bool IsNameTaken(const std::vector<WatermarkRecord>& stored, const WCHAR* name) const;

    IntegerEdit posX, posY, angle;
    IntegerSpin posXSpin, posYSpin, angleSpin;
    NameEdit name, text;
    DlgControl sizeList, densityList;
    RadioGroup positionGroup;
    CheckControl centre, custom;
    WCHAR lastName[100] = {};
    HFONT boldFont = nullptr, italicFont = nullptr;
};

// The name a watermark of this text gets: the text without what a stored name cannot hold, made unique among
// the stored records with a "~n" suffix (an edited record whose text did not change keeps its name). At most
// 31 characters.
void MakeUniqueWatermarkName(const std::vector<WatermarkRecord>& stored, const WatermarkRecord& work, bool isNew,
                             const WCHAR* text, WCHAR (&name)[32]);
// Drops from a name what the settings file cannot keep in a record's name (">" and ",type").
void StripUnstorableName(WCHAR* name);

INT_PTR CALLBACK TextWatermarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
