// CHelpManager: opens the program's HTML help at its start page or at the page
// of a numeric help context. The help is a folder of HTML pages beside the
// program ("help"): a topic names a page relative to it, the start page is its
// "index.html". Pages open through an injectable opener (the desktop's browser
// by default, via QDesktopServices). User-interface thread.
#pragma once

#include <CString.h>
#include <KvExport.h>

#include <functional>
#include <map>

// The name of the help folder beside the program.
inline constexpr const char* kHelpFolderName = "help";
// The page of the help folder shown when no topic is asked for.
inline constexpr const char* kHelpStartPage = "index.html";

class KV_EXPORT CHelpManager {
public:
    using TopicMap = std::map<int, CString>;
    // Receives a "file://" URL (percent-encoded bytes); true when it was opened.
    using Opener = std::function<bool(const CString& url)>;

    CHelpManager();
    CHelpManager(const CHelpManager&);
    CHelpManager& operator=(const CHelpManager&);
    virtual ~CHelpManager();

    // The help folder beside the running program, when it exists.
    virtual void useApplicationHelpFile();
    // folder + "/" + fileName becomes the help folder when it is an existing
    // folder; an empty fileName or a missing folder change nothing.
    virtual void findHelpFile(const CString& folder, const CString& fileName);
    virtual void setHelpFile(const CString& path);
    virtual const CString& getHelpFile() const;

    // The context's page, or the start page for a context without a topic.
    virtual bool showHelp(int context);
    virtual bool showTopic(const CString& topic);
    virtual bool showContents();

    // The topic of the context, or an empty text.
    virtual CString getTopic(int context) const;
    // The "file://" URL of the topic's page in the help folder; empty while no
    // help folder is set (there is no page to name).
    virtual CString makeTopicUrl(const CString& topic);

    virtual void setTopics(const TopicMap& topics);
    virtual void addTopic(int context, const CString& topic);
    virtual void setTopic(const std::pair<const int, CString>& entry);
    virtual void clearTopics();

    // Replaces how pages are opened (tests); an empty opener restores the default.
    void setOpener(Opener opener);

private:
    bool _open(const CString& url) const;

    CString m_helpFile;  // the help folder, without a trailing "/"
    TopicMap m_topics;
    Opener m_opener;     // copied with the manager
};
