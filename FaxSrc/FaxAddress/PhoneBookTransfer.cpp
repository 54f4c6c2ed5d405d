/*
 * Runs one phone book read or write with the device at a time, from the button press to the
 * outcome shown. BeginDeviceTransfer records the command in pending_, sends the request, arms a
 * timeout timer and opens the modal progress box. The link's replies, failures, socket closes and
 * the timer all come back through the On* handlers. Each handler acts only if its command still
 * equals pending_. EndDeviceTransfer clears pending_, so a late message for a finished transfer is
 * dropped. A read replaces book_ only after both its speed-dial and its group replies arrived.
 */
#include "PhoneBookTransfer.h"
#include "AddrTrace.h"
#include "FaxAddressRes.h"
#include "MsgHead.h"
#include "PhoneBookWire.h"
#include "QoWide.h"

namespace {
// Gives the trace text for the two phone book commands; any other command gives an empty string,
// and the callers then skip that trace line.
std::u16string CommandName(int command)
{
    return command == MSGCMD_READPHONEBOOK ? u"读取" : command == MSGCMD_WRITEPHONEBOOK ? u"写入" : u"";
}
}  // namespace

void CPhoneBookTransfer::OnReadButton()
{
    // Asks before a read only when a phone book is already loaded, since a successful read
    // replaces it.
    if (view_.IsLoaded() && !view_.Confirm(IDS_READ_ASK, IDS_READ)) return;
    BeginDeviceTransfer(MSGCMD_READPHONEBOOK);
}

void CPhoneBookTransfer::OnWriteButton()
{
    if (!view_.Confirm(IDS_WRITE_ASK, IDS_WRITE)) return;
    BeginDeviceTransfer(MSGCMD_WRITEPHONEBOOK);
}

void CPhoneBookTransfer::BeginDeviceTransfer(int command)
{
    bool read = command == MSGCMD_READPHONEBOOK;
    // pending_ is set before the request so that a reply or failure the request produces matches
    // this transfer, and the speed dials of an earlier read are dropped.
    view_.OnTransferStarted();
    pending_ = command;
    haveSpeedDials_ = false;
    speedDials_.clear();
    if (read) link_.Request(command);
    else link_.Request(command, BuildSpeedDialPayload(book_.entries), BuildGroupPayload(book_.groups));
    // The timer is armed before ShowProgress because that call is modal; replies and the timeout
    // are handled while the box is up.
    SetTimer(view_.TransferWindow(), read ? TIMER_READ_TRANSFER : TIMER_WRITE_TRANSFER, timeoutMs, nullptr);
    view_.ShowProgress(read ? IDS_READING : IDS_WRITING, read ? IDS_READ : IDS_WRITE);
}

void CPhoneBookTransfer::EndDeviceTransfer(int command)
{
    // Clearing pending_ makes every later reply, failure, close or timer tick for this transfer a
    // no-op.
    pending_ = 0;
    KillTimer(view_.TransferWindow(), command == MSGCMD_READPHONEBOOK ? TIMER_READ_TRANSFER : TIMER_WRITE_TRANSFER);
    view_.OnTransferEnded();
}

void CPhoneBookTransfer::ShowOutcome(UINT textId, bool success)
{
    // If the progress box was already closed, no outcome is shown.
    if (view_.IsProgressUp()) view_.ShowOutcome(textId, success);
}

void CPhoneBookTransfer::Fail(int command, UINT readText, UINT writeText)
{
    EndDeviceTransfer(command);
    link_.CloseLink();
    ShowOutcome(command == MSGCMD_READPHONEBOOK ? readText : writeText, false);
}

void CPhoneBookTransfer::OnLinkFailed(WPARAM wParam, LPARAM lParam)
{
    int command = static_cast<int>(wParam);
    // A failure reported for another command, or after the transfer ended, is ignored.
    if (command != pending_) return;
    if (lParam == DEVLINK_OPEN_FAILED) Fail(command, IDS_READ_NO_DEVICE, IDS_WRITE_NO_DEVICE);
    else Fail(command, IDS_READ_FAILED, IDS_WRITE_FAILED);
}

void CPhoneBookTransfer::OnSocketMessage(WPARAM wParam, LPARAM lParam)
{
    // The link handles every socket message; only a close during a transfer fails it.
    if (link_.OnSocketMessage(wParam, lParam) != CDeviceLink::SocketEvent::Closed || !pending_) return;
    TraceLine(u"Device closed the connection");
    Fail(pending_, IDS_READ_FAILED, IDS_WRITE_FAILED);
}

