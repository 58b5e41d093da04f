// CLabelWindow: see CLabelWindow.h.
#include "CLabelWindow.h"

#include <QFontMetrics>

// Shows a label's text either whole and word-wrapped or, in file-name mode, cut to one line that
// fits the width. The full text is kept apart from what QLabel displays, so each shortening starts
// from the whole path and widening the label brings characters back. Setting the text, switching
// the mode and resizing in file-name mode all end in _show, which picks the form to display.
CLabelWindow::CLabelWindow(const QString& text, QWidget* parent) : QLabel(parent), m_fullText(text)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _show();
}

void CLabelWindow::setFullText(const QString& text)
{
    m_fullText = text;
    _show();
}

void CLabelWindow::setFileName(bool on)
{
    m_fileName = on;
    setWordWrap(!on);
    _show();
}

int CLabelWindow::defaultPathWidth() const { return QFontMetrics(font()).horizontalAdvance(QString(50, QLatin1Char('A'))); }

QString CLabelWindow::shortenPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QChar ellipsis(0x2026);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = slash >= 0 ? path.mid(slash) : path; // with its "/"
    // With no "/", or when even "…/last" is too wide, only the last component is shown, without
    // its slash and cut at its right end.
    if (slash < 0 || metrics.horizontalAdvance(ellipsis + last) > width)
        return metrics.elidedText(slash >= 0 ? path.mid(slash + 1) : path, Qt::ElideRight, width);
    QString head = path.left(slash);
    // Characters go from the end of the folders, so "/home/user/docs/report.txt" may become
    // "/home/us…/report.txt". The loop can end with an empty head, because "…/report.txt" was
    // found to fit above.
    while (!head.isEmpty() && metrics.horizontalAdvance(head + ellipsis + last) > width)
        head.chop(1);
    return head + ellipsis + last;
}

void CLabelWindow::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (m_fileName)
        _show();
}

void CLabelWindow::_show()
{
    if (!m_fileName) {
        setText(m_fullText);
        return;
    }
    // A label without a width yet would shorten everything away, so the default width stands in
    // until a resize.
    const int width = this->width() >= 1 ? this->width() : defaultPathWidth();
    setText(shortenPath(m_fullText, QFontMetrics(font()), width));
}
