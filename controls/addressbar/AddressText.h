// AddressText: what the edit mode makes of a typed location before the support
// object carries it out: blanks and surrounding quotes dropped, "~" and
// environment variables expanded here (never by a shell), any length kept.
// Pure functions over an injectable environment; any thread.
#pragma once

#include <QString>

#include <functional>
#include <optional>

// The value of an environment variable; nullopt when it is not set.
using KvEnvironmentLookup = std::function<std::optional<QString>(const QString& name)>;

// The process's own environment.
KvEnvironmentLookup kvProcessEnvironment();

// The text to carry out; nullopt when nothing is left to carry out.
// - blanks are trimmed at both ends; a text that begins and ends with '"' loses
//   every '"' at both ends;
// - "~" alone or "~/..." at the start stands for $HOME (left as typed when HOME is unset);
// - "$NAME" and "${NAME}" are replaced by the variable's value; a variable that
//   is not set is left as typed, so names with "$" in them still work;
// - a relative text is taken from the current folder when one is given.
std::optional<QString> normalizeAddressText(const QString& typed, const KvEnvironmentLookup& environment,
                                            const QString& currentFolder = QString());
