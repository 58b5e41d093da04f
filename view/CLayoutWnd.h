// CLayoutWnd: a frame window with a docking-pane manager of its own, for the
// composite pages of the results view: layout-aware children (CBLWnd, added
// to a window class by CLWnd) go into its panes by their 64-bit identifiers,
// panes are shown and closed with a remembered pane that gets the focus back,
// and its arrangement travels as layout text like the control frame's.
// User-interface thread only.
#pragma once

#include <CString.h>
#include <ViewHelpers.h>
#include <kit/CXTPDockingPaneManager.h>

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>

class ILayoutWnd {
public:
    virtual ~ILayoutWnd() = default;
    // A pane of the window was activated; true when the subclass handled it.
    virtual bool onPaneActivated(CXTPDockingPane*) { return false; }
};

class CLayoutWnd : public QMainWindow, public ILayoutWnd, public CEnumerableExt {
public:
    // The part of a child window that lets it live in a pane of a layout window.
    class CBLWnd {
    public:
        virtual ~CBLWnd() = default;
        virtual std::uint64_t getId() const = 0;
        virtual QWidget* getWindow() = 0;
        virtual CXTPDockingPane* getPane() const { return m_pane; }
        virtual void setPane(CXTPDockingPane* pane) { m_pane = pane; }
        virtual bool isCreated() const = 0;

    private:
        CXTPDockingPane* m_pane = nullptr; // owned by the layout window's manager
    };

    // Window class T made layout-aware; its identifier is the next of the
    // counter every CLWnd shares (1 for the first), its low 32 bits the pane id.
    template <class T>
    class CLWnd : public T, public CBLWnd {
    public:
        template <class... Args>
        explicit CLWnd(Args&&... args) : T(std::forward<Args>(args)...), m_id(nextChildId())
        {
        }
        std::uint64_t getId() const override { return m_id; }
        QWidget* getWindow() override { return this; }
        bool isCreated() const override { return T::parentWidget() != nullptr; }

    private:
        std::uint64_t m_id;
    };

    explicit CLayoutWnd(QWidget* parent = nullptr);
    ~CLayoutWnd() override;
    CLayoutWnd(const CLayoutWnd&) = delete;
    CLayoutWnd& operator=(const CLayoutWnd&) = delete;

    virtual std::unique_ptr<CXTPDockingPaneManager> createDockingManager();
    virtual CXTPDockingPaneManager* getDockingManager();
    virtual void createPanes() = 0;
    // Puts the child's window into a new pane (id: the low 32 bits of its identifier). 0.
    virtual int addPane(CBLWnd* child, const QRect& rect, XTPDockingPaneDirection direction, DWORD options,
                        CXTPDockingPane* neighbour);
    virtual CBLWnd* findChildByPane(CXTPDockingPane* pane) const;
    virtual CBLWnd* findChild(std::uint64_t id) const;
    // Arranges the panes from layout text; text that is no layout changes nothing.
    virtual void applyLayout(const CString& xml);
    virtual CString storeLayout();
    virtual void showPane(UINT id, bool keepRemembered, bool show, bool activate);
    virtual bool isPaneOpen(UINT id);
    // Makes the window a child of parent (its panes created); true when it exists already.
    virtual bool create(bool visible, QWidget* parent, const QRect& rect);

    // The pane that had the focus last (0: none).
    UINT getRememberedPane() const { return m_rememberedPane; }

    // Pane options of this window: bit 3 hides the pane's caption.
    static constexpr DWORD kNoCaption = 8;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The manager's notifications (a pane activated goes to onPaneActivated).
    virtual bool onDockingPaneNotify(int code, XTP_DOCKINGPANE_ACTION* action);

private:
    static std::uint64_t nextChildId();
    void _rememberShownPane();
    // Shows a pane; one that was closed comes back in a new tab group, which
    // gets the look its pane was added with.
    void _showPane(CXTPDockingPane* pane, bool activate);
    void _setUpContainer(CXTPDockingPane* pane);

    std::unique_ptr<CXTPDockingPaneManager> m_manager; // its tab groups are children of this window
    std::map<std::uint64_t, CBLWnd*> m_children;       // not owned
    std::map<UINT, DWORD> m_paneOptions;               // the options each pane was added with
    UINT m_rememberedPane = 0;
    bool m_isCreated = false;
};
