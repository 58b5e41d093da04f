// CIconElementForDrive: the small (16 x 16) icon of a drive, chosen from the
// icon theme by the drive type of the volume at the given root path (the
// style's built-in drive icons when the theme has none). UI thread only.
#pragma once

#include "CViewWindow.h"

#include <QIcon>

class CIconElementForDrive : public CViewWindow::CSimpleUIElement {
public:
    // Shows the icon of "/" until setPath.
    explicit CIconElementForDrive(const QPoint& topLeft);

    void paint(CDC* dc) override;
    // Nothing when the path is the shown one and an icon is present.
    virtual void setPath(const CString& path);
    virtual void setIcon(const QIcon& icon) { m_icon = icon; }

    CString getPath() const { return m_path; }
    const QIcon& getIcon() const { return m_icon; }

private:
    QPoint m_position;
    QIcon m_icon;
    CString m_path;
};

// The small icon of a drive root (or any path on a volume); null when none.
QIcon driveIconOf(const CString& root);
