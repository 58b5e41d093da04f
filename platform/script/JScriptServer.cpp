// JScriptServer: the entry points of the module "JScript.so", the in-process
// server of the ProgID "JScript". The engine itself lives in KvPlatform; this
// file is compiled only into the module (KV_SCRIPT_SERVER_MODULE), never into
// the platform library, whose exports must not include a DllGetClassObject.
#if defined(KV_SCRIPT_SERVER_MODULE)
#include "ActiveScript.h"

#include <com/ComServer.h>

namespace {

struct CJScriptClass {
    static const KvComClassInfo& _getClassInfo()
    {
        static const KvComClassInfo s_info{&CLSID_JScript, "JScript", nullptr, "JScript Language", "Apartment", false};
        return s_info;
    }
    static HRESULT _createInstance(IUnknown* outer, REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return KvCreateJScriptEngine(riid, object);
    }
};

} // namespace

KV_COM_SERVER(CJScriptClass)
#endif
