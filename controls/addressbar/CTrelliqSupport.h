// CTrelliqSupport: the shell-namespace support object between the host's
// INavigateSupport and the bar: it cuts the host's current location into path
// segments, builds their menus (sub-folders, hidden leading segments, the
// drives menu), names and icons, and sends every navigation back to the host;
// it never navigates by itself. Made by CShellTrelliq only. UI thread.
//
// Segments: the desktop (unless file-system mode, and only for the desktop or
// a direct child of it), then, below Computer, the volume by its display name
// and the folders below the volume's root. Names are whole (no fixed buffers).
#pragma once

#include "TrelliqInterfaces.h"
#include "TrelliqPidl.h"

#include <string>
#include <vector>

// One path segment: its name and where its item starts in the current location.
struct CTrelliqSegment {
    std::u16string name;
    std::size_t offset = 0; // bytes into the current location; valid until it changes
};

class CTrelliqSupport : public CComObjectRoot, public ITrelliqSupport, public IEnumString, public IInvokeParent {
public:
    BEGIN_COM_MAP(CTrelliqSupport)
        COM_INTERFACE_ENTRY(ITrelliqSupport)
        COM_INTERFACE_ENTRY(IEnumString)
    END_COM_MAP()

    HRESULT FinalConstruct();

    // Operations of CShellTrelliq.
    HRESULT setHost(INavigateSupport* host); // E_POINTER for null
    void setFileSystemMode(bool isFileSystemMode);
    // Asks the host for its current location; a failing host keeps the old one.
    HRESULT refreshLocation();
    // A copy of list becomes the location (none for null) unless it equals the
    // current one byte for byte; a change empties the segments until the next Reset.
    void setLocation(PCIDLIST_ABSOLUTE list);

    // ITrelliqSupport
    HRESULT GetUIObject(tagEUIObjectType uiObjType, LONG nPos, REFIID riid, void** ppvout) noexcept override;
    HRESULT InvokeCommand(LONG nPos) noexcept override;
    HRESULT GetInfoText(tagEUIObjectType uiObjType, BSTR* pBstr) noexcept override;
    HRESULT ExecuteString(BSTR bstrExecString) noexcept override;
    HRESULT GetString(BSTR key, BSTR* value) noexcept override;
    // IEnumString over the segment names (strings in task memory: CoTaskMemFree).
    HRESULT Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) noexcept override;
    HRESULT Skip(ULONG celt) noexcept override;
    HRESULT Reset() noexcept override;
    HRESULT Clone(IEnumString** copy) noexcept override;
    // IInvokeParent of the front-chevron menu's commands: does nothing (the bar
    // navigates from that menu through InvokeCommand).
    HRESULT InvokeItem(LONG index) noexcept override;

    // Segment nPos's own list and, when asked, the rest of the location after it.
    HRESULT lookupSegment(LONG nPos, CTrelliqPidl* list, CTrelliqPidl* following) const;

    // State for tests and the bar's own checks.
    const std::vector<CTrelliqSegment>& segments() const { return m_segments; }
    bool isFilled() const { return m_isFilled; }
    bool isDesktopFirst() const { return m_isDesktopFirst; }
    PCIDLIST_ABSOLUTE location() const { return m_location.get(); }
    bool isFileSystemMode() const { return m_isFileSystemMode; }

private:
    void _fillSegments();
    HRESULT _frontChevron(LONG nPos, void** ppvout);
    HRESULT _lastChevron(REFIID riid, void** ppvout);
    HRESULT _drivesButtonIcon(REFIID riid, void** ppvout);

    std::vector<CTrelliqSegment> m_segments;
    bool m_isFilled = false;
    std::size_t m_position = 0;
    CTrelliqPidl m_location;
    CComPtr<IShellFolder> m_desktop;
    CComPtr<INavigateSupport> m_host;
    bool m_isDesktopFirst = false;
    bool m_isFileSystemMode = false;
};
