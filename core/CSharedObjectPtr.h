// CSharedObjectPtr: publishes one object of this process under a name in the
// shared-object registry for as long as it lives, so that other libraries of
// the process find it with FindSharedObject. The first publisher of a name
// wins; later ones stay unpublished and withdraw nothing. Any thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <memory>

class KV_EXPORT CSharedObjectPtr {
public:
    // Tries to publish object under name; a null object, an empty name, a name already taken
    // in this process or a full registry leave it unpublished, silently.
    CSharedObjectPtr(void* object, const CString& name);
    CSharedObjectPtr(const CSharedObjectPtr&) = delete;
    CSharedObjectPtr& operator=(const CSharedObjectPtr&) = delete;
    // Withdraws the entry when this object published it.
    virtual ~CSharedObjectPtr();

private:
    class CImp;
    std::unique_ptr<CImp> m_imp;
};
