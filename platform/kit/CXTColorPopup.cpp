// CXTColorPopup: see CXTColorPopup.h.
#include "CXTColorPopup.h"

#include "CXTColorPicker.h"

#include <gdi/CDC.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The kit's forty colours, eight to a row (COLORREF: red in the low byte).
constexpr COLORREF kStandard[] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

// The colour goes into the style sheet as #rrggbb: 0x0066FF has red FF in its low byte and becomes
// #ff6600.
QString s_swatchStyle(COLORREF color)
{
    return QStringLiteral("QToolButton { background: %1; border: 1px solid palette(shadow); }")
        .arg(colorRefToQColor(color).name());
}

} // namespace

// count may be null. The array is static, so the pointer stays valid and must not be freed.
const COLORREF* CXTColorPopup::StandardColors(int* count)
{
    if (count)
        *count = int(std::size(kStandard));
    return kStandard;
}

CXTColorPopup::CXTColorPopup() : QFrame(nullptr, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
}

CXTColorPopup::~CXTColorPopup() = default;

bool CXTColorPopup::Create(const QRect& rect, CXTColorPicker* picker, DWORD style, COLORREF color,
                           COLORREF defaultColor)
{
    // The check comes before any state changes, so a refused call leaves the popup as it was, and
    // the caller still has to delete it.
    QWidget* owner = picker ? picker->GetWidget() : nullptr;
    if (!owner)
        return false;
    m_picker = picker;
    m_style = style;
    m_color = color;
    m_defaultColor = defaultColor;
    // setParent replaces the window flags, so Qt::Popup is passed again; without it the frame
    // would be embedded in the button instead of floating above it.
    setParent(owner, Qt::Popup); // goes with the picker's window
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    if (m_style & kDefaultColorButton) {
        m_defaultButton = new QPushButton(tr("Automatic"), this);
        // The default colour is passed on unresolved, so a system colour stays one in the picker.
        // Without the style bit there is no such button and GetDefaultButton returns null.
        connect(m_defaultButton, &QPushButton::clicked, this, [this] { Choose(m_defaultColor); });
        layout->addWidget(m_defaultButton);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int count = 0;
    const COLORREF* colors = StandardColors(&count);
    for (int i = 0; i < count; ++i) {
        auto* cell = new QToolButton(this);
        cell->setFixedSize(16, 16);
        cell->setStyleSheet(s_swatchStyle(colors[i]));
        cell->setCheckable(true);
        // The current colour is resolved first, so a system colour also marks the cell that equals
        // its present value. A colour outside the table marks none.
        cell->setChecked(KvResolveColor(color) == colors[i]);
        // The lambda runs long after the loop has ended, so it takes its own copy of the colour.
        const COLORREF chosen = colors[i];
        connect(cell, &QToolButton::clicked, this, [this, chosen] { Choose(chosen); });
        // Cell 19 lands in row 2, column 3.
        grid->addWidget(cell, i / 8, i % 8);
    }
    layout->addLayout(grid);
    m_moreButton = new QPushButton(tr("More Colors..."), this);
    connect(m_moreButton, &QPushButton::clicked, this, [this] {
        const QColor initial = colorRefToQColor(KvResolveColor(m_color));
        const QColor picked = QColorDialog::getColor(initial, this);
        // A cancelled dialog returns an invalid colour; nothing is chosen then and the popup is
        // not closed from here.
        if (picked.isValid())
            Choose(makeColorRef(picked.red(), picked.green(), picked.blue()));
    });
    layout->addWidget(m_moreButton);
    adjustSize();
    // QRect's bottom is its last row inside, so one more is added: for a button 24 high, 23 + 1
    // puts the popup directly below it.
    move(owner->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
    show();
    return true;
}

void CXTColorPopup::Choose(COLORREF color)
{
    CXTColorPicker* picker = m_picker;
    // Clearing the member first means that a second call before the deletion reports nothing. The
    // picker hears of the colour last, when the popup has already been told to close.
    m_picker = nullptr;
    close(); // deletes this popup once control returns to the event loop
    if (picker)
        picker->OnColorChosen(color);
}
