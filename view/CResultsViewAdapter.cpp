/*
 * Serves the results view interface by passing each call straight to one directory information
 * view, which is created with the adapter and destroyed with it.
 */
#include "CResultsViewAdapter.h"

#include "CViewDirInfo.h"

CResultsViewAdapter::CResultsViewAdapter() : m_view(std::make_unique<CViewDirInfo>())
{
    // the pages are made when the frame hands its docking manager over
}

// Defined here, where CViewDirInfo is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CResultsViewAdapter::~CResultsViewAdapter() = default;

void CResultsViewAdapter::update(CAnalyzeManager& analysis, bool redraw, bool isInProgress)
{
    m_view->update(analysis, redraw, isInProgress);
}

void CResultsViewAdapter::setConfiguration(CConfiguration* configuration) { m_view->setConfiguration(configuration); }

void CResultsViewAdapter::setEvents(std::unique_ptr<CViewEvents> events)
{
    m_view->setEvents(events.release(), true); // the view owns it
}

void CResultsViewAdapter::setAllDrivesThread(CAnalyzeThreadAllDrives* thread) { m_view->setAllDrivesThread(thread); }

void CResultsViewAdapter::setHostMode(bool hostMode) { m_view->setHostMode(hostMode); }

CString CResultsViewAdapter::getSelectionPath() { return m_view->getSelectionPath(); }

void CResultsViewAdapter::deleteSelection() { m_view->deleteSelection(); }
