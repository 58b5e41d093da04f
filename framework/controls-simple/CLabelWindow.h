// CLabelWindow: the label's widget. It keeps the label's full text; as a
// file-name label it shows the text shortened as a path to its width (the
// last component kept, "…" for what is left out) and shortens it again
// whenever its width changes. User-interface thread.
#pragma once

#include <QLabel>

class CLabelWindow : public QLabel {
public:
    CLabelWindow(const QString& text, QWidget* parent);

    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    bool fileName() const { return m_fileName; }
    void setFileName(bool on);
    // The width a file name is shortened to when the label has none of its own (50 "A").
    int defaultPathWidth() const;

    // A "/" path shortened to fit width pixels in the metrics' font: the
    // leading folders give way first, the last component stays whole while
    // "…/" and it fit.
    static QString shortenPath(const QString& path, const QFontMetrics& metrics, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show();

    QString m_fullText;
    bool m_fileName = false;
};
