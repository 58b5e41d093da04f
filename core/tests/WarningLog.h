// CWarningLog: the Qt log lines (warnings and the rest) of a scope, as the log
// gets them, for tests that look for a diagnostic. Any thread may log.
#pragma once

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

class CWarningLog {
public:
    CWarningLog() { m_previous = qInstallMessageHandler(&CWarningLog::s_handle); }
    ~CWarningLog()
    {
        qInstallMessageHandler(m_previous);
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
    }
    CWarningLog(const CWarningLog&) = delete;
    CWarningLog& operator=(const CWarningLog&) = delete;

    int countOf(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        int count = 0;
        for (const std::string& line : s_lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // The lines that hold the text, in the order they came.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::vector<std::string> found;
        for (const std::string& line : s_lines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    static void s_handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.push_back(text.toStdString());
    }

    QtMessageHandler m_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_lines;
};

