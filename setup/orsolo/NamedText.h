// NamedText: texts from translations and installer variables with named
// placeholders ("{app}", "{folder}", "{bits}") filled in one pass. Such a
// text is never used as a printf format: a stray "%" or an unknown
// placeholder stays as it is, and a filled value is not looked at again.
#pragma once

#include <QString>

#include <utility>
#include <vector>

using NamedValues = std::vector<std::pair<QString, QString>>;

QString fillNamedText(const QString& text, const NamedValues& values);
