// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_QUOTING_H
#define SAVERHOST_QUOTING_H

// Names and words from outside (file names, the command line, libraries'
// messages, an add-on's exceptions) as a message shows them, so that none can
// move the cursor, set the terminal's title or forge a line of its own. The
// forms are GNU ls's (--quoting-style=shell-escape, in a UTF-8 locale), which
// a user can paste back into a shell.

#include <string>
#include <string_view>

namespace saverhost {

// A file name: as it is when a shell would take it so, else in quotes, a
// control character or a byte of no UTF-8 character as $'\033'.
std::string QuotedName(std::string_view name);

// Text from outside: as it is while it holds nothing to escape, else quoted
// as a name.
std::string QuotedText(std::string_view text);

// A value in double quotes as C writes a string (ls's --quoting-style=c):
// a control character as \v or \033, a quote or backslash after a backslash.
std::string DoubleQuoted(std::string_view text);

// The last guard of every line saverhost writes: a control character or a
// byte of no UTF-8 character still left in it as \033 (what a message quoted
// is unchanged).
std::string PrintableLine(std::string_view line);

// Writes "saverhost: " and the line to stderr.
void SayLine(std::string_view line);

// Writes "saverhost: warning: " and the line to stderr.
void Warn(std::string_view line);

}  // namespace saverhost

#endif
