// CNobraEventHandler: parsing, queueing and running dialog event messages.
#include "CNobraEventHandler.h"

#include <TextConv.h>
#include <xml/XmlDocument.h>

#include <QMetaObject>
#include <QString>

namespace {

// Turns the bytes of an event message into a DialogEvent, queues it and later runs its handler
// from the event loop. receiveEvent parses, settles who is acknowledged when, and posts one
// dispatchNextEvent per queued message. Each dispatch takes the front of the queue, so order of
// arrival is kept. Handler names pass through the same lowering when stored and when looked up.
std::u16string s_lower(const std::u16string& text)
{
    const QString lowered = QString::fromStdU16String(text).toLower();
    return lowered.toStdU16String();
}

// An automation boolean: "true"/"false" in any case, or a number (non-zero is true).
bool s_truth(const CString& text)
{
    const QString value = toQString(text.GetString()).trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    const double n = value.toDouble(&number);
    // "1" and "-0.5" give true; "0", "yes" and an empty text give false.
    return number && n != 0;
}

} // namespace

std::optional<DialogEvent> ParseDialogEvent(const unsigned char* data, std::size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    std::u16string text;
    // Joins the low byte first, so 41 00 becomes 0x0041; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    XmlDocument dom;
    if (text.empty() || !dom.loadXML(CString(utf16ToUtf8(text).c_str())))
        return std::nullopt;
    const XmlNode root = dom.documentElement();
    if (!root)
        return std::nullopt;
    DialogEvent event;
    if (root.hasAttribute("name"))
        event.name = utf8ToUtf16(std::string(root.getAttribute("name").GetString()));
    event.sync = root.hasAttribute("sync") && s_truth(root.getAttribute("sync"));
    // The path names the root element, so a root not called event yields no params, though its
    // name and sync are still read.
    for (const XmlNode& param : dom.selectNodes("event/param"))
        event.params.push_back(utf8ToUtf16(std::string(param.text().GetString())));
    return event;
}

void CNobraEventHandler::addHandler(const std::u16string& name, Handler handler)
{
    m_handlers[s_lower(name)] = std::move(handler);
}

bool CNobraEventHandler::receiveEvent(const unsigned char* data, std::size_t size,
                                      std::function<void(bool ran)> acknowledge)
{
    std::optional<DialogEvent> event = ParseDialogEvent(data, size);
    if (!event)
        return false;
    // An asynchronous sender is answered before the event is queued; a synchronous one keeps its
    // callback in the event until dispatch or destruction.
    if (!event->sync && acknowledge)
        acknowledge(false); // the sender waits for nothing more
    else
        event->acknowledge = std::move(acknowledge);
    m_queue.push_back(std::move(*event));
    // The posted call is bound to this object, so Qt discards it if the inbox is destroyed first.
    QMetaObject::invokeMethod(this, [this] { dispatchNextEvent(); }, Qt::QueuedConnection);
    return true;
}

void CNobraEventHandler::dispatchNextEvent()
{
    if (m_queue.empty())
        return;
    // Taken off the queue before the handler runs, so a handler that spins a nested event loop
    // cannot run the same event twice.
    DialogEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    const auto it = m_handlers.find(s_lower(event.name));
    if (it != m_handlers.end())
        it->second(event.params);
    if (event.acknowledge)
        event.acknowledge(true);
}

CNobraEventHandler::~CNobraEventHandler()
{
    // Synchronous senders still waiting are told false, or they would get no answer.
    for (DialogEvent& event : m_queue)
        if (event.acknowledge)
            event.acknowledge(false);
}
