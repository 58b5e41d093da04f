// Test64bit: the bitness test (result control 502, warning 702): it always
// passes and records 64 when the installer variable "<DlgPlatform>" is
// exactly "x64", else 32; its verdict fills that number into the page text
// 102, whose "{bits}" placeholder it replaces.
#pragma once

#include "CSysTest.h"

#include <functional>
#include <string>

class Test64bit : public CSysTest {
public:
    using VariableReader = std::function<std::string(const char* name)>;
    explicit Test64bit(VariableReader readVariable) : CSysTest(502, 702), m_readVariable(std::move(readVariable)) {}

    void showResult(QWidget* page) override;
    int bits() const { return m_bits; }

protected:
    bool run() override;

private:
    VariableReader m_readVariable;
    int m_bits = 32;
};