bool CPhoneBookTransfer::OnTimer(UINT_PTR id)
{
    if (id != TIMER_READ_TRANSFER && id != TIMER_WRITE_TRANSFER) return false;
    int command = id == TIMER_READ_TRANSFER ? MSGCMD_READPHONEBOOK : MSGCMD_WRITEPHONEBOOK;
    // The timer is killed first so it never fires again. The message still counts as handled when
    // the transfer already ended (pending_ differs).
    KillTimer(view_.TransferWindow(), id);
    if (pending_ != command) return true;
    Fail(command, IDS_READ_TIMEOUT, IDS_WRITE_TIMEOUT);
    return true;
}

void CPhoneBookTransfer::OnDeviceReply(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the whole message with its header; lParam is the length given to the payload
    // parsers.
    const BYTE* message = reinterpret_cast<const BYTE*>(wParam);
    msgHead head;
    GetMsgHead(message, &head);
    if (head.Magic != MSGHEAD_MAGIC) return;
    const BYTE* payload = message + MSGHEAD_SIZE;
    size_t length = static_cast<size_t>(lParam);
    UINT outcome = 0;
    bool success = false;

    if (head.Command == MSGCMD_DEVICEMESSAGE) {
        // Accepted at any time; only its status is traced.
    } else if (pending_ && static_cast<int>(head.Command) == pending_ && pending_ == MSGCMD_WRITEPHONEBOOK) {
        EndDeviceTransfer(MSGCMD_WRITEPHONEBOOK);
        link_.CloseLink();
        success = head.Status == 0;
        if (success) view_.SetModified(false);
        outcome = success ? IDS_WRITE_OK : IDS_WRITE_FAILED;
    } else if (pending_ && static_cast<int>(head.Command) == pending_ && pending_ == MSGCMD_READPHONEBOOK) {
        // A read takes two replies: speed dials first, then groups. Speed dials are only held and
        // the USB read is re-armed for the next reply. The group reply ends the read. A successful
        // reply of another sub-type ends nothing, and only its status is traced.
        if (head.Status != 0) {
            // Any failed reply ends the read; the phone book stays as it was.
            EndDeviceTransfer(MSGCMD_READPHONEBOOK);
            link_.CloseLink();
            outcome = IDS_READ_FAILED;
        } else if (head.SubType == MSGSUB_SPEEDDIAL) {
            speedDials_ = ParseSpeedDialPayload(payload, length);
            haveSpeedDials_ = true;
            TraceLine(qo::Format(L"速拨号个数 = %d", static_cast<int>(speedDials_.size())));
            link_.ArmUsbRead();
        } else if (head.SubType == MSGSUB_GROUP) {
            EndDeviceTransfer(MSGCMD_READPHONEBOOK);
            link_.CloseLink();
            // book_ is cleared and refilled only when the speed dials of this read are held, so a
            // group reply alone leaves the old phone book untouched.
            if (haveSpeedDials_) {
                book_.entries.clear();
                for (const Tag_PhoneInfo& e : speedDials_) book_.PutPhoneEntry(e, 0);
                book_.groups = ParseGroupPayload(payload, length);
                TraceLine(qo::Format(L"组个数 = %d", static_cast<int>(book_.groups.size())));
                view_.SetLoaded();
                view_.SetModified(false);
                view_.OnPhoneBookLoaded();
                outcome = IDS_READ_OK;
                success = true;
            } else {
                TraceLine(u"Group records without speed-dial records: phone book kept");
                outcome = IDS_READ_FAILED;
            }
        }
    } else {
        // A reply that matches no pending command is only traced, and its status is not.
        TraceLine(u"请求的命令与上报的命令不一致\r\n");
        if (!CommandName(pending_).empty()) TraceLine(u"请求的命令：" + CommandName(pending_) + u"\r\n");
        if (!CommandName(head.Command).empty())
            TraceLine(u"上报的命令：" + CommandName(static_cast<int>(head.Command)) + u"\r\n");
        return;
    }
    // outcome stays 0 for device messages and for the speed-dial step, so no box text changes
    // then.
    if (outcome) ShowOutcome(outcome, success);
    TraceLine(qo::Widen(MsgStatusText(head.Status), CP_ACP));
}
