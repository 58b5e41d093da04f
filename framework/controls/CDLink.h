// CDLink: the hyperlink text of scripted dialogs ("Link", "Fennick.DLink"):
// keeps its target (Href) for scripts and never opens it; every activation
// (click, Space, BM_CLICK, the static's click command) fires OnClick, and the
// script decides. Sizes itself to its text; may carry a font of its own.
// User-interface thread.
//
// Choices for this system:
// - A face name longer than 31 characters is cut to its first 31.
// - The font size is in points at the window's logical dots per inch, given
//   to the font in pixels as the logical font's height is.
#pragma once

#include "DHLink.h"
#include "FennickLib.h"

#include <shared/IDControlImpl.h>

#include <QFont>
#include <QPointer>

#include <memory>

class CDLink : public CComObjectRoot, public CComCoClass<CDLink, &CLSID_DLink>, public IDControlImpl<IDLink> {
public:
    KV_DECLARE_REGISTRY("Fennick.DLink.1", "Fennick.DLink", "DLink Class")

    BEGIN_COM_MAP(CDLink)
    COM_INTERFACE_ENTRY(IDLink)
    COM_INTERFACE_ENTRY(IDControl)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    CDLink();
    ~CDLink() override;

    // ---- IDControl overrides
    HRESULT put_text(BSTR value) noexcept override;
    HRESULT Create(IDispatch* descriptor, IDControl* parent, int commandID, VARIANT_BOOL* result) noexcept override;
    HRESULT OnClick() noexcept override;
    HRESULT get_width(int* out) noexcept override;
    HRESULT get_height(int* out) noexcept override;
    HRESULT BindEvents(IDispatch* descriptor) noexcept override;
    HRESULT CleanUp() noexcept override;
    HRESULT OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept override;

    // ---- IDLink
    HRESULT get_Href(BSTR* out) noexcept override;
    HRESULT put_Href(BSTR value) noexcept override;
    HRESULT SetOnClick(IDispatch* handler) noexcept override;

    std::string _windowText() const override;
    void _setWindowText(const std::string& text) override;

    DHLink* linkWindow() const { return m_link.data(); }
    // The font the descriptor asked for; null when it asked for none.
    const QFont* ownFont() const { return m_font.get(); }

    static constexpr int kMaxFaceName = 31; // a logical font's face name field, less its terminator

private:
    void _destroyWindow();

    ScriptEventHandler m_onClick;
    std::unique_ptr<QFont> m_font; // made only when the descriptor asks for a font
    QPointer<DHLink> m_link;       // owned; also the template's window
    bool m_autoHeight = false;
    bool m_autoWidth = false;
};
