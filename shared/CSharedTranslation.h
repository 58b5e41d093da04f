// CSharedTranslation<T>: a translator of class T published for the process
// under the shared translation name while it lives; the first publisher of a
// process wins, a later one stays unpublished and withdraws nothing. The
// translation clients look the published object up at each use, so none keeps
// a pointer that outlives it. Made and destroyed on the user-interface thread.
#pragma once

#include <CSharedObjectPtr.h>
#include <ITranslateInterface.h>

#include <memory>
#include <utility>

template <class T>
class CSharedTranslation : public T {
public:
    // The arguments go to the translator's constructor.
    template <class... Args>
    explicit CSharedTranslation(Args&&... args)
        : T(std::forward<Args>(args)...),
          m_publication(std::make_unique<CSharedObjectPtr>(static_cast<ITranslateInterface*>(this),
                                                           kSharedTranslationName))
    {
    }
    CSharedTranslation(const CSharedTranslation&) = delete;
    CSharedTranslation& operator=(const CSharedTranslation&) = delete;
    // The entry goes before the translator does.
    ~CSharedTranslation() override { m_publication.reset(); }

    // True when this object is the one the process publishes.
    bool isPublished() const
    {
        return lookupSharedTranslation() == static_cast<const ITranslateInterface*>(this);
    }

private:
    std::unique_ptr<CSharedObjectPtr> m_publication;
};
