// Publication and withdrawal of one registry entry, each a whole
// read-modify-write of the registry image under the registry mutex.
#include "CSharedObjectPtr.h"

#include "CShrCfg.h"
#include "CShrCfg_p.h"

class CSharedObjectPtr::CImp {
public:
    explicit CImp(const CString& name) : m_name(name) {}
    CImp(const CImp&) = delete;
    CImp& operator=(const CImp&) = delete;
    virtual ~CImp();

    void publish(void* object);

private:
    bool m_registered = false;
    // Held open while registered: that keeps the registry block alive.
    CFileMapping m_mapping{kShrMappingName, 0};
    CString m_name;
};

void CSharedObjectPtr::CImp::publish(void* object)
{
    std::lock_guard guard(shrRegistryMutex());
    // A null object would read as "nothing published", so a later publisher
    // would take the name and this one would withdraw that publisher's entry.
    if (!object || m_name.IsEmpty() || FindSharedObject(m_name, false))
        return;
    if (m_mapping.open(true, kShrRegistryBytes)) {
        if (void* view = m_mapping.map()) {
            CShrCfg image;
            image.readImage(view, m_mapping.getMappedSize());
            image.setObject(ShrCurrentProcessId(), m_name, object);
            const std::size_t size = image.getImageSize();
            if (size <= kShrRegistryBytes && size <= m_mapping.getMappedSize()) {
                image.writeImage(view, size);
                m_mapping.unmap();
                m_registered = true;
            }
        }
    }
    if (!m_registered)
        m_mapping.close();
}

CSharedObjectPtr::CImp::~CImp()
{
    if (!m_registered)
        return;
    std::lock_guard guard(shrRegistryMutex());
    if (void* view = m_mapping.map()) {
        CShrCfg image;
        image.readImage(view, m_mapping.getMappedSize());
        image.removeObject(ShrCurrentProcessId(), m_name);
        image.writeImage(view, image.getImageSize());
    }
    m_mapping.close();
    m_registered = false;
}

CSharedObjectPtr::CSharedObjectPtr(void* object, const CString& name)
    : m_imp(std::make_unique<CImp>(name))
{
    m_imp->publish(object);
}

CSharedObjectPtr::~CSharedObjectPtr() = default;
