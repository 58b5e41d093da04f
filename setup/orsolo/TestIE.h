// TestIE: the shell library's version test (result control 503, warning
// 703): passes above 5.49 (major above 5, or 5 with a minor above 49).
#pragma once

#include "CSysTest.h"

class TestIE : public CSysTest {
public:
    TestIE() : CSysTest(503, 703) {}

protected:
    bool run() override;
};
