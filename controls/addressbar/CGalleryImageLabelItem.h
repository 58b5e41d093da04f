// CGalleryImageLabelItem: one row of a chevron gallery: the folder's icon and
// name, drawn like a popup-menu entry; the label flag marks the folder that
// lies on the current path (shown in bold). User-interface thread.
#pragma once

#include <WinTypes.h>

#include <QListWidgetItem>

class QPainter;
class QPalette;

class CGalleryImageLabelItem : public QListWidgetItem {
public:
    CGalleryImageLabelItem(const QString& caption, UINT imageId);

    const QString& caption() const { return m_caption; }
    UINT imageId() const { return m_imageId; }
    bool isLabel() const { return m_isLabel; }
    void setLabel(bool isLabel) { m_isLabel = isLabel; }

    // Paints the row into rect: menu-entry background, icon at (left + 3,
    // top + 2), the name from left + 26, cut with an ellipsis at the right.
    void draw(QPainter& painter, const QRect& rect, bool isSelected, bool isEnabled, const QPalette& palette) const;

private:
    QString m_caption;
    UINT m_imageId = 0;
    bool m_isLabel = false;
};
