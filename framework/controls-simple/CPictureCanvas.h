// CPictureCanvas: the picture box's canvas, a child of its frame. It holds
// one reference to the image it shows and paints it at 0, 0 whenever it is
// painted; its destruction releases the image. User-interface thread.
#pragma once

#include "FennickSimpleLib.h"

#include <QWidget>

class CPictureCanvas : public QWidget {
public:
    explicit CPictureCanvas(QWidget* parent);

    IDImage* image() const { return m_image; }
    void setImage(IDImage* image) { m_image = image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CComPtr<IDImage> m_image;
};
