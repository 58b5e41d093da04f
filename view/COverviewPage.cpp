// COverviewPage and the helpers both overview pages use; also the lookup of
// a page's public events (IPublicEvents.h).
#include "COverviewPage.h"

#include "CHorizontalBar.h"
#include "CTextElement.h"
#include "IPublicEvents.h"

#include <KorvaneTranslationKey.h>
#include <CKVUtils.h>
#include <CShrCfg.h>
#include <ITranslateInterface.h>
#include <VirtualKeys.h>

#include <QKeyEvent>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kPublicEventsProperty = "kvPublicEvents";
} // namespace

void setWindowPublicEvents(QWidget* frame, IPublicEvents* events) {
    if (!frame)
        return;
    frame->setProperty(kPublicEventsProperty,
                       events ? QVariant::fromValue(static_cast<void*>(events)) : QVariant());
}

IPublicEvents* findPublicEvents(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        const QVariant mark = w->property(kPublicEventsProperty);
        if (mark.isValid())
            return static_cast<IPublicEvents*>(mark.value<void*>());
    }
    return static_cast<IPublicEvents*>(FindSharedObject(kPublicEventsName));
}

std::optional<CString> COverviewPage::translateLabel(const char* id) {
    if (!getSharedTranslation())
        return std::nullopt;
    return m_translator.translate(korvaneKey(id));
}

void COverviewPage::setUnreadFolders(std::uint64_t count) {
    if (count == m_unreadFolders)
        return;
    m_unreadFolders = count;
    valuesChanged();
}

CString COverviewPage::folderCountText(std::uint64_t folders) {
    CString text = CKVUtils::formatDouble(double(folders), 0);
    if (m_unreadFolders == 0)
        return text;
    CString note = translateLabel("ID_OVERVIEW_UNREAD_FOLDERS").value_or(CString("(%1 could not be read)"));
    if (note == CString("ID_OVERVIEW_UNREAD_FOLDERS"))
        note = "(%1 could not be read)";
    note.Replace("%1", CKVUtils::formatDouble(double(m_unreadFolders), 0).GetString());
    return text + " " + note;
}

double clampedShare(double part, double whole) {
    if (!(whole > 0) || !std::isfinite(whole) || std::isnan(part))
        return 0.0;
    return std::clamp(part / whole, 0.0, 1.0);
}

CString formatShare(double share) {
    const double clamped = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
    return "(" + CKVUtils::formatDouble(clamped * 100.0, 1) + "%)";
}

COverviewPage::COverviewPage(QWidget* parent)
    : CViewWindow(parent), m_backgroundTop(makeColorRef(255, 255, 255)), m_backgroundBottom(makeColorRef(230, 230, 230)) {
    setContentSize(QSize(kContentWidth, kContentHeight));
    setFocusPolicy(Qt::StrongFocus);
}

void COverviewPage::paintContent(CDC* paintDC) {
    setBackgroundColors(m_backgroundTop, m_backgroundBottom);
    CViewWindow::paintContent(paintDC);
}

void COverviewPage::onAfterElementsPaint(CDC* dc) {
    constexpr int kMargin = 20; // as the left margin of the page
    int right = kContentWidth;
    int bottom = kContentHeight;
    IUIElements* list = getUIElements();
    for (unsigned i = 0; i < list->getCount(); ++i) {
        CRect extent;
        if (auto* text = dynamic_cast<CTextElement*>(list->getAt(i)); text && !text->getText().IsEmpty())
            extent = text->getTextRect(dc);
        else if (auto* bar = dynamic_cast<CHorizontalBar*>(list->getAt(i)))
            extent = bar->getRect();
        else
            continue;
        right = std::max<int>(right, extent.right + kMargin);
        bottom = std::max<int>(bottom, extent.bottom + kMargin);
    }
    if (right != getContentSize().width() || bottom != getContentSize().height()) {
        // takes effect at the next paint, with the bars decided again
        setContentSize(QSize(right, bottom));
        updateScrollBars();
        update();
    }
}

void COverviewPage::setPageBackground(COLORREF top, COLORREF bottom) {
    m_backgroundTop = top;
    m_backgroundBottom = bottom;
}

void COverviewPage::finishRegistration() {
    m_isRegistered = true;
    refresh();
}

void COverviewPage::valuesChanged() {
    // the elements take the figures now, so they hold them whether or not the
    // page is ever painted (a pane too small to show it, a page not on screen)
    refresh();
    if (isCreated())
        update();
}

void COverviewPage::keyPressEvent(QKeyEvent* event) {
    // the frame's keyboard map decides; the key goes on to the default handling
    // either way, and a key the map acted on goes no further up to the frame
    // a modifier pressed on its own is part of a combination still to come
    const UINT virtualKey = KvVirtualKeyOf(*event);
    const UINT key = KvIsModifierKey(virtualKey) ? 0 : virtualKey;
    IPublicEvents* events = key ? findPublicEvents(this) : nullptr;
    const bool hasActed = events && events->onKeyDown(key);
    CViewWindow::keyPressEvent(event);
    if (hasActed)
        event->accept();
}
