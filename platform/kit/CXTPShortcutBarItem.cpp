/*
 * Each setter stores its value and then has the bar catch up: caption and icon need only a
 * repaint, while visibility and the client window need a new layout.
 */
#include "CXTPShortcutBarItem.h"

#include "CXTPShortcutBar.h"

CXTPShortcutBarItem::CXTPShortcutBarItem(CXTPShortcutBar* bar, UINT id, QWidget* client)
    : m_bar(bar), m_id(id), m_client(client)
{
}

void CXTPShortcutBarItem::SetCaption(const CString& caption)
{
    m_caption = caption;
    m_bar->update();
}

void CXTPShortcutBarItem::SetIconId(int iconId)
{
    m_iconId = iconId;
    m_bar->update();
}

void CXTPShortcutBarItem::SetVisible(bool visible)
{
    m_visible = visible;
    m_bar->Reposition();
}

void CXTPShortcutBarItem::SetClientWindow(QWidget* client)
{
    if (m_client == client)
        return;
    // Hidden before m_client is overwritten, because afterwards the item no longer knows the old
    // window.
    if (m_client && m_bar->GetSelectedItem() == this)
        m_client->hide();
    m_client = client;
    m_bar->adoptClient(client);
    m_bar->Reposition();
}
