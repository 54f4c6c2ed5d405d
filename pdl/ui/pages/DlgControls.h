// Wrappers of the controls the property pages embed: a control bound to its dialog item, text and name
// edits, number edits that check what is typed and what is left, up-down controls that step them, groups of
// controls enabled together, and check boxes or radio buttons with controls that depend on them.
#pragma once
#include <windows.h>

#include <vector>

class DlgControl {
public:
    virtual ~DlgControl() = default;
    // Stores the dialog and the id and returns the item's window (null when the dialog has no such item).
    virtual HWND Bind(HWND parent, int id);
    virtual void Enable(BOOL flag);

    int id = -1;
    HWND window = nullptr;
    HWND parent = nullptr;
};

constexpr int kControlTextChars = 260;

class TextEdit : public DlgControl {
public:
    virtual int Validate() { return 0; }
    // At most kControlTextChars - 1 characters; returns the length.
    virtual int GetText(WCHAR* buffer);
    virtual void SetText(const WCHAR* text);
};

class NameEdit : public TextEdit {
public:
    // 1 when the trimmed text has 1 to maxLength characters; otherwise the focus goes to the control: -1.
    int Validate() override;
    // The text, trimmed; returns its length.
    int GetText(WCHAR* buffer) override;

    int maxLength = 0;
};

class NumericEdit : public DlgControl {
public:
    // The final check when the page is left or applied: 1 accepted (perhaps clamped), -1 refused (focus on it).
    virtual int Commit() { return 1; }
    void SetLimits(float minimumValue, float maximumValue, int decimalCount, int maxChars);

    float maximum = 0;
    float minimum = 0;
    int decimals = 2;
    int maxTextLength = 0;
    WCHAR lastGood[kControlTextChars] = {};

protected:
    int ReadText(WCHAR* text);   // at most kControlTextChars - 1 characters
    void Refuse();               // last good text back, focus, all selected
    void PutBackOverlong();      // the last good text (or the text before the change) back, focus
    // The text being typed, trimmed; false when it was over-long (and put back) or is empty.
    bool ReadTyping(WCHAR* text);
    void RememberGood(const WCHAR* text);
};

class IntegerEdit : public NumericEdit {
public:
    int Commit() override;
    void SetValue(int value);
    // 1 with value set, or -1 for a text that is not a whole number of the allowed form.
    int GetValue(int* value);
    // On EN_CHANGE: 1 when the text is kept, -1 when it was refused and put back.
    int CheckTyping();

    bool negativeAllowed = false;
};

class DecimalEdit : public NumericEdit {
public:
    int Commit() override;
    void SetValue(float value);
    int GetValue(float* value);
    int CheckTyping();
};

class SpinControl : public DlgControl {
public:
    HWND Bind(HWND parent, int id) override;
    virtual void Attach(NumericEdit* edit) = 0;
    // Moves the edit's value one step up or down; true when it changed.
    virtual bool Step(bool up) = 0;

    NumericEdit* edit = nullptr;
};

class IntegerSpin : public SpinControl {
public:
    void Attach(NumericEdit* edit) override;
    bool Step(bool up) override;

    int step = 1;
};

class DecimalSpin : public SpinControl {
public:
    void Attach(NumericEdit* edit) override;
    bool Step(bool up) override;

    float step = 1.0f;
};

// Controls enabled and disabled together; the group's own window is left alone.
class ControlGroup : public DlgControl {
public:
    void Add(DlgControl* control);
    void Enable(BOOL flag) override;

    std::vector<DlgControl*> members;   // not owned
};

class CheckControl;

class RadioGroup : public ControlGroup {
public:
    // Checks the member with that id and unchecks the others.
    void SelectById(int id);
};

class CheckControl : public DlgControl {
public:
    void Enable(BOOL flag) override;
    // Checks or unchecks the button; on a change the dependents follow the new state.
    void SetChecked(bool flag);
    // Checks the button when the id is its own; the dependents are enabled when it is. Returns whether it was.
    bool SelectById(int selectedId);
    bool IsChecked() const;

    std::vector<DlgControl*> dependents;   // not owned
};
