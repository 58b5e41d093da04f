// CRecordingMessageBoxes: while it lives, the message boxes of the
// user-interface thread are recorded instead of shown, and each is answered
// with its default button. Reads like the vector of the requests seen.
#pragma once

#include <MessageBoxService.h>

#include <cstddef>
#include <utility>
#include <vector>

class CRecordingMessageBoxes {
public:
    CRecordingMessageBoxes()
        : m_previous(KvSetMessageBoxHandler([this](const KvMessageBoxRequest& request) {
              m_requests.push_back(request);
              return KvMessageBoxDefaultAnswer(request.type);
          }))
    {
    }
    ~CRecordingMessageBoxes() { KvSetMessageBoxHandler(std::move(m_previous)); }
    CRecordingMessageBoxes(const CRecordingMessageBoxes&) = delete;
    CRecordingMessageBoxes& operator=(const CRecordingMessageBoxes&) = delete;

    std::size_t size() const { return m_requests.size(); }
    bool empty() const { return m_requests.empty(); }
    const KvMessageBoxRequest& front() const { return m_requests.front(); }
    const KvMessageBoxRequest& back() const { return m_requests.back(); }
    const KvMessageBoxRequest& operator[](std::size_t index) const { return m_requests[index]; }
    auto begin() const { return m_requests.begin(); }
    auto end() const { return m_requests.end(); }
    void clear() { m_requests.clear(); }

private:
    std::vector<KvMessageBoxRequest> m_requests;
    KvMessageBoxHandler m_previous;
};
