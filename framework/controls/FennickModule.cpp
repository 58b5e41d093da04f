// Fennick: the rich control library (Paneron/Fennick.so): its COM classes
// and the control names the dialog engine makes through the object loader's
// OmnivellGetObject (item classes are made by their controls, never by
// name). One line per class below; a control's lines sit under its comment.
#include "CDCaptionBar.h"
// colour picker
#include "CDColorPicker.h"
// combo box
#include "CComboBoxItem.h"
#include "CDComboBox.h"
// hot-key box
#include "CDHotKey.h"
// link
#include "CDLink.h"
// list view
#include "CDListView.h"
// report grid
#include "CDReportControl.h"
#include "CReportControlColumn.h"
#include "CReportControlItem.h"
#include "CReportControlRow.h"
// shortcut bar
#include "CDShortcutBar.h"
#include "CShortcutBarItem.h"
#include "CShortcutBarSubItem.h"
// status bar
#include "CDStatusBar.h"
#include "CStatusBarItem.h"
// task panel
#include "CDTaskPanel.h"
#include "CTaskPanelCategory.h"
#include "CTaskPanelItem.h"

#include <com/ComServer.h>
#include <shared/OmnivellObjectFactory.h>

KV_COM_SERVER_WITH_APPID(&APPID_Fennick, "Fennick",
                         // colour picker
                         CDColorPicker,
                         // combo box
                         CDComboBox, CComboBoxItem,
                         // hot-key box
                         CDHotKey,
                         // link
                         CDLink,
                         // list view
                         CDListView, CListViewItem,
                         // report grid
                         CDReportControl, CReportControlColumn, CReportControlRow, CReportControlItem,
                         // shortcut bar
                         CDShortcutBar, CShortcutBarItem, CShortcutBarSubItem,
                         // status bar
                         CDStatusBar, CStatusBarItem,
                         // task panel
                         CDTaskPanel, CTaskPanelCategory, CTaskPanelItem,
                         // caption bar (last: the list ends without a comma)
                         CDCaptionBar)

KV_OMNIVELL_OBJECTS(
    // colour picker
    {u"Fennick.DColorPicker", &CDColorPicker::_createInstance},
    // combo box
    {u"Fennick.DComboBox", &CDComboBox::_createInstance},
    // hot-key box
    {u"Fennick.DHotKey", &CDHotKey::_createInstance},
    // link
    {u"Fennick.DLink", &CDLink::_createInstance},
    // list view
    {u"Fennick.DListView", &CDListView::_createInstance},
    // report grid
    {u"Fennick.DReportControl", &CDReportControl::_createInstance},
    // shortcut bar
    {u"Fennick.DShortcutBar", &CDShortcutBar::_createInstance},
    // status bar
    {u"Fennick.DStatusBar", &CDStatusBar::_createInstance},
    // task panel
    {u"Fennick.DTaskPanel", &CDTaskPanel::_createInstance},
    // caption bar (last: the list ends without a comma)
    {u"Fennick.DCaptionBar", &CDCaptionBar::_createInstance})
