// CControlGalleryUpdated: rows, their drawing, keys and picks.
#include "CControlGalleryUpdated.h"

#include "CGalleryImageLabelItem.h"
#include "TrelliqGeometry.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Lets each row draw itself as the kit's gallery items do.
class CGalleryRowDelegate : public QStyledItemDelegate {
public:
    // Hands itself to the gallery as a Qt child, so the delegate goes away with the gallery that
    // m_gallery refers to.
    explicit CGalleryRowDelegate(CControlGalleryUpdated& gallery) : QStyledItemDelegate(&gallery), m_gallery(gallery) {}

    // Replaces the base painting entirely, so the selected and disabled looks come only from the
    // two flags passed to the item's draw. A row without an item stays unpainted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (const CGalleryImageLabelItem* item = m_gallery.galleryItem(index.row()))
            item->draw(*painter, option.rect, option.state & QStyle::State_Selected,
                       option.state & QStyle::State_Enabled, option.palette);
    }
    // The height is the same for every row, which setUniformItemSizes in the constructor relies
    // on. Width 0 keeps a long caption from asking for a wider list.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(0, kGalleryItemHeight);
    }

private:
    CControlGalleryUpdated& m_gallery;
};

// Milliseconds since the first reading. The static timer is shared by all galleries, so a value
// means something only against another one: a reading of 1250 after one of 1000 says 250 ms
// passed.
nspMiscClasses::CGalleryTypeAhead::Clock steadyClock()
{
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return static_cast<std::int64_t>(timer.elapsed());
    };
}

} // namespace

CControlGalleryUpdated::CControlGalleryUpdated(QWidget* parent, nspMiscClasses::CGalleryTypeAhead::Clock clock)
    : QListWidget(parent), m_typeAhead(*this, clock ? std::move(clock) : steadyClock())
{
    setItemDelegate(new CGalleryRowDelegate(*this)); // owned by this list (Qt parent)
    // Without tracking Qt sends move events only while a button is held, and mouseMoveEvent could
    // not make rows follow the mouse.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // type-ahead is ours: the list's own keyboard search would fight it
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

CControlGalleryUpdated::~CControlGalleryUpdated() = default;

// Row and caption are appended together, so caption n in m_search belongs to row n. Adding,
// removing or sorting rows by another way would break that match.
CGalleryImageLabelItem* CControlGalleryUpdated::addGalleryItem(const QString& caption, UINT imageId, bool isLabel)
{
    auto* item = new CGalleryImageLabelItem(caption, imageId); // owned by the list
    item->setLabel(isLabel);
    addItem(item);
    m_search.addCaption(caption);
    return item;
}

// The cast holds because rows come in through addGalleryItem only. item() gives null for an index
// outside the list, and null stays null here.
CGalleryImageLabelItem* CControlGalleryUpdated::galleryItem(int index) const
{
    return static_cast<CGalleryImageLabelItem*>(item(index));
}

std::vector<int> CControlGalleryUpdated::FindItems(const QString& text) const
{
    return m_search.FindItems(text);
}

// An index outside the rows, such as -1, leaves nothing selected, and execute then picks nothing.
void CControlGalleryUpdated::SelectItem(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

void CControlGalleryUpdated::typeAhead(QChar character)
{
    if (character.isNull())
        m_typeAhead.reset();
    else
        m_typeAhead.onChar(character);
}

void CControlGalleryUpdated::execute()
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // Stored before the signal, so a slot can already read resultId(). Row 2 gives 3.
    m_resultId = row(selected.front()) + 1;
    emit executed(m_resultId);
}

void CControlGalleryUpdated::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        execute();
        return;
    case Qt::Key_Escape:
        emit cancelled();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Shift is let through so capitals count as typed text, while Ctrl and Alt combinations go on
    // to the list. Arrow keys carry no text and fail the size test.
    if (text.size() == 1 && text.front().isLetterOrNumber() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeAhead(text.front());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CControlGalleryUpdated::mouseMoveEvent(QMouseEvent* event)
{
    // rows follow the mouse as menu entries do
    if (QListWidgetItem* hot = itemAt(event->position().toPoint()); hot && !hot->isSelected())
        setCurrentItem(hot);
    QListWidget::mouseMoveEvent(event);
}

void CControlGalleryUpdated::mouseReleaseEvent(QMouseEvent* event)
{
    // The list finishes its own release handling first, before any slot of executed runs.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (QListWidgetItem* picked = itemAt(event->position().toPoint())) {
        // execute reads the selection, so the row under the mouse must be selected first. A
        // release over empty space picks nothing.
        setCurrentItem(picked);
        execute();
    }
}
