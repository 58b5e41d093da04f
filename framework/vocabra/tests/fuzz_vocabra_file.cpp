// Fuzz entry point of the translation files: any bytes are loaded into a
// translation table as a ".vocabra" file, every key is read back (with
// parameters too) and the table is saved and loaded again.
#include <framework/vocabra/IVocabra.h>
#include <shared/OmnivellObjectFactory.h>

#include <com/ComRuntime.h>
#include <fuzz/FuzzSupport.h>

#include <cstdint>
#include <string>

extern "C" HRESULT OmnivellGetObject(LPCOLESTR name, IDispatch** object);

namespace {

CComPtr<IVocabra> newTable()
{
    CComPtr<IDispatch> object;
    if (FAILED(OmnivellGetObject(u"Omnivell.Vocabra", &object)))
        std::abort();
    return CComQIPtr<IVocabra>(object.p);
}

void readAll(IVocabra* table)
{
    CComBSTR language;
    table->get_language(&language);
    CComPtr<IEnumString> keys;
    if (FAILED(table->enumKeys(&keys)))
        return;
    LPOLESTR key = nullptr;
    ULONG fetched = 0;
    CComBSTR params[2] = {CComBSTR(u"one"), CComBSTR(u"two")};
    BSTR raw[2] = {params[0], params[1]};
    while (keys->Next(1, &key, &fetched) == S_OK) {
        const CComBSTR name(key);
        CoTaskMemFree(key);
        CComBSTR value, filled;
        table->getString(name, &value);
        table->getStringWithParams(name, 2, raw, &filled);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_com = (CoInitialize(nullptr), true); // the tables live on this thread
    (void)s_com;
    const std::string folder = KvFuzzScratch();
    const std::string input = folder + "/input.vocabra";
    ScratchFolder::writeFile(input, std::string(reinterpret_cast<const char*>(data), size));

    CComPtr<IVocabra> table = newTable();
    if (table->load(CComBSTR(input.c_str())) != S_OK)
        return 0;
    readAll(table);
    const CComBSTR saved((folder + "/saved.vocabra").c_str());
    if (SUCCEEDED(table->save(saved))) {
        CComPtr<IVocabra> again = newTable();
        again->load(saved);
        readAll(again);
    }
    return 0;
}
