// CHoverButtonEx: a push button drawn from a horizontal strip of images (normal,
// hovered or pressed, disabled) that knows when the mouse is over it, can pop up a
// tooltip at once and draw its text above, below or over the image; CHoverButtonEx2
// takes its images from an image manager keyed by command id. User-interface thread.
//
// Choices made for this system: hovering is Qt's enter/leave, with no hover delay
// (the pointer is over the button from its first move onto it); the tooltip is QToolTip shown for
// 2,000 ms; colours are COLORREF values (0x00BBGGRR). The kit's image manager is a
// map of command id -> pixmap here: the button is its only user.
#pragma once

#include "CImageListManager.h"

#include <CString.h>
#include <KvExport.h>

#include <QFont>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <memory>

class CHoverButtonEx;

// Paints the background before the image.
class KV_EXPORT IHoverButtonBackground {
public:
    virtual ~IHoverButtonBackground() = default;
    virtual void paint(QPainter& painter, CHoverButtonEx& button) = 0;
};

// Called on a right-button release with the parent window and the screen point.
class KV_EXPORT IHoverButtonContext {
public:
    virtual ~IHoverButtonContext() = default;
    virtual void handle(QWidget* parent, const QPoint& screenPoint) = 0;
};

class KV_EXPORT CHoverButtonEx : public QPushButton {
public:
    enum TextPosition { kTextNone = 0, kTextAbove = 1, kTextBelow = 2, kTextOver = 3 };

    explicit CHoverButtonEx(QWidget* parent = nullptr);
    ~CHoverButtonEx() override;

    // Cuts the bitmap into count images; false when there is no such bitmap.
    virtual bool loadBitmap(unsigned bitmapId, int imageCount);
    virtual void setBackgroundPainter(std::unique_ptr<IHoverButtonBackground> painter);
    virtual void setContextHandler(std::unique_ptr<IHoverButtonContext> handler);
    virtual void setTextPosition(int position);
    virtual void setTextColor(unsigned color);
    virtual void setFont(std::unique_ptr<QFont> font);
    // Called after a left-button release; nothing here.
    virtual void onClicked();
    virtual QSize getTextExtent(const QString& text) const;
    // The own font, else the parent's, else the button's own.
    virtual QFont getFont() const;
    virtual int getImageCount() const;
    virtual void drawImage(QPainter& painter, int index, const QPoint& point);

    // Empty text: nothing. Otherwise stores it; activate shows it on hover.
    void setTooltipText(const CString& text, bool activate = true);

    // The strip image DrawItem chooses for the current state.
    int currentImageIndex() const;
    bool isHovered() const { return m_isHovered; }
    bool isOwnerDrawn() const { return m_imageWidth > 0 && m_imageHeight > 0; }
    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }
    int textPosition() const { return m_textPosition; }
    const CString& tooltipText() const { return m_tooltipText; }
    bool isTooltipActive() const { return m_isTooltipActive; }

    static constexpr int kTooltipDelayMs = 2000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool _takeStrip(unsigned bitmapId, int imageCount);

    int m_imageWidth = 0;
    int m_imageHeight = 0;

private:
    bool m_isHovered = false;
    unsigned m_textColor = 0;
    std::unique_ptr<QFont> m_font;
    std::unique_ptr<IHoverButtonBackground> m_background;
    int m_textPosition = kTextNone;
    CImageListManager m_imageLists;
    CImageList m_imageList;
    std::unique_ptr<IHoverButtonContext> m_contextHandler;
    CString m_tooltipText;
    bool m_isTooltipActive = false;
    QTimer m_tooltipTimer; // hides the tooltip when its display time is over
};

class KV_EXPORT CHoverButtonEx2 : public CHoverButtonEx {
public:
    explicit CHoverButtonEx2(QWidget* parent = nullptr);

    bool loadBitmap(unsigned bitmapId, int imageCount) override;
    int getImageCount() const override;
    void drawImage(QPainter& painter, int index, const QPoint& point) override;

    // Sizes the button to its image and text, keeping its position.
    void fitToContent();
    bool loadImages(unsigned bitmapId, int imageCount, std::map<int, QPixmap>* imageManager);

private:
    std::map<int, QPixmap> m_imageManager; // command id (image index + 1) -> icon
    int m_imageCount = 0;
};
