// CSystemFont: one installed font as scripts see a font object (the
// dispinterface of IFontDisp: name, size, bold, italic, underline,
// strikethrough, weight, charset). Read-only; made by GetSystemFonts.
// Apartment-threaded.
#pragma once

#include <com/Com.h>

#include <string_view>

// Declares a read-only font interface for late-bound callers and the class that implements it. A
// call by name or id goes through the dispatch table to a getter, which answers from the Face
// given to s_create.
KV_DEFINE_IID(IKvFontDisp, "BEF6E003-A874-101A-8BBA-00AA00300CAB")
struct IKvFontDisp : IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Size(CY* size) = 0;
    virtual HRESULT get_Bold(VARIANT_BOOL* bold) = 0;
    virtual HRESULT get_Italic(VARIANT_BOOL* italic) = 0;
    virtual HRESULT get_Underline(VARIANT_BOOL* underline) = 0;
    virtual HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) = 0;
    virtual HRESULT get_Weight(SHORT* weight) = 0;
    virtual HRESULT get_Charset(SHORT* charset) = 0;

protected:
    // Protected and non-virtual, so nobody can delete through an interface pointer; lifetime goes
    // through Release.
    ~IKvFontDisp() = default;
};

// The ids are those of the standard IFontDisp and must stay: callers may bind to the number. There
// is no id 1, and id 0 is the default member, so the object read as a plain value yields its name.
KV_BEGIN_DISPATCH_TABLE(IKvFontDisp)
    KV_DISP_PROPGET(0, "Name", get_Name)
    KV_DISP_PROPGET(2, "Size", get_Size)
    KV_DISP_PROPGET(3, "Bold", get_Bold)
    KV_DISP_PROPGET(4, "Italic", get_Italic)
    KV_DISP_PROPGET(5, "Underline", get_Underline)
    KV_DISP_PROPGET(6, "Strikethrough", get_Strikethrough)
    KV_DISP_PROPGET(7, "Weight", get_Weight)
    KV_DISP_PROPGET(8, "Charset", get_Charset)
KV_END_DISPATCH_TABLE()

class CSystemFont : public CComObjectRoot, public IDispatchImpl<IKvFontDisp> {
public:
    BEGIN_COM_MAP(CSystemFont)
    COM_INTERFACE_ENTRY(IKvFontDisp)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    struct Face {
        std::u16string name;
        double points = 9;
        // Common weight scale, 400 being regular; get_Bold reports true from 600.
        SHORT weight = 400;
        bool italic = false;
        SHORT charset = 1; // DEFAULT_CHARSET
    };
    static HRESULT s_create(const Face& face, IDispatch** font);

    HRESULT get_Name(BSTR* name) noexcept override;
    HRESULT get_Size(CY* size) noexcept override;
    HRESULT get_Bold(VARIANT_BOOL* bold) noexcept override;
    HRESULT get_Italic(VARIANT_BOOL* italic) noexcept override;
    HRESULT get_Underline(VARIANT_BOOL* underline) noexcept override;
    HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) noexcept override;
    HRESULT get_Weight(SHORT* weight) noexcept override;
    HRESULT get_Charset(SHORT* charset) noexcept override;

private:
    // Set once by s_create before the object is handed out, and not changed afterwards.
    Face m_face;
};
