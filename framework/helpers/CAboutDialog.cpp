// CAboutDialog: loading the box's data, its placement and painting.
//
// Choices for this system: a box without its background picture keeps its
// designed size of 360 by 190 dialog units (from the dialog font's metrics);
// a translation table that cannot be had leaves the notice line empty.
// the COM headers come first: Qt's "slots" keyword macro would break their templates
#include <framework/loader/IObjectLoader.h>
#include <framework/vocabra/IVocabra.h>

#include "CAboutDialog.h"

#include <PathRules.h>
#include <TextConv.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Where the design puts the icon's lower edge, in pixels from the top.
constexpr int kIconBaseline = 262;
constexpr int kIconSize = 48;

} // namespace

CAboutDialog::CAboutDialog(const AboutBoxData& data, QWidget* owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setObjectName(QStringLiteral("OmnivellAboutBox"));
    const QFontMetrics metrics(font());
    resize(360 * metrics.averageCharWidth() / 4, 190 * metrics.height() / 8);
    _initialise(data);
    // what the box shows, readable by name from any module (tests find the box by its object name)
    setProperty("titleLine", m_titleLine);
    setProperty("noticeLine", m_noticeLine);
    setProperty("hasBackground", hasBackground());
    setProperty("hasIcon", hasIcon());
}

QString CAboutDialog::s_titleLine(const QString& title, const QString& version)
{
    return version.isEmpty() ? title : title + QStringLiteral(" - ") + version;
}

void CAboutDialog::_initialise(const AboutBoxData& data)
{
    // the steps end where their data is missing, as the box was designed to
    const std::string picture = PathRules::joinPath(data.programFolder, "Resources/Images/about.bmp");
    if (!m_background.load(toQString(picture)))
        return;
    setFixedSize(m_background.size());
    const QRect around = data.parent ? data.parent->frameGeometry()
                                     : (screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), size()));
    move(around.center() - QPoint(width() / 2, height() / 2));

    QPixmap icon;
    if (!icon.load(toQString(data.iconFile)))
        return;
    m_icon = icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    m_noticeLine = _loadNotice(data);
    m_titleLine = s_titleLine(data.title, data.version);

    m_noticeFont = QFont(QStringLiteral("Arial"));
    m_noticeFont.setPixelSize(10);
    m_noticeFont.setWeight(QFont::Normal);
    m_noticeFont.setStyleStrategy(QFont::PreferAntialias);
    m_titleFont = QFont(QStringLiteral("Arial"));
    m_titleFont.setPixelSize(13);
    m_titleFont.setWeight(QFont::Medium);
    m_titleFont.setStyleStrategy(QFont::PreferAntialias);
}

QString CAboutDialog::_loadNotice(const AboutBoxData& data)
{
    CComPtr<IObjectLoader> loader;
    if (FAILED(loader.CoCreateInstance(CLSID_ObjectLoader)) || !loader)
        return {};
    CComPtr<IDispatch> object;
    if (FAILED(loader->CreateObject(CComBSTR(u"Vocabra"), CComBSTR(u"Omnivell.Vocabra"), &object)) || !object)
        return {};
    CComQIPtr<IVocabra> table(object);
    if (!table)
        return {};
    std::string file = PathRules::joinPath(data.programFolder, "Resources/Langs");
    file = PathRules::joinPath(file, fromQString(data.language));
    file = PathRules::joinPath(file, "CommonTranslation.vocabra");
    table->load(CComBSTR(utf8ToUtf16(file)));
    CComBSTR notice;
    if (FAILED(table->getString(CComBSTR(u"ABOUTDLG_COPYRIGHT"), &notice)))
        return {};
    const std::u16string_view text = KvBstrView(notice.m_str);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

void CAboutDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
    if (m_icon.isNull())
        return;
    painter.drawPixmap(15, kIconBaseline - m_icon.height(), m_icon);
    painter.setPen(Qt::black);

    painter.setFont(m_noticeFont);
    const QFontMetrics noticeMetrics(m_noticeFont);
    const int noticeWidth = noticeMetrics.horizontalAdvance(m_noticeLine);
    painter.drawText((width() - noticeWidth) / 2, height() - 2 - noticeMetrics.descent(), m_noticeLine);

    painter.setFont(m_titleFont);
    const QFontMetrics titleMetrics(m_titleFont);
    const int top = kIconBaseline - m_icon.height() + (m_icon.width() - titleMetrics.height()) / 2;
    painter.drawText(m_icon.width() + 20, top + titleMetrics.ascent(), m_titleLine);
}

void CAboutDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        reject();
}

void CAboutDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return; // the box closes on the release, as it always has
    QDialog::keyPressEvent(event);
}

void CAboutDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyReleaseEvent(event);
}
