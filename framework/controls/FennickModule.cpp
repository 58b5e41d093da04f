// Fennick: the rich control library (Paneron/Fennick.so): its COM classes
// and the control names the dialog engine makes through the object loader's
// OmnivellGetObject (item classes are made by their controls, never by
// name). One line per class below; a control's lines sit under its comment.
#include "CDCaptionBar.h"
// colour picker
// combo box
// hot-key box
// link
// list view
#include "CDListView.h"
// report grid
#include "CDReportControl.h"
#include "CReportControlColumn.h"
#include "CReportControlItem.h"
#include "CReportControlRow.h"
// shortcut bar
// status bar
// task panel
#include "CDTaskPanel.h"
#include "CTaskPanelCategory.h"
#include "CTaskPanelItem.h"

#include <com/ComServer.h>
#include <shared/OmnivellObjectFactory.h>

KV_COM_SERVER_WITH_APPID(&APPID_Fennick, "Fennick",
                         // colour picker
                         // combo box
                         // hot-key box
                         // link
                         // list view
                         CDListView, CListViewItem,
                         // report grid
                         CDReportControl, CReportControlColumn, CReportControlRow, CReportControlItem,
                         // shortcut bar
                         // status bar
                         // task panel
                         CDTaskPanel, CTaskPanelCategory, CTaskPanelItem,
                         // caption bar (last: the list ends without a comma)
                         CDCaptionBar)

KV_OMNIVELL_OBJECTS(
    // colour picker
    // combo box
    // hot-key box
    // link
    // list view
    {u"Fennick.DListView", &CDListView::_createInstance},
    // report grid
    {u"Fennick.DReportControl", &CDReportControl::_createInstance},
    // shortcut bar
    // status bar
    // task panel
    {u"Fennick.DTaskPanel", &CDTaskPanel::_createInstance},
    // caption bar (last: the list ends without a comma)
    {u"Fennick.DCaptionBar", &CDCaptionBar::_createInstance})
