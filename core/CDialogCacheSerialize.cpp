// CDialogCacheSerialize, CMyThread: the cache load/store dialog and its worker.
#include "CDialogCacheSerialize.h"

#include "CHoverButtonEx.h"
#include "CImageListManager.h"
#include "CKVDiskCache.h"
#include "KorvaneTranslationKey.h"

#include <FileTime.h>
#include <MessageBoxService.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QThread>

namespace {

constexpr const char* kStoringKey = KORVANE_KEY("ID_DIALOG_CACHE_STORING");
constexpr const char* kLoadingKey = KORVANE_KEY("ID_DIALOG_CACHE_LOADING");

// The dialog template, in dialog units: 228 x 67.
constexpr int kDialogWidthDu = 228;
constexpr int kDialogHeightDu = 67;

} // namespace

// ---------------------------------------------------------------- CMyThread

CMyThread::CMyThread(CKVDiskCache& cache, const CString& path, bool store)
    : CExtThread(0), m_cache(cache), m_path(path), m_isStore(store)
{
}

CMyThread::~CMyThread()
{
    // The thread must have left run() before m_path and the overrides it calls are destroyed.
    stop();
}

void CMyThread::run()
{
    resetProcessed();
    // The worker passes itself as the helper, so the transfer reports through step() and asks
    // isCancel() on this object.
    const bool result = m_isStore ? m_cache.storeFile(m_path, this) : m_cache.loadFile(m_path, this);
    // Stored only once the transfer has returned; _onTimer() reads it after isRunning() turns
    // false.
    m_result = result;
}

bool CMyThread::getResult() const
{
    return m_result;
}

void CMyThread::setCancel(bool cancel)
{
    _CThreadSerializeHelper::setCancel(cancel);
}

bool CMyThread::isCancel()
{
    // Two requests end a transfer: the thread's stop flag, set by stop() from the close button,
    // and the helper's cancel flag, set by reject().
    return isStopRequested() || _CThreadSerializeHelper::isCancel();
}

void CMyThread::step(int level)
{
    // The base class counts first, so the hook sees the updated progress. It runs on the thread
    // that does the transfer.
    _CThreadSerializeHelper::step(level);
    if (m_stepHook)
        m_stepHook(*this);
}

// ---------------------------------------------------------------- CDialogCacheSerialize

