// ArborelModule: Arborel.so's exports: the framework factory through which the
// object loader makes "Omnivell.Arborel", and the COM server entry points of
// the control class.
#include <CArborelCtrl.h>
#include <CArborelPropPage.h>
#include <CTreeViewContainer.h>

#include <com/Com.h>
#include <shared/OmnivellObjectFactory.h>

KV_OMNIVELL_OBJECTS({u"Omnivell.Arborel", &CArborelCtrl::_createInstance})

KV_COM_SERVER(CArborelCtrl, CArborelPropPage)
