// CodePageTable: the Windows code pages this library converts, with their
// iconv names, descriptions and charset names, and the charset aliases that
// documents and detection name. Read-only data, any thread.
#pragma once

#include <WinTypes.h>

#include <string_view>
#include <vector>

struct CodePageRecord {
    UINT codePage;
    UINT familyCodePage;
    const char* description;
    const char* webCharset;
    const char* headerCharset;
    const char* bodyCharset;
    BYTE windowsCharset; // the GDI charset number
    const char* iconvName;
};

// The record of a code page, null when the table does not know it.
const CodePageRecord* findCodePage(UINT codePage);
// The code page a charset name stands for (case ignored: "windows-1251",
// "utf-8", "latin1", uchardet's "WINDOWS-1252", ...); 0 for an unknown name.
UINT codePageOfCharset(std::string_view charset);
// Every record, in the order codePages lists them.
const std::vector<CodePageRecord>& allCodePages();
