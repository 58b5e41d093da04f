// Fuzz entry point of dialog event messages: any bytes as the UTF-16 XML
// another process sends a dialog window, parsed and queued by an event inbox
// and run against a table with a "shutdown" handler.
#include <framework/dialogs/CNobraEventHandler.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<DialogEvent> event = ParseDialogEvent(data, size);
    if (event && event->name.find(u'\0') != std::u16string::npos)
        std::abort(); // a name never carries the terminating zero
    CNobraEventHandler inbox;
    int runs = 0;
    inbox.addHandler(u"shutdown", [&runs](const std::vector<std::u16string>&) { ++runs; });
    bool acknowledged = false;
    if (inbox.receiveEvent(data, size, [&acknowledged](bool) { acknowledged = true; }) != event.has_value())
        std::abort(); // the inbox takes exactly what parses
    inbox.dispatchNextEvent();
    if (event && !acknowledged)
        std::abort(); // every accepted event releases its sender
    return 0;
}