CDialogCacheSerialize::CDialogCacheSerialize(CKVDiskCache& cache, bool store, const CString& path, bool storeCaption,
                                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_worker(std::make_unique<CMyThread>(cache, path, store))
    , m_isStoreCaption(storeCaption)
{
    setTranslateInterface(getSharedTranslation());
    setModal(true);
    // The font is set before any geometry, because _dialogUnits() measures it.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    m_captionLabel = new QLabel(QStringLiteral("!Cache is storing:"), this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setTextFormat(Qt::PlainText);
    auto* separator = new QFrame(this);
    separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_closeButton = new CHoverButtonEx2(this);
    // a default button would turn Enter into a cancel
    m_closeButton->setAutoDefault(false);
    m_closeButton->setDefault(false);
    m_closeButton->setFocusPolicy(Qt::NoFocus);

    setFixedSize(_dialogUnits(0, 0, kDialogWidthDu, kDialogHeightDu).size());
    // the caption ends before the close button, which sits at 213
    m_captionLabel->setGeometry(_dialogUnits(24, 6, 186, 8));
    m_progress->setGeometry(_dialogUnits(24, 24, 180, 14));
    m_statusLabel->setGeometry(_dialogUnits(18, 54, 192, 8));
    separator->setGeometry(_dialogUnits(3, 51, 222, 1).adjusted(0, 0, 0, 1));
    m_closeButton->setGeometry(_dialogUnits(213, 2, 13, 11));

    m_timer.setInterval(kTimerIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { _onTimer(); });
    QObject::connect(m_closeButton, &QPushButton::clicked, this, [this] { _onCloseButton(); });
}

CDialogCacheSerialize::~CDialogCacheSerialize()
{
    m_timer.stop();
    m_worker->stop(); // the worker never outlives the dialog
}

int CDialogCacheSerialize::callModal()
{
    return exec();
}

void CDialogCacheSerialize::setShowCancel(bool show)
{
    // Read once, when the dialog is first shown; a later call does not change the button.
    m_isCloseHidden = !show;
}

QRect CDialogCacheSerialize::_dialogUnits(int x, int y, int width, int height) const
{
    // base units of the dialog's font: the average width of the Latin letters
    // and the line height
    const QFontMetrics metrics(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Halving the width per letter pair with + 1 rounds the average to the nearest pixel. If the
    // 52 letters take 390 pixels, 390 / 26 is 15 and baseX is 8; with a line height of 16 the
    // dialog becomes 228 * 8 / 4 = 456 by 67 * 16 / 8 = 134 pixels.
    const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = metrics.height();
    auto mapX = [baseX](int du) { return du * baseX / 4; };
    auto mapY = [baseY](int du) { return du * baseY / 8; };
    // Integer division could reduce a thin item to nothing, so sizes are at least one pixel.
    return QRect(mapX(x), mapY(y), std::max(1, mapX(width)), std::max(1, mapY(height)));
}

void CDialogCacheSerialize::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps the transfer from being started again.
    if (!m_isInitialised) {
        m_isInitialised = true;
        _initDialog();
    }
}

void CDialogCacheSerialize::_initDialog()
{
    if (m_closeButton->loadBitmap(kIdbCloseButton, 2))
        m_closeButton->fitToContent();
    m_closeButton->setVisible(!m_isCloseHidden);
    m_progress->setRange(0, kProgressRange);
    m_progress->setValue(0);
    // The worker is started before the timer, because a tick that finds it not running ends the
    // dialog.
    m_worker->start();
    m_timer.start();
    // A caption set beforehand wins over the translated storing or loading text.
    const CString caption = !m_caption.IsEmpty() ? m_caption
                            : translate(CString(m_isStoreCaption ? kStoringKey : kLoadingKey));
    // a long translated caption is cut with an ellipsis instead of running under the close button
    const QString text = QString::fromUtf8(caption.GetString(), int(caption.GetLength()));
    m_captionLabel->setToolTip(text);
    m_captionLabel->setText(m_captionLabel->fontMetrics().elidedText(text, Qt::ElideRight, m_captionLabel->width()));
}

void CDialogCacheSerialize::_onTimer()
{
    if (m_worker->isRunning()) {
        m_progress->setValue(int(m_worker->getProgress() * float(kProgressRange)));
        return;
    }
    m_progress->setValue(kProgressRange);
    // A failed transfer and a cancelled one both give IDCANCEL, so the caller learns only whether
    // the work succeeded.
    done(m_worker->getResult() ? IDOK : IDCANCEL);
}

void CDialogCacheSerialize::_waitForWorker()
{
    // This blocks the event loop, so no timer tick can end the dialog during the wait. The wait
    // lasts until the transfer next checks isCancel() and returns.
    while (m_worker->isRunning())
        Sleep(1);
}

void CDialogCacheSerialize::_onCloseButton()
{
    if (m_worker->isRunning())
        m_worker->stop(); // sets the stop flag, then waits until the worker has left
    done(IDCANCEL);
}

void CDialogCacheSerialize::reject()
{
    // Escape arrives here. The cancel flag is set before waiting, otherwise the wait would last
    // for the whole transfer.
    if (m_worker->isRunning()) {
        m_worker->setCancel(true);
        _waitForWorker();
    }
    done(IDCANCEL);
}

void CDialogCacheSerialize::accept()
{
    // While the transfer runs, accepting is ignored; the dialog then ends by the timer or by a
    // cancel.
    if (m_worker->isRunning())
        return;
    done(IDOK);
}

void CDialogCacheSerialize::done(int result)
{
    // Every way of closing passes through here. Stopping the timer prevents a second ending, and
    // stopping the worker ensures that the cache is no longer in use by it when exec() returns.
    m_timer.stop();
    m_worker->stop();
    QDialog::done(result);
}

void CDialogCacheSerialize::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // the thin border of a pop-up without title bar
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced by one to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- runner

bool runCacheSerializeDialog(CKVDiskCache& cache, const CString& path, bool store)
{
    // The cast fails for a missing application and for one without widgets, and the && then skips
    // the thread check, which would need an instance. Widgets may only be used on the
    // application's thread.
    const bool hasWidgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr
                         && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Without a dialog the transfer runs on the caller's thread, and the null helper means no
    // progress and no cancelling.
    if (!hasWidgets)
        return store ? cache.storeFile(path, nullptr) : cache.loadFile(path, nullptr);
    // The store flag is passed twice: first for the direction of the transfer, then for the
    // caption.
    CDialogCacheSerialize dialog(cache, store, path, store);
    return dialog.callModal() == IDOK;
}
