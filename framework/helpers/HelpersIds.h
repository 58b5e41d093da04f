// HelpersIds: the identities of the general helpers library that several of
// its classes share: the application id, the class ids and the enumerations of
// the library. Interface ids live with their interfaces.
#pragma once

#include <com/Com.h>

inline constexpr GUID LIBID_ZibHelpersLib = KvGuid("{1E7FF3C4-320D-4878-B1A0-B5417528F04B}");
inline constexpr GUID APPID_ZibHelpers = KvGuid("{429C8F37-CCA8-4253-A8BA-3F3BD02C6AE0}");

inline constexpr CLSID CLSID_FileSystem = KvGuid("{58F09092-560F-4455-B72B-43BDCD0FF680}");
inline constexpr CLSID CLSID_I18N = KvGuid("{9B616102-7418-48E8-9423-BA98241AB572}");
inline constexpr CLSID CLSID_codePages = KvGuid("{62A7991D-1A64-4941-8051-B60288EECB2D}");
inline constexpr CLSID CLSID_codePageInfo = KvGuid("{85646CA7-983A-48A6-9275-709A9980CFE0}");
inline constexpr CLSID CLSID_charsetInfo = KvGuid("{4EA959C2-D2E9-4942-9B8E-022AAB2DB9F8}");
inline constexpr CLSID CLSID_ShellService = KvGuid("{A9647086-D13F-44FF-A36B-E90943C5046F}");
inline constexpr CLSID CLSID_XFile = KvGuid("{4202544E-88A4-43C4-ADC8-F2AAA9990082}");
inline constexpr CLSID CLSID_NobraClipboard = KvGuid("{FAFD09C3-D6CC-46A5-9F2B-D84B3A110534}");
inline constexpr CLSID CLSID_XFolder = KvGuid("{CD9B2A72-4CB8-4DBF-A575-ADCBB6B206E9}");
inline constexpr CLSID CLSID_OmnivellAbout = KvGuid("{61A0DA26-FF22-40CC-A940-B42FB766137F}");

// The kinds of text a conversion works on (tagEConversionDataType).
enum tagEConversionDataType : LONG { CDT_TEXT = 1, CDT_HTML = 2, CDT_XML = 3 };
// The parts of a URL (tagEUrlPart).
enum tagEUrlPart : LONG { UP_HOST = 1, UP_PWD = 2, UP_PORT = 3, UP_QUERY = 4, UP_SCHEME = 5, UP_USER = 6 };
