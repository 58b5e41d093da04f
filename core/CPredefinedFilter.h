// CPredefinedFilter: a filter built from kind flags (video, audio, system,
// pictures, documents, archives, other, custom) and their fixed extension
// lists; the configuration's current filter. Value type.
#pragma once

#include "CFilter.h"

class KV_EXPORT CPredefinedFilter : public CFilter {
public:
    enum EType : unsigned long {
        kVideo = 1,
        kAudio = 2,
        kSystem = 4,
        kPictures = 8,
        kDocuments = 16,
        kArchives = 32,
        kOther = 64,
        kCustom = 128,  // keep the extensions present; with a named custom filter: its list
    };

    CPredefinedFilter() = default;
    explicit CPredefinedFilter(unsigned long flags);
    // Takes filter's extensions and name, then applies flags (which clears the
    // extensions unless flags holds kCustom).
    CPredefinedFilter(const CFilter& filter, unsigned long flags);
    CPredefinedFilter(const CPredefinedFilter&) = default;
    CPredefinedFilter& operator=(const CPredefinedFilter&) = default;
    ~CPredefinedFilter() override = default;

    virtual unsigned long getType() const { return m_type; }
    virtual void applyPredefinedFilter(unsigned long flags);

protected:
    void insideSerialize(CSerializeInterface& serializer) override;

private:
    unsigned long m_type = 0;
};
