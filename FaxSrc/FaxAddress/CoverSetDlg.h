// The cover page settings dialog (template 134): style, caption language, recipient, sender, subject, date
// and remarks of the fax cover page with a live preview. OK stores them in the job's cover settings; the
// save-as-default check box decides whether "phonebook.dat" keeps them for the next job.
#pragma once
#include "QoAfx.h"
#include "CoverDefaults.h"
#include "CoverPage.h"
#include "PreviewStatic.h"
#include "QoControls.h"
#include <string>

// One row of the caption language combo: the cover language number, its name string and the date picker's
// display format for a system in that language.
struct CoverLanguageRow {
    int number;
    UINT nameId;
    const char16_t* pickerFormat;
};
constexpr int COVER_LANGUAGE_ROWS = 12;
extern const CoverLanguageRow g_coverLanguages[COVER_LANGUAGE_ROWS];
// The combo row of a cover language number; 0 for a number without a row (Japanese, 0, ...).
int CoverLanguageRowOf(int number);

class CCoverSetDlg : public CDialog {
public:
    // settings: read when the dialog opens, written by OK only.
    CCoverSetDlg(CoverSettings& settings, CWnd* parent = nullptr);

    CPreviewStatic& Preview() { return m_preview; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnTextChange();
    void OnDateChange(NMHDR*, LRESULT*);
    void OnSelChange();
    LRESULT OnSize(WPARAM, LPARAM);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    void LoadCoverDefaultsToControls();
    void Layout(int cx, int cy);
    void RebuildDateText();
    void EnableRemarks();
    void ReadTexts();

    const SIZE m_minTrackSize = {840, 520};
    bool m_loading = false;
    RECT m_previewFrame = {};
    std::u16string m_formats[COVER_LANGUAGE_ROWS];
    std::u16string m_currentFormat;
    CPreviewStatic m_preview;
    CQoEdit m_editRecipient, m_editSender, m_editSubject, m_editRemarks;
    CComboBox m_comboStyle, m_comboLanguage;
    CDateTimeCtrl m_date;
    CoverSettings& m_settings;
};

// Runs the dialog modally over owner on settings; true when it ended with OK (the settings then hold what
// the user chose), false for Cancel (the settings are untouched).
bool RunCoverSettingsDialog(CWnd* owner, CoverSettings& settings);

// The cover of this job from the settings, with the defaults for what was never chosen: the standard
// style, the cover language of uiLanguageName (the user-interface language), today's date.
CoverContent CoverContentOf(const CoverSettings& settings, const std::u16string& uiLanguageName);
