// COffscreenWnd: flicker-free painting for a window. Everything is drawn into
// one of two QImage buffers (RGB32, at least the window's size), then copied
// to the window in one go; a replaceable eraser lays down the background.
// User-interface thread only; the owner window is not owned.
#pragma once

#include <KvExport.h>
#include <WinGeometry.h>
#include <gdi/CDC.h>

#include <QImage>
#include <QSize>

#include <memory>

class QWidget;

class IOffscreenWnd {
public:
    // Fills (0, 0, size) of the DC with the background.
    class IClear {
    public:
        virtual ~IClear() = default;
        virtual void clear(CDC* dc, const QSize& size) = 0;
    };

    virtual ~IOffscreenWnd() = default;
    // Creates the images first when none exists; the result may still be null.
    virtual QImage* getCurrentImage() = 0;
    virtual void createImages() = 0;
    // Copies the current image to (0, 0) of the DC, then swaps the images.
    virtual void present(CDC* dc) = 0;
    virtual void clearBackground() = 0;
    // Takes ownership; the previous eraser is deleted unless it is the same object.
    virtual void setClear(IClear* clear) = 0;
    virtual QImage* swapImages() = 0;
    virtual void getClientRect(CRect* rect) = 0;
    virtual void setMinSize(const QSize& size) = 0;
};

class COffscreenWnd : public IOffscreenWnd {
public:
    class CClearSolid : public IClear {
    public:
        explicit CClearSolid(COLORREF color) : m_color(color) {}
        void clear(CDC* dc, const QSize& size) override;

    protected:
        COLORREF m_color;
    };

    // A two-colour linear gradient; equal colours fill solid.
    class CClearGradient : public CClearSolid {
    public:
        CClearGradient(COLORREF from, COLORREF to, bool horizontal) : CClearSolid(from), m_to(to), m_horizontal(horizontal) {}
        void clear(CDC* dc, const QSize& size) override;

    protected:
        COLORREF m_to;
        bool m_horizontal;
    };

    // owner may be null: then nothing is ever created or drawn.
    explicit COffscreenWnd(QWidget* owner);
    COffscreenWnd(const COffscreenWnd&) = delete;
    COffscreenWnd& operator=(const COffscreenWnd&) = delete;
    ~COffscreenWnd() override;

    QImage* getCurrentImage() override;
    void createImages() override;
    void present(CDC* dc) override;
    void clearBackground() override;
    void setClear(IClear* clear) override;
    QImage* swapImages() override;
    // The owner's client rectangle; empty without owner.
    void getClientRect(CRect* rect) override;
    void setMinSize(const QSize& size) override;

    IClear* getClear() const { return m_clear.get(); }
    QSize getMinSize() const { return m_minSize; }

protected:
    QWidget* ownerWindow() const { return m_owner; }

private:
    QWidget* m_owner;           // not owned
    QImage m_first;
    QImage m_second;
    QImage* m_current = &m_first;
    std::unique_ptr<IClear> m_clear;
    QSize m_minSize{0, 0};
};
