// CMyTreeShellCtrl: the folder tree window of the drives pane: the tree's
// chosen folders go to one receiver, which can be set aside while the program
// itself selects a path, so such a selection is not taken for the user's.
// CDockPaneWnd: a pane's window with the kit's thin border. UI thread only.
#pragma once

#include "CArborelWnd.h"

class CMyTreeShellCtrl : public CArborelWnd {
public:
    class INotify {
    public:
        virtual ~INotify() = default;
        virtual void onSelectFolder(const CString& path) = 0;
    };

    explicit CMyTreeShellCtrl(QWidget* parent = nullptr) : CArborelWnd(parent) {}

    // The receiver (not owned; null unregisters), set as current and saved.
    virtual void setNotify(INotify* receiver);
    // false: folders chosen from now on reach no receiver; true: they do again.
    virtual void enableNotify(bool enable);
    bool isNotifyEnabled() const { return m_current != nullptr; }

    void onBrowseFolder(BSTR path) override;
    void onMenuSelectInfo(BSTR) override {}
    void onActivate() override {}

private:
    INotify* m_current = nullptr;
    INotify* m_saved = nullptr;
};

// A pane's window: T inside a 1-pixel border in the kit's frame colour, with
// the kit's regular font.
template <class T>
class CDockPaneWnd : public T {
public:
    explicit CDockPaneWnd(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
