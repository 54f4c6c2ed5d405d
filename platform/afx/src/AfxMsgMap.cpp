/*
 * Looks up handlers in message maps. Each map is an entry array ending with an End entry, plus a
 * function that returns the base class's map. FindEntry searches the most derived map first and
 * then each base, so a derived class's entry wins over its base's. CCmdTarget's map is the empty
 * root of every chain, and OnCmdMsg uses it to route WM_COMMAND ids to handlers.
 */
#include "QoAfx.h"

namespace qo::afx {

const MsgEntry* FindEntry(const MessageMap* map, MsgKind kind, UINT message, UINT code, UINT id)
{
    // base is a function returning the base map; a null base ends the chain.
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MsgEntry* e = map->entries; e && e->kind != MsgKind::End; ++e) {
            if (e->kind != kind || e->message != message)
                continue;
            switch (kind) {
            case MsgKind::Command:
            case MsgKind::Notify:
                // Command and notify entries cover the ids from idFirst through idLast.
                if (e->code == code && id >= e->idFirst && id <= e->idLast)
                    return e;
                break;
            case MsgKind::ReflectCommand:
            case MsgKind::ReflectNotify:
                // Reflected entries match on the notification code alone, because the control's
                // own object handles them.
                if (e->code == code)
                    return e;
                break;
            default:
                // Other kinds match on kind and message alone.
                return e;
            }
        }
    }
    return nullptr;
}

}  // namespace qo::afx

const qo::afx::MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const qo::afx::MsgEntry entries[] = { { qo::afx::MsgKind::End, 0, 0, 0, 0, nullptr } };
    static const qo::afx::MessageMap map = { nullptr, entries };
    return &map;
}

const qo::afx::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam)
{
    const qo::afx::MsgEntry* e = qo::afx::FindEntry(GetMessageMap(), qo::afx::MsgKind::Command, WM_COMMAND, code, id);
    if (!e)
        return FALSE;
    // The handler's return value is dropped; finding an entry counts as handled.
    e->handler(this, wParam, lParam);
    return TRUE;
}
