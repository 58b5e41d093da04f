// TestWindows: the system test that passes when the operating system's major
// version is above 4 (result control 501, no warning).
#pragma once

#include "CSysTest.h"

class TestWindows : public CSysTest {
public:
    TestWindows() : CSysTest(501, kNoWarning) {}

protected:
    bool run() override;
};
