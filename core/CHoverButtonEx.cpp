// CHoverButtonEx, CHoverButtonEx2: strip-image buttons with hover state and tooltip.
#include "CHoverButtonEx.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

// Draws push buttons from a strip of equally wide images, one for each state. Loading a strip sets
// the image size and stores the images; enter and leave events switch the hover flag and request a
// repaint, and paintEvent() picks the image from the current state and places the caption around
// it. The second class keeps its images as pixmaps in a map and overrides loading, counting and
// drawing, while state, painting and tooltip handling stay in the base.
QColor colorOfColorref(unsigned color)
{
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace

CHoverButtonEx::CHoverButtonEx(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_tooltipTimer.setSingleShot(true);
    connect(&m_tooltipTimer, &QTimer::timeout, this, [this] {
        // Qt shows one tooltip for the whole application, so the text is compared first: another
        // widget's tooltip must stay up.
        if (QToolTip::isVisible() && QToolTip::text() == QString::fromUtf8(m_tooltipText.GetString()))
            QToolTip::hideText();
    });
}

CHoverButtonEx::~CHoverButtonEx() = default;

// Checks the bitmap before storing anything, so a failed load keeps the old image size. The count
// test also prevents a division by zero; the width is rounded down, so 100 pixels in 3 images give
// 33 each.
bool CHoverButtonEx::_takeStrip(unsigned bitmapId, int imageCount)
{
    const std::optional<QImage> bitmap = loadBitmapResource(bitmapId);
    if (!bitmap || bitmap->isNull() || imageCount < 1)
        return false;
    m_imageHeight = bitmap->height();
    m_imageWidth = bitmap->width() / imageCount;
    return true;
}

bool CHoverButtonEx::loadBitmap(unsigned bitmapId, int imageCount)
{
    if (!_takeStrip(bitmapId, imageCount))
        return false;
    m_imageLists.attach(&m_imageList);
    m_imageList.DeleteImageList();
    m_imageLists.loadStrip(bitmapId, imageCount);
    update();
    return true;
}

// Takes ownership; null removes the painter. No repaint is requested here, so the change shows at
// the next one.
void CHoverButtonEx::setBackgroundPainter(std::unique_ptr<IHoverButtonBackground> painter)
{
    m_background = std::move(painter);
}

void CHoverButtonEx::setContextHandler(std::unique_ptr<IHoverButtonContext> handler)
{
    m_contextHandler = std::move(handler);
}

void CHoverButtonEx::setTextPosition(int position)
{
    m_textPosition = position;
    update();
}

void CHoverButtonEx::setTextColor(unsigned color)
{
    m_textColor = color;
    update();
}

// Takes ownership; null returns to the parent's font. As with the painter, the caller triggers any
// repaint.
void CHoverButtonEx::setFont(std::unique_ptr<QFont> font)
{
    m_font = std::move(font);
}

void CHoverButtonEx::onClicked()
{
}

// Measures with the font paintEvent() draws with, as a single line, so the layout matches the
// drawn caption.
QSize CHoverButtonEx::getTextExtent(const QString& text) const
{
    const QFontMetrics metrics(getFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QFont CHoverButtonEx::getFont() const
{
    if (m_font)
        return *m_font;
    if (const QWidget* parent = parentWidget())
        return parent->font();
    return font();
}

int CHoverButtonEx::getImageCount() const
{
    return m_imageList.GetImageCount();
}

void CHoverButtonEx::drawImage(QPainter& painter, int index, const QPoint& point)
{
    m_imageList.Draw(painter, index, point);
}

void CHoverButtonEx::setTooltipText(const CString& text, bool activate)
{
    // An empty text is ignored, so it cannot clear the tooltip; pass activate as false to silence
    // it.
    if (text.IsEmpty())
        return;
    m_tooltipText = text;
    m_isTooltipActive = activate;
    if (!activate && QToolTip::isVisible())
        QToolTip::hideText();
}

int CHoverButtonEx::currentImageIndex() const
{
    // 1 is hovered or pressed, 0 normal, 2 disabled. The clamp below serves shorter strips: a
    // disabled button uses image 1 of a two-image strip and image 0 of a single one.
    int index = (isDown() || m_isHovered) ? 1 : (isEnabled() ? 0 : 2);
    const int count = getImageCount();
    if (count > 0 && index >= count)
        index = count - 1;
    return index;
}

void CHoverButtonEx::paintEvent(QPaintEvent* event)
{
    if (!isOwnerDrawn()) {
        // without a strip the button is an ordinary push button
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (m_background)
        m_background->paint(painter, *this);
    const int index = currentImageIndex();
    const QString caption = text();
    const bool drawsText = !caption.isEmpty() && m_textPosition != kTextNone;
    QSize extent;
    if (drawsText)
        extent = getTextExtent(caption);
    // A caption above pushes the image down by the text height. extent is unset without a caption,
    // so it is read only when drawsText holds.
    drawImage(painter, index, QPoint(0, drawsText && m_textPosition == kTextAbove ? extent.height() : 0));
    if (drawsText) {
        // Moving the top edge places the text. Below a 40 pixel image it starts at 40; over a 40
        // pixel high button, 14 pixel text starts at (40 - 14) / 2 = 13. Text taller than the
        // button starts at the top.
        QRect area = rect();
        if (m_textPosition == kTextBelow)
            area.setTop(area.top() + m_imageHeight);
        else if (m_textPosition == kTextOver && area.height() - extent.height() > 0)
            area.setTop(area.top() + (area.height() - extent.height()) / 2);
        painter.setFont(getFont());
        painter.setPen(colorOfColorref(m_textColor));
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption);
    }
}

void CHoverButtonEx::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // one hover per stay: a tooltip window that closes under the pointer sends
    // another enter, which must not bring the tooltip back
    if (m_isHovered)
        return;
    // Set before the window is activated, so an enter event arriving meanwhile stops at the check
    // above.
    m_isHovered = true;
    if (QWidget* top = window())
        top->activateWindow();
    update();
    if (!m_tooltipText.IsEmpty() && m_isTooltipActive) {
        // kTooltipDelayMs is how long the tooltip stays up, not a wait before it appears.
        QToolTip::showText(event->globalPosition().toPoint(), QString::fromUtf8(m_tooltipText.GetString()), this,
                           rect(), kTooltipDelayMs);
        // our own end of the display time: the offscreen and some window systems
        // keep a tooltip up while the pointer rests on its widget
        m_tooltipTimer.start(kTooltipDelayMs);
    }
}

void CHoverButtonEx::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    // Ends the stay, so the next enter can show the tooltip again.
    m_isHovered = false;
    update();
}

void CHoverButtonEx::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so slots on Qt's clicked() signal run before onClicked().
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        onClicked();
    else if (event->button() == Qt::RightButton && m_contextHandler)
        m_contextHandler->handle(parentWidget(), event->globalPosition().toPoint());
}

