// CSharedTranslationClient: translates through the translation object the
// process publishes. It asks the shared-object registry at each use instead of
// keeping the pointer, so a client asking after the publisher is gone never
// reaches freed memory: it gets the key's identifier instead. Before any
// publisher was found the key comes back whole. Any thread.
#pragma once

#include <ITranslateInterface.h>

#include <atomic>

class CSharedTranslationClient : public CTranslateInterfaceWrapPriv {
public:
    ~CSharedTranslationClient() override = default;
    CString translate(const CString& key) override;

private:
    std::atomic<bool> m_hadTranslator{false};
};
