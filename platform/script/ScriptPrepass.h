// ScriptPrepass: the JScript compatibility pass run over script text before
// Duktape compiles it. It keeps every line where it was (errors report the
// lines the author wrote): `function item::event(...)` handlers are renamed to
// plain functions and recorded for connection, `@cc_on` / `@set` lines are blanked.
// Pure text work; any thread.
#pragma once

#include <KvExport.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One `function item::event(...)` handler found in the text.
struct ScriptEventHandler {
    std::u16string item;     // the named item, as written (names are case-sensitive)
    std::u16string event;    // the event's name, bound by name to the item's source interface
    std::u16string function; // the global function the declaration now defines
    std::size_t line = 0;    // zero-based line of the declaration in the text
};

struct ScriptPrepassResult {
    std::u16string text; // same number of lines as the source
    std::vector<ScriptEventHandler> handlers;
};

// The renamed function is `item$$event`: two characters replace the "::", so
// the rest of the line keeps its columns. Text inside strings, comments and
// regular expression literals is left alone.
KV_EXPORT ScriptPrepassResult prepareJScriptText(std::u16string_view source);
