// CArborelWnd: the main program's window around the folder tree control: makes
// the control through the object loader ("Arborel", "Omnivell.Arborel"), sets
// its options, fills it, asks it to select paths and passes its events on
// through IArborelEventsCallback. User-interface thread only.
#pragma once

#include <CString.h>
#include <com/Com.h>

#include <QWidget>

class CAxControlHost;

// What the tree control reports to its window.
class IArborelEventsCallback {
public:
    // path: the chosen folder's path, null when the item has none.
    virtual void onBrowseFolder(BSTR path) = 0;
    virtual void onMenuSelectInfo(BSTR text) = 0;
    virtual void onActivate() = 0;

protected:
    ~IArborelEventsCallback() = default;
};

class CArborelWnd : public QWidget, public IArborelEventsCallback {
public:
    explicit CArborelWnd(QWidget* parent = nullptr);
    // Unadvises the sink, releases the control's dispatch, then the control goes.
    ~CArborelWnd() override;

    // Makes the control inside this window and connects its events; the
    // failure's HRESULT (an empty window) when the loader or the control
    // cannot be had.
    HRESULT Create();
    // The options the program uses (the computer as root, hidden folders
    // shown, no dragging or renaming, folder events only), then a fill.
    void initialize();
    // Asks the control to select the path's folder (or its nearest existing
    // ancestor); false when there is no control.
    virtual bool BrowseFolder(const CString& path);

    bool hasControl() const { return m_dispatch != nullptr; }
    // The control's window, or null.
    QWidget* controlWidget() const;

    // Event from the control (DISPIDs of its event interface); other
    // identifiers and argument shapes are ignored.
    void onControlEvent(DISPID id, const VARIANT* arguments, UINT count);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    HRESULT putProperty(DISPID id, const CComVariant& value);
    HRESULT callMethod(DISPID id, std::initializer_list<CComVariant> arguments, VARIANT* result);

    CAxControlHost* m_host; // child window
    CComPtr<IDispatch> m_dispatch;
    CComPtr<IDispatch> m_sinkObject;
};
