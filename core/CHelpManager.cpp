// Help pages: path and URL rules, the default desktop opener.
#include "CHelpManager.h"

#include <KnownFolders.h>

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include <climits>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns a help context into a page and opens it: showHelp() looks up the topic, makeTopicUrl()
// joins it to the help folder and encodes it, and _open() passes the URL to the opener. A help
// folder must be set first; without one the URL is empty and the show methods return false.
bool isFolder(const CString& path)
{
    struct stat st = {};
    return ::stat(path.GetString(), &st) == 0 && S_ISDIR(st.st_mode);
}

CString joinPath(const CString& folder, const CString& name)
{
    // "/opt/app" and "/opt/app/" both give "/opt/app/help"; an empty folder leaves the name
    // relative.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == '/')
        return folder + name;
    return folder + "/" + name;
}

// A URL straight from the path's bytes: no lossy conversion of the file name.
CString fileUrl(const CString& path)
{
    const QByteArray bytes(path.GetString(), path.GetLength());
    return CString(std::string("file://") + bytes.toPercentEncoding("/").toStdString());
}

bool openWithDesktop(const CString& url)
{
    // The text is already percent-encoded, so it is parsed as such.
    return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray(url.GetString(), url.GetLength())));
}

} // namespace

CHelpManager::CHelpManager() = default;
CHelpManager::CHelpManager(const CHelpManager&) = default;
CHelpManager& CHelpManager::operator=(const CHelpManager&) = default;
CHelpManager::~CHelpManager() = default;

void CHelpManager::useApplicationHelpFile()
{
    findHelpFile(CString(knownFolderPath(KnownFolder::Program)), kHelpFolderName);
}

void CHelpManager::findHelpFile(const CString& folder, const CString& fileName)
{
    if (fileName.IsEmpty())
        return;
    const CString path = joinPath(folder, fileName);
    // Only this path checks that the folder exists; setHelpFile() takes its argument unchecked.
    if (isFolder(path))
        setHelpFile(path);
}

void CHelpManager::setHelpFile(const CString& path)
{
    m_helpFile = path;
    // "/opt/help//" becomes "/opt/help"; the length test keeps the root "/" from becoming empty.
    while (m_helpFile.GetLength() > 1 && m_helpFile[m_helpFile.GetLength() - 1] == '/')
        m_helpFile.Delete(m_helpFile.GetLength() - 1);
}

const CString& CHelpManager::getHelpFile() const
{
    return m_helpFile;
}

bool CHelpManager::showHelp(int context)
{
    const CString topic = getTopic(context);
    // A context mapped to an empty topic opens the start page too.
    return topic.IsEmpty() ? showContents() : showTopic(topic);
}

bool CHelpManager::showTopic(const CString& topic)
{
    return _open(makeTopicUrl(topic));
}

bool CHelpManager::showContents()
{
    return _open(makeTopicUrl(kHelpStartPage));
}

CString CHelpManager::getTopic(int context) const
{
    const auto it = m_topics.find(context);
    return it == m_topics.end() ? CString() : it->second;
}

CString CHelpManager::makeTopicUrl(const CString& topic)
{
    if (m_helpFile.IsEmpty())
        return CString();
    return fileUrl(joinPath(m_helpFile, topic));
}

void CHelpManager::setTopics(const TopicMap& topics)
{
    if (&topics != &m_topics)
        m_topics = topics;
}

void CHelpManager::addTopic(int context, const CString& topic)
{
    setTopic({context, topic});
}

void CHelpManager::setTopic(const std::pair<const int, CString>& entry)
{
    // A context that already has a topic gets the new one.
    m_topics[entry.first] = entry.second;
}

void CHelpManager::clearTopics()
{
    m_topics.clear();
}

void CHelpManager::setOpener(Opener opener)
{
    m_opener = std::move(opener);
}

bool CHelpManager::_open(const CString& url) const
{
    // Tested before the opener is chosen, so a custom opener is not called with an empty URL.
    if (url.IsEmpty())
        return false;
    return m_opener ? m_opener(url) : openWithDesktop(url);
}
