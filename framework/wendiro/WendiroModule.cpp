// WendiroModule: Wendiro.so's one export, the framework factory through which
// the object loader makes its collection and hash-table objects. Wendiro is a
// stand-in for an outside script library: no COM registration of its own.
#include "CWendiroCollection.h"
#include "CWendiroHashTable.h"

#include <shared/OmnivellObjectFactory.h>

KV_OMNIVELL_OBJECTS({u"Omnivell.Collection", &CWendiroCollection::_createInstance},
                    {u"Omnivell.HashTable", &CWendiroHashTable::_createInstance})
