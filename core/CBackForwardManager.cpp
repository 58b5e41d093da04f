// History moves of CBackForwardManager.
#include "CBackForwardManager.h"

void CBackForwardManager::addOperation(const CString& path)
{
    if (!m_isDuplicateAllowed && !m_back.empty() && m_back.back() == path)
        return;
    m_back.push_back(path);
    m_forward.clear();
}

CString CBackForwardManager::getCurrentPath() const
{
    return m_back.empty() ? CString() : m_back.back();
}

void CBackForwardManager::moveToBack()
{
    // The oldest entry never moves: from A, B one step leaves A current and B as forward, and a
    // second step does nothing.
    if (!canMoveToBack())
        return;
    m_forward.push_back(m_back.back());
    m_back.pop_back();
}

void CBackForwardManager::moveToForward()
{
    if (m_forward.empty())
        return;
    // The path left last returns first, so this undoes one moveToBack.
    m_back.push_back(m_forward.back());
    m_forward.pop_back();
}
