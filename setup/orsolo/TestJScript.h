// TestJScript: the script engine's version test (result control 504,
// warning 704): the "JScript" engine is made through COM with a minimal
// site, and its global functions ScriptEngineMajorVersion and
// ScriptEngineMinorVersion are called through its script dispatch; passes
// above 5.5 (major above 5, or 5 with a minor above 5). Needs COM started on
// the thread (EntryPoint0 does).
#pragma once

#include "CSysTest.h"

#include <optional>

class TestJScript : public CSysTest {
public:
    TestJScript() : CSysTest(504, 704) {}

protected:
    bool run() override;
};
