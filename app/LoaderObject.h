// LoaderObject: an object of one of the framework's libraries, made by the
// object loader (which finds the library in the program folder). User-interface
// thread, like the parts that ask for one.
#pragma once

#include <com/Com.h>

// Makes the object progId of the library (its name below the program folder,
// "Helpers", "Paneron\Paneron") and answers its interface iid in *object; the
// failure's HRESULT (*object null) when the loader is not registered, the
// library or the object cannot be had, or the object lacks the interface.
HRESULT createLoaderObject(const char* library, const char* progId, REFIID iid, void** object);
