// Paneron: the scripted dialog runtime's library (Paneron/Paneron.so): its
// COM classes and the names the object loader makes through OmnivellGetObject.
#include "CControlItems.h"
#include "CDForm.h"
#include "CDialogsManager.h"
#include "CJAXDialog.h"
#include "CDMFCEngine.h"
#include "CDActiveX.h"
#include "CDLayoutPanel.h"
#include "CDPanel.h"
#include "CDTabCtrl.h"
#include "CTabCtrlItem.h"

#include <com/ComServer.h>
#include <shared/OmnivellObjectFactory.h>

// Makes the library's classes reachable from outside: it registers the event dispatch table of the
// control items, hands ten classes to the COM server macro, and maps object names to the creator
// functions of seven of them. CDMFCEngine, CDActiveX and CTabCtrlItem are in the server list but
// have no object name. The tab control's name begins with Fennick, so the prefix is not the same
// throughout.
KV_REGISTER_DISPATCH_TABLE(_IControlItemsEvents)

KV_COM_SERVER_WITH_APPID(nullptr, nullptr, CDMFCEngine, CControlItems, CDActiveX, CDPanel, CDLayoutPanel, CDTabCtrl, CTabCtrlItem,
                         CJAXDialog, CDForm, CDialogsManager)

KV_OMNIVELL_OBJECTS({u"Paneron.DPanel", &CDPanel::_createInstance},
                    {u"Paneron.DLayoutPanel", &CDLayoutPanel::_createInstance}, {u"Fennick.DTabCtrl", &CDTabCtrl::_createInstance},
                    {u"Paneron.ControlItems", &CControlItems::_createInstance},
                    {u"Paneron.JAXDialog", &CJAXDialog::_createInstance},
                    {u"Paneron.DialogsManager", &CDialogsManager::_createInstance},
                    {u"Paneron.DForm", &CDForm::_createInstance})
