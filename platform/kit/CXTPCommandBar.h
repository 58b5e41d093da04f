// CXTPCommandBar: what toolbars, the menu bar and popup bars share: their
// controls, title, visibility, icon size, image manager and the command bars
// they belong to. The window is the subclass's (QToolBar, QMenuBar, QMenu).
// User-interface thread.
#pragma once

#include "CXTPControls.h"
#include "CXTPImageManager.h"

#include <QIcon>
#include <QSize>

#include <memory>
#include <vector>

class CXTPCommandBars;
struct CKitMenuItem;
class QWidget;

enum XTPBarType { xtpBarTypeNormal = 0, xtpBarTypeMenuBar = 1, xtpBarTypePopup = 2 };

class KV_EXPORT CXTPCommandBar {
public:
    CXTPCommandBar(XTPBarType type, CXTPCommandBars* commandBars);
    CXTPCommandBar(const CXTPCommandBar&) = delete;
    CXTPCommandBar& operator=(const CXTPCommandBar&) = delete;
    virtual ~CXTPCommandBar();

    XTPBarType GetType() const { return m_type; }
    // The bar's window; it lives as long as the bar.
    virtual QWidget* GetWidget() const = 0;
    CXTPControls* GetControls() { return &m_controls; }
    const CXTPControls* GetControls() const { return &m_controls; }

    CString GetTitle() const { return m_title; }
    virtual void SetTitle(const CString& title);
    bool IsVisible() const;
    virtual void SetVisible(bool visible);
    // A bar is created when its window exists (always here, once constructed).
    bool IsCreated() const { return GetWidget() != nullptr; }

    CXTPCommandBars* GetCommandBars() const { return m_commandBars; }
    void SetCommandBars(CXTPCommandBars* commandBars) { m_commandBars = commandBars; }
    // The bar's own image manager, or null.
    CXTPImageManager* GetImageManager() const { return m_imageManager.get(); }
    void SetImageManager(std::unique_ptr<CXTPImageManager> manager);
    // The command's icon: this bar's manager, then the command bars', then the global one.
    QIcon GetIcon(UINT commandId) const;
    virtual void SetIconSize(QSize size);
    QSize GetIconSize() const { return m_iconSize; }
    void ShowExpandButton(bool show) { m_isExpandButtonShown = show; }
    bool IsExpandButtonShown() const { return m_isExpandButtonShown; }

    // Controls from menu items: popups for sub-menus, buttons for commands,
    // separators as group starts.
    void LoadMenuItems(const std::vector<CKitMenuItem>& items);
    // Takes every control's icon again and repaints.
    void RedrawBar();

private:
    XTPBarType m_type;
    CXTPCommandBars* m_commandBars; // not owned; null for a bar outside command bars
    CXTPControls m_controls;
    CString m_title;
    std::unique_ptr<CXTPImageManager> m_imageManager;
    QSize m_iconSize{16, 16};
    bool m_isExpandButtonShown = true;
};