// ---------------------------------------------------------------- CHoverButtonEx2

CHoverButtonEx2::CHoverButtonEx2(QWidget* parent) : CHoverButtonEx(parent)
{
}

bool CHoverButtonEx2::loadBitmap(unsigned bitmapId, int imageCount)
{
    return loadImages(bitmapId, imageCount, &m_imageManager);
}

bool CHoverButtonEx2::loadImages(unsigned bitmapId, int imageCount, std::map<int, QPixmap>* imageManager)
{
    // A null map is refused before _takeStrip() can change the image size.
    if (!imageManager || !_takeStrip(bitmapId, imageCount))
        return false;
    m_imageCount = imageCount;
    imageManager->clear();
    CImageList strip;
    strip.Create(m_imageWidth, m_imageHeight, imageCount, 1);
    strip.Add(*loadBitmapResource(bitmapId), 0);
    // Keys start at 1: a strip of 3 images fills keys 1 to 3, and drawImage() adds 1 to its index
    // to match.
    for (int i = 0; i < strip.GetImageCount(); ++i)
        (*imageManager)[i + 1] = *strip.image(i);
    update();
    return true;
}

int CHoverButtonEx2::getImageCount() const
{
    return m_imageCount;
}

void CHoverButtonEx2::drawImage(QPainter& painter, int index, const QPoint& point)
{
    const auto it = m_imageManager.find(index + 1);
    // An index without a pixmap draws nothing.
    if (it != m_imageManager.end())
        painter.drawPixmap(point, it->second);
}

void CHoverButtonEx2::fitToContent()
{
    const QString caption = text();
    const bool hasText = !caption.isEmpty() && textPosition() != kTextNone;
    const QSize extent = hasText ? getTextExtent(caption) : QSize(0, 0);
    const int width = std::max(m_imageWidth, extent.width());
    // A caption over the image adds no height. A 32x32 image with 50x14 text gives 50x32 for over
    // and 50x46 for above or below. The size is fixed, so call this again after changing the
    // caption, font or images.
    const int height = m_imageHeight + (textPosition() == kTextOver ? 0 : extent.height());
    setFixedSize(width, height);
}
