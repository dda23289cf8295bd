// SPDX-License-Identifier: MIT
#include "core/Quoting.h"

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>

namespace saverhost {

namespace {

// One character of the text: its bytes, and whether a terminal shows it as
// itself (a control character or a byte of no UTF-8 character does not).
struct Unit {
	std::string_view bytes;
	bool printable;
};

// Whether a character beyond ASCII is one a terminal shows, by the C.UTF-8
// locale's classes whatever the user's locale: names are UTF-8 here.
bool PrintableWide(char32_t code)
{
	static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
	if (utf8 == static_cast<locale_t>(nullptr))
		return code >= 0xa0 && code != 0xfffe && code != 0xffff;
	return iswprint_l(static_cast<wint_t>(code), utf8) != 0;
}

// The length of the UTF-8 character at the start of text, or 0 where it is
// none (a stray byte, a character cut short, an overlong form, a surrogate).
size_t CharacterLength(std::string_view text, char32_t* code)
{
	const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
	const unsigned char lead = byte(0);
	size_t length = 0;
	char32_t value = 0;
	char32_t least = 0;
	if (lead >= 0xc2 && lead <= 0xdf) {
		length = 2, value = lead & 0x1f, least = 0x80;
	} else if (lead >= 0xe0 && lead <= 0xef) {
		length = 3, value = lead & 0x0f, least = 0x800;
	} else if (lead >= 0xf0 && lead <= 0xf4) {
		length = 4, value = lead & 0x07, least = 0x10000;
	} else {
		return 0;
	}
	if (text.size() < length)
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((byte(i) & 0xc0) != 0x80)
			return 0;
		value = (value << 6) | (byte(i) & 0x3f);
	}
	if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
		return 0;
	*code = value;
	return length;
}

Unit NextUnit(std::string_view text)
{
	const unsigned char first = static_cast<unsigned char>(text[0]);
	if (first < 0x80)
		return {text.substr(0, 1), first >= 0x20 && first < 0x7f};
	char32_t code = 0;
	const size_t length = CharacterLength(text, &code);
	if (length == 0)
		return {text.substr(0, 1), false};
	return {text.substr(0, length), PrintableWide(code)};
}

// A byte as the escapes of $'...' write it.
void AppendEscape(std::string& out, unsigned char byte)
{
	static const char kLetters[] = "abtnvfr";
	out += '\\';
	if (byte >= '\a' && byte <= '\r') {
		out += kLetters[byte - '\a'];
		return;
	}
	out += static_cast<char>('0' + (byte >> 6));
	out += static_cast<char>('0' + ((byte >> 3) & 7));
	out += static_cast<char>('0' + (byte & 7));
}

// A character a shell would read as more than itself, where it stands.
bool ShellSpecial(char c, size_t at, size_t size)
{
	switch (c) {
	case ' ': case '!': case '"': case '$': case '&': case '\'': case '(': case ')': case '*':
	case ';': case '<': case '=': case '>': case '?': case '[': case '\\': case '^': case '`':
	case '|':
		return true;
	case '#': case '~':
		return at == 0;
	case '{': case '}':
		return size == 1;
	default:
		return false;
	}
}

// A character that stands for itself inside double quotes as a shell and C
// read them both.
bool PlainInDoubleQuotes(const Unit& unit, size_t at)
{
	const char c = unit.bytes[0];
	if (unit.bytes.size() > 1)
		return unit.printable;
	if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
		return true;
	switch (c) {
	case '%': case '+': case ',': case '-': case '.': case '/': case ':': case '@': case ']':
	case '_': case ' ': case '\'':
		return true;
	case '#': case '~':
		return at == 0;
	default:
		return false;
	}
}

// In single quotes, each run of characters a terminal does not show as
// $'...' between them.
std::string SingleQuoted(std::string_view name)
{
	std::string out = "'";
	bool escaping = false;
	for (size_t at = 0; at < name.size();) {
		const Unit unit = NextUnit(name.substr(at));
		if (!unit.printable) {
			if (!escaping)
				out += "'$'";
			escaping = true;
			for (char byte : unit.bytes)
				AppendEscape(out, static_cast<unsigned char>(byte));
		} else if (unit.bytes[0] == '\'') {
			out += "'\\''";
			escaping = false;
		} else {
			if (escaping)
				out += "''";
			escaping = false;
			out += unit.bytes;
		}
		at += unit.bytes.size();
	}
	return out + "'";
}

}  // namespace

std::string QuotedName(std::string_view name)
{
	if (name.empty())
		return "''";
	bool quote = false;
	bool singleQuote = false;
	bool doubleQuotesServe = true;
	for (size_t at = 0; at < name.size();) {
		const Unit unit = NextUnit(name.substr(at));
		if (!unit.printable || (unit.bytes.size() == 1 && ShellSpecial(unit.bytes[0], at, name.size())))
			quote = true;
		if (unit.bytes[0] == '\'')
			singleQuote = true;
		if (!PlainInDoubleQuotes(unit, at))
			doubleQuotesServe = false;
		at += unit.bytes.size();
	}
	if (!quote)
		return std::string(name);
	if (singleQuote && doubleQuotesServe) {
		// Appended, not added up: GCC 12 at -O3 warns of an overlap that
		// cannot be in "\"" + std::string(name).
		std::string quoted(1, '"');
		quoted.append(name);
		quoted += '"';
		return quoted;
	}
	return SingleQuoted(name);
}

std::string QuotedText(std::string_view text)
{
	for (size_t at = 0; at < text.size();) {
		const Unit unit = NextUnit(text.substr(at));
		if (!unit.printable)
			return QuotedName(text);
		at += unit.bytes.size();
	}
	return std::string(text);
}

std::string DoubleQuoted(std::string_view text)
{
	std::string out = "\"";
	for (size_t at = 0; at < text.size();) {
		const Unit unit = NextUnit(text.substr(at));
		if (!unit.printable) {
			for (char byte : unit.bytes)
				AppendEscape(out, static_cast<unsigned char>(byte));
		} else if (unit.bytes[0] == '"' || unit.bytes[0] == '\\') {
			out += '\\';
			out += unit.bytes[0];
		} else {
			out += unit.bytes;
		}
		at += unit.bytes.size();
	}
	return out + "\"";
}

std::string PrintableLine(std::string_view line)
{
	std::string out;
	out.reserve(line.size());
	for (size_t at = 0; at < line.size();) {
		const Unit unit = NextUnit(line.substr(at));
		if (unit.printable) {
			out += unit.bytes;
		} else {
			for (char byte : unit.bytes)
				AppendEscape(out, static_cast<unsigned char>(byte));
		}
		at += unit.bytes.size();
	}
	return out;
}

void SayLine(std::string_view line)
{
	// One write, so that lines of processes sharing stderr stay whole.
	const std::string text = "saverhost: " + PrintableLine(line) + "\n";
	std::fwrite(text.data(), 1, text.size(), stderr);
	std::fflush(stderr);
}

void Warn(std::string_view line)
{
	SayLine("warning: " + std::string(line));
}

}  // namespace saverhost
