// CAboutDialog: the about box itself, a modal Qt dialog painted by hand over
// the background picture: the program's icon, its title and version, and the
// translated legal notice. Made and shown by COmnivellAbout for one showing;
// user-interface thread.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QString>

struct AboutBoxData {
    QWidget* parent = nullptr; // centred over it; null: over the screen
    std::string programFolder;
    std::string iconFile; // full path
    QString title;
    QString version;
    QString language = QStringLiteral("English");
};

class CAboutDialog : public QDialog {
public:
    CAboutDialog(const AboutBoxData& data, QWidget* owner);

    // What the dialog shows, for its tests.
    const QString& titleLine() const { return m_titleLine; }
    const QString& noticeLine() const { return m_noticeLine; }
    bool hasBackground() const { return !m_background.isNull(); }
    bool hasIcon() const { return !m_icon.isNull(); }

    // "title - version", or the title alone without a version.
    static QString s_titleLine(const QString& title, const QString& version);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _initialise(const AboutBoxData& data);
    // The notice line from the common translation file, empty when there is none.
    static QString _loadNotice(const AboutBoxData& data);

    QPixmap m_background;
    QPixmap m_icon;
    QString m_titleLine;
    QString m_noticeLine;
    QFont m_noticeFont;
    QFont m_titleFont;
};
