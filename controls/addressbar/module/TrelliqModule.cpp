// TrelliqModule: Trelliq.so's exports: the framework factory through which the
// object loader makes "Omnivell.Trelliq" and "Omnivell.ShellTrelliq", and the
// COM server entry points of both classes.
#include <CShellTrelliq.h>
#include <CTrelliqObject.h>

#include <com/Com.h>
#include <shared/OmnivellObjectFactory.h>

KV_OMNIVELL_OBJECTS({kTrelliqObjectName, &CTrelliqObject::_createInstance},
                    {kShellTrelliqObjectName, &CShellTrelliq::_createInstance})

KV_COM_SERVER_WITH_APPID(&APPID_Trelliq, "Trelliq", CTrelliqObject, CShellTrelliq)
