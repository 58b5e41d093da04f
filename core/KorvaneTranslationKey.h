// KorvaneTranslationKey: the key of one of the program's own texts in its
// translation table, "Korvane.[<id>][93D4B40D-EDD6-4941-9B10-3012D74C2C86]".
// KORVANE_KEY for an id written in the code (a literal, so the key is one too),
// korvaneKey for an id known only at run time. Header only; any thread.
#pragma once

#include <CString.h>

// the table's section of the program's texts
#define KORVANE_KEY_SECTION "93D4B40D-EDD6-4941-9B10-3012D74C2C86"
#define KORVANE_KEY(id) "Korvane.[" id "][" KORVANE_KEY_SECTION "]"

inline CString korvaneKey(const char* id)
{
    return CString("Korvane.[") + id + "][" KORVANE_KEY_SECTION "]";
}
