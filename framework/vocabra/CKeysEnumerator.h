// CKeysEnumerator: the IEnumString over copies of a table's keys that
// IVocabra::enumKeys hands out ("Omnivell.VocabraKeysEnumerator"; registered,
// made empty when created by class). Next hands out task-memory copies.
// Apartment-threaded. Private to the Vocabra module.
#pragma once

#include "IVocabra.h"

#include <string>
#include <vector>

class CKeysEnumerator : public CComObjectRoot,
                        public CComCoClass<CKeysEnumerator, &CLSID_KeysEnumerator>,
                        public IEnumString {
public:
    KV_DECLARE_REGISTRY("Omnivell.VocabraKeysEnumerator.1", "Omnivell.VocabraKeysEnumerator",
                        "VocabraKeysEnumerator Class")

    BEGIN_COM_MAP(CKeysEnumerator)
    COM_INTERFACE_ENTRY(IEnumString)
    END_COM_MAP()

    // A new enumerator over keys, positioned at the start (one reference).
    static HRESULT s_create(std::vector<std::u16string> keys, IEnumString** enumerator);

    HRESULT Next(ULONG count, LPOLESTR* items, ULONG* fetched) noexcept override;
    HRESULT Skip(ULONG count) noexcept override;
    HRESULT Reset() noexcept override;
    HRESULT Clone(IEnumString** copy) noexcept override;

private:
    std::vector<std::u16string> m_keys;
    std::size_t m_position = 0;
};
