/*
 * Turns one status situation into a pop-up action and has no side effects; the caller posts or
 * launches. An open pop-up is closed, refreshed or left as it is. A missing pop-up is launched
 * only if the user has not dismissed it.
 */
#include "PopupPolicy.h"

namespace {

const BYTE kUnreachable = 126;
const BYTE kInformation = 128;
const BYTE kPaused = 129;
const BYTE kTonerLowCode = 132;

bool Is(const PopupSituation& s, BYTE category, BYTE code) { return s.category == category && s.code == code; }

}  // namespace

PopupAction DecidePopupAction(const PopupSituation& s)
{
    if (s.popupOpen) {
        if (!s.notify)
            return PopupAction::Close;
        // Example: pop-up open, notify set, category 128 code 129, and changed gives Refresh. The
        // same status, unchanged, with tonerStatusChange 1 gives RefreshTonerOnly.
        if (s.jobOwnerSet || Is(s, kUnreachable, 0) || Is(s, kInformation, kPaused)) {
            if (s.changed)
                return PopupAction::Refresh;
            if (s.tonerStatusChange == 1)
                return PopupAction::RefreshTonerOnly;
            return PopupAction::None;
        }
        return PopupAction::Close;
    }
    // A value of 1 blocks every launch, the toner-low case included.
    if (s.showDlgAgain == 1)
        return PopupAction::None;
    bool wanted = s.notify && (s.ownJob || s.category == kUnreachable || Is(s, kInformation, kPaused));
    // The toner-low launch needs no notify flag, only an own job with that code.
    bool tonerLowOnOwnJob = s.tonerLow != 0 && s.ownJob && Is(s, kInformation, kTonerLowCode);
    return wanted || tonerLowOnOwnJob ? PopupAction::Launch : PopupAction::None;
}
