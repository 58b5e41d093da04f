// MessageBoxService: the one road of every message box, so tests can answer
// them. On the user-interface thread the installed handler answers (by default
// a QMessageBox owned by the active window); off that thread nothing is shown:
// the text is logged (qWarning) and the box's default button is the answer.
//
// Choices for this system: the user-interface thread is the thread of the
// QCoreApplication, or the process's main thread while there is none; without
// a QApplication the standard handler logs and answers the default button too.
#pragma once

#include "KvExport.h"
#include "WinTypes.h"

#include <functional>
#include <string>

// Buttons (the low four bits of the type).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct KvMessageBoxRequest {
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    UINT type = MB_OK;   // MB_ buttons | icon | default button
};
// Answers a request with one of the ID answers of its buttons.
using KvMessageBoxHandler = std::function<int(const KvMessageBoxRequest&)>;

// Shows (or, off the user-interface thread, logs) a message box and answers the
// button chosen. Any thread.
KV_EXPORT int KvMessageBox(const char* text, const char* caption, UINT type);
// Replaces the handler used on the user-interface thread; an empty handler
// restores the standard dialog. Answers the previous handler (empty: standard).
KV_EXPORT KvMessageBoxHandler KvSetMessageBoxHandler(KvMessageBoxHandler handler);
// The answer of the default button of a box of that type.
KV_EXPORT int KvMessageBoxDefaultAnswer(UINT type);
// True on the thread that may show windows (see the header comment).
KV_EXPORT bool KvIsUserInterfaceThread();
