// CFolderCompleter: the edit mode's completion of folder paths. The folder of
// the text typed so far is listed through the shell layer (its folders only,
// hidden ones when the typed name begins with "."), once per folder, and the
// QCompleter offers the full paths that begin with the text. UI thread.
#pragma once

#include <QCompleter>
#include <QStringListModel>

class CFolderCompleter : public QCompleter {
    Q_OBJECT
public:
    explicit CFolderCompleter(QObject* parent = nullptr);

    // Lists the folder the text lies in when it is not the one listed last;
    // a text that is no absolute path offers nothing.
    void updateFor(const QString& typed);
    // The folder listed last ("" for none) and its entries, for tests.
    const QString& listedFolder() const { return m_listedFolder; }
    QStringList entries() const { return m_model.stringList(); }

private:
    QStringList _listFolders(const QString& folder, bool isHiddenWanted) const;

    QStringListModel m_model;
    QString m_listedFolder;
    bool m_isHiddenListed = false;
};
