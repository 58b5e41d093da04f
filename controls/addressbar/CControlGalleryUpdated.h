// CControlGalleryUpdated: the list inside a chevron popup: rows of folders with
// hot tracking, keyboard moves, type-ahead over every row, and a pick that
// answers the row's index + 1 (0 while nothing was picked). UI thread.
#pragma once

#include "CGalleryTypeAhead.h"
#include "CSearchHelper.h"

#include <WinTypes.h>

#include <QListWidget>

class CGalleryImageLabelItem;

class CControlGalleryUpdated : public QListWidget, public nspMiscClasses::ISearchSupport {
    Q_OBJECT
public:
    explicit CControlGalleryUpdated(QWidget* parent = nullptr,
                                    nspMiscClasses::CGalleryTypeAhead::Clock clock = {});
    ~CControlGalleryUpdated() override;

    CGalleryImageLabelItem* addGalleryItem(const QString& caption, UINT imageId, bool isLabel);
    CGalleryImageLabelItem* galleryItem(int index) const;

    // ISearchSupport
    std::vector<int> FindItems(const QString& text) const override;
    void SelectItem(int index) override;

    // A typed letter or digit; a null character forgets the typed text.
    void typeAhead(QChar character);
    // Picks the selected row (nothing when none is selected).
    void execute();
    int resultId() const { return m_resultId; }

signals:
    void executed(int resultId);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    nspMiscClasses::CSearchHelper m_search;
    nspMiscClasses::CGalleryTypeAhead m_typeAhead;
    int m_resultId = 0;
};
