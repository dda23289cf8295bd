// SPDX-License-Identifier: MIT
#include "settings/SettingsStore.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/TextLines.h"

#include "io/FileKind.h"
#include "io/SharedFolders.h"
#include "io/StagedFile.h"

#include <TypeConstants.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saverhost {

namespace {

// Turns a flat BMessage into a text of "NAME TYPE VALUE" lines and back, and reads and writes such
// a text as a file. Reading goes from ReadSettingsFile through ParseSettings, which splits and
// trims the lines, to AddLine and AddValue, which check and store one value each. Writing goes
// from WriteSettingsFile through FormatSettings to FormatValue, and is complete as text before the
// disk is touched. Both directions share one table of type words, and a repeated name stands for a
// field with several values, in order.
struct TypeName {
	type_code code;
	const char* word;
};

// Searched by word when reading and by code when writing. A type added here also needs its case in
// AddValue and in FormatValue, or its fields are refused.
const TypeName kTypes[] = {
	{B_INT32_TYPE, "int32"},
	{B_INT64_TYPE, "int64"},
	{B_FLOAT_TYPE, "float"},
	{B_DOUBLE_TYPE, "double"},
	{B_BOOL_TYPE, "bool"},
	{B_STRING_TYPE, "string"},
};

// Null for a type the table lacks, which FormatSettings reports as a failure. AddLine asks only
// about fields it stored itself, so it gets a word.
const char* WordForType(type_code code)
{
	for (const TypeName& type : kTypes) {
		if (type.code == code)
			return type.word;
	}
	return nullptr;
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

// Wider than IsBlank, which separates the parts within a line: this one trims the line's ends,
// including the \r of a CRLF file, and rules out names when writing.
bool IsSpace(char c)
{
	return IsBlank(c) || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Bad text from the file for an error message: a short prefix of it, so
// that the message stays one short line; quoted, a control character shows
// as \033.
std::string Excerpt(const std::string& text)
{
	const size_t kMaxExcerpt = 40;
	size_t keep = std::min(text.size(), kMaxExcerpt);
	// Steps back over UTF-8 continuation bytes so that no character is cut in half: with a
	// two-byte character at bytes 39 and 40, keep drops from 40 to 39 and the whole character is
	// left out.
	while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
		keep--;
	std::string out = text.substr(0, keep);
	if (keep < text.size())
		out += "...";
	return out;
}

std::string Quoted(const std::string& text)
{
	return DoubleQuoted(Excerpt(text));
}

bool IsControl(char c)
{
	// Unsigned first: where char is signed, the bytes of a UTF-8 name would be negative and count
	// as below 0x20.
	unsigned char u = static_cast<unsigned char>(c);
	return u < 0x20 || u == 0x7f;
}

// The reasons a line is malformed are Failures of their own; ParseSettings
// puts the file and the line before them.

// Parses all of text as a number of type T.
template <typename T>
T ParseNumber(const std::string& text, const char* word)
{
	T value;
	const char* first = text.data();
	const char* last = first + text.size();
	// from_chars takes no leading space or plus sign and ignores the locale, so a file reads the
	// same under every language setting.
	std::from_chars_result result = std::from_chars(first, last, value);
	if (result.ec == std::errc::result_out_of_range)
		FailBadInput(QuotedText(Excerpt(text)) + " is out of range for " + word);
	// Stopping short of the end is refused as well, so "12x" does not pass as 12.
	if (result.ec != std::errc() || result.ptr != last)
		FailBadInput(Quoted(text) + " is not " + (word[0] == 'i' ? "an " : "a ") + word);
	return value;
}

// The value of a double-quoted string with \" \\ \n escapes, quotes included
// in text.
std::string ParseString(const std::string& text)
{
	if (text.empty() || text[0] != '"')
		FailBadInput("a string value must be in double quotes");
	std::string value;
	// Starts after the opening quote; the loop leaves i on the closing quote, or at text.size()
	// when there is none.
	size_t i = 1;
	for (; i < text.size(); i++) {
		char c = text[i];
		if (c == '"')
			break;
		if (c != '\\') {
			value.push_back(c);
			continue;
		}
		// A backslash as the last character has nothing to escape; i is then at the end, and the
		// text is refused as unterminated.
		if (++i == text.size())
			break;
		switch (text[i]) {
			case '"':
				value.push_back('"');
				break;
			case '\\':
				value.push_back('\\');
				break;
			case 'n':
				value.push_back('\n');
				break;
			default:
				FailBadInput("unknown escape " + QuotedText("\\" + std::string(1, text[i])) + " in a string (\\\", \\\\ or \\n)");
		}
	}
	if (i >= text.size())
		FailBadInput("unterminated string");
	if (i + 1 != text.size())
		FailBadInput("text after the closing quote");
	return value;
}

// Adds one value of a type, read from its text, under name.
status_t AddValue(BMessage* archive, const std::string& name, type_code code, const std::string& value)
{
	// Each Add call appends to what the name already holds, so repeated lines build up a field's
	// values in file order.
	switch (code) {
		case B_INT32_TYPE:
			return archive->AddInt32(name.c_str(), ParseNumber<int32>(value, "int32"));
		case B_INT64_TYPE:
			return archive->AddInt64(name.c_str(), ParseNumber<int64>(value, "int64"));
		case B_FLOAT_TYPE:
			return archive->AddFloat(name.c_str(), ParseNumber<float>(value, "float"));
		case B_DOUBLE_TYPE:
			return archive->AddDouble(name.c_str(), ParseNumber<double>(value, "double"));
		case B_BOOL_TYPE:
			if (value != "true" && value != "false")
				FailBadInput("a bool is true or false, not " + Quoted(value));
			return archive->AddBool(name.c_str(), value == "true");
		case B_STRING_TYPE:
			return archive->AddString(name.c_str(), ParseString(value).c_str());
		default:
			return B_ERROR;
	}
}

// Adds one "NAME TYPE VALUE" line's field to archive.
void AddLine(const std::string& line, BMessage* archive)
{
	// Expects a trimmed line that is not empty, so the name has at least one character. For "color
	// int32 5" the four positions become 5, 6, 11 and 12. The value runs to the end of the line
	// and keeps its inner spaces, which strings need.
	size_t nameEnd = 0;
	while (nameEnd < line.size() && !IsBlank(line[nameEnd]))
		nameEnd++;
	size_t typeStart = nameEnd;
	while (typeStart < line.size() && IsBlank(line[typeStart]))
		typeStart++;
	size_t typeEnd = typeStart;
	while (typeEnd < line.size() && !IsBlank(line[typeEnd]))
		typeEnd++;
	size_t valueStart = typeEnd;
	while (valueStart < line.size() && IsBlank(line[valueStart]))
		valueStart++;
	if (typeStart == typeEnd || valueStart == line.size())
		FailBadInput("expected NAME TYPE VALUE");
	const std::string name = line.substr(0, nameEnd);
	const std::string type = line.substr(typeStart, typeEnd - typeStart);
	const std::string value = line.substr(valueStart);
	// Such a name could not be written back as it was read.
	if (std::find_if(name.begin(), name.end(), IsControl) != name.end())
		FailBadInput("the name " + Quoted(name) + " holds a control character");

	type_code code = 0;
	for (const TypeName& known : kTypes) {
		if (type == known.word)
			code = known.code;
	}
	// Zero means that no word matched; none of the table's codes is zero.
	if (code == 0)
		FailBadInput("unknown type " + Quoted(type) + " (int32, int64, float, double, bool or string)");
	// A field holds values of one type only. Checking here lets the message name both types, where
	// AddValue would give just a status.
	type_code held;
	if (archive->GetInfo(name.c_str(), &held, nullptr) == B_OK && held != code)
		FailBadInput(Quoted(name) + " already holds " + WordForType(held) + " values, not " + type);

	if (AddValue(archive, name, code, value) != B_OK)
		FailBadInput("cannot store " + Quoted(name));
}

template <typename T>
std::string FormatNumber(T value)
{
	// The shortest text that reads back as the same value.
	char buffer[64];
	// 64 bytes are ample: the longest int64 takes 20 characters and the longest shortest-form
	// double 24.
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	return std::string(buffer, result.ptr);
}

// The reverse of ParseString. A newline has to be escaped, since a raw one would split the value
// over two lines.
std::string EscapeString(const char* value)
{
	std::string text = "\"";
	for (const char* p = value; *p != '\0'; p++) {
		if (*p == '"' || *p == '\\')
			text.push_back('\\');
		if (*p == '\n')
			text += "\\n";
		else
			text.push_back(*p);
	}
	return text + "\"";
}

// Returns false, with text untouched, when the value cannot be found or the type has no case here.
bool FormatValue(const BMessage& archive, const char* name, type_code type, int32 index,
	std::string* text)
{
	switch (type) {
		case B_INT32_TYPE: {
			int32 v;
			if (archive.FindInt32(name, index, &v) != B_OK)
				return false;
			*text = FormatNumber(v);
			return true;
		}
		case B_INT64_TYPE: {
			int64 v;
			if (archive.FindInt64(name, index, &v) != B_OK)
				return false;
			*text = FormatNumber(v);
			return true;
		}
		case B_FLOAT_TYPE: {
			float v;
			if (archive.FindFloat(name, index, &v) != B_OK)
				return false;
			*text = FormatNumber(v);
			return true;
		}
		case B_DOUBLE_TYPE: {
			double v;
			if (archive.FindDouble(name, index, &v) != B_OK)
				return false;
			*text = FormatNumber(v);
			return true;
		}
		case B_BOOL_TYPE: {
			bool v;
			if (archive.FindBool(name, index, &v) != B_OK)
				return false;
			*text = v ? "true" : "false";
			return true;
		}
		case B_STRING_TYPE: {
			const char* v;
			if (archive.FindString(name, index, &v) != B_OK)
				return false;
			*text = EscapeString(v);
			return true;
		}
	}
	return false;
}

std::string ErrnoText(int number)
{
	return std::strerror(number);
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

// An absolute XDG_CONFIG_HOME comes first, then HOME, then the password database's home folder.
// With HOME=/home/me and no XDG_CONFIG_HOME, the add-on "Foo" gets
// /home/me/.config/saverhost/Foo.settings.
std::string DefaultSettingsPath(const std::string& addonName)
{
	std::string base;
	// The base directory rules: a relative value is to be ignored, not taken
	// from wherever the command happens to run.
	const char* config = std::getenv("XDG_CONFIG_HOME");
	if (config != nullptr && *config == '/')
		base = config;
	else {
		const char* home = std::getenv("HOME");
		if (home == nullptr || *home == '\0') {
			struct passwd* entry = getpwuid(getuid());
			home = entry != nullptr ? entry->pw_dir : nullptr;
		}
		if (home == nullptr || *home == '\0')
			FailBadInput("no home folder for the settings file (give --settings FILE)");
		base = std::string(home) + "/.config";
	}
	return base + "/saverhost/" + addonName + ".settings";
}

// Replaces whatever archive held. It is emptied again before a malformed line is reported, so a
// caller that catches the Failure never sees half a file's settings.
void ParseSettings(const std::string& text, const std::string& fileName, BMessage* archive)
{
	archive->MakeEmpty();
	// Editors on some systems start a UTF-8 file with a byte-order mark.
	const size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
	int lineNumber = 0;
	for (std::string_view piece : SplitLines(std::string_view(text).substr(start))) {
		std::string line(piece);
		// Counted before blank lines and comments are skipped, so that the number matches what an
		// editor shows.
		lineNumber++;

		const std::string where = QuotedName(fileName) + ":" + std::to_string(lineNumber) + ": ";
		// Names and strings are stored as C strings, which a NUL would silently cut short.
		if (line.find('\0') != std::string::npos) {
			archive->MakeEmpty();
			FailBadInput(where + "the line holds a NUL byte");
		}
		size_t first = 0;
		while (first < line.size() && IsSpace(line[first]))
			first++;
		size_t last = line.size();
		while (last > first && IsSpace(line[last - 1]))
			last--;
		line = line.substr(first, last - first);
		// Only a # that starts the trimmed line makes a comment; after a value it is part of that
		// value's text.
		if (line.empty() || line[0] == '#')
			continue;
		try {
			AddLine(line, archive);
		} catch (const Failure& reason) {
			archive->MakeEmpty();
			FailBadInput(where + reason.what());
		}
	}
}

void ReadSettingsFile(const std::string& path, BMessage* archive)
{
	archive->MakeEmpty();
	const std::string cannot = QuotedName(path) + ": cannot read the settings file: ";
	// Without blocking: a FIFO or a device is refused below, not waited on.
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	if (fd < 0) {
		// A file that does not exist is no failure: the archive stays empty.
		if (errno == ENOENT)
			return;
		FailBadInput(cannot + ErrnoText(errno));
	}
	struct stat st;
	// Asks about the open descriptor, not the path, so the file checked is the one read even if
	// the path is replaced meanwhile.
	if (fstat(fd, &st) != 0) {
		// Saved first, because close may change errno.
		int number = errno;
		close(fd);
		FailBadInput(cannot + ErrnoText(number));
	}
	if (!S_ISREG(st.st_mode)) {
		close(fd);
		FailBadInput(cannot + "it is " + FileKind(st.st_mode) + ", not a regular file");
	}
	std::string text;
	char buffer[65536];
	for (;;) {
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n == 0)
			break;
		if (n < 0) {
			if (errno == EINTR)
				continue;
			int number = errno;
			close(fd);
			FailBadInput(cannot + ErrnoText(number));
		}
		text.append(buffer, static_cast<size_t>(n));
	}
	close(fd);
	ParseSettings(text, path, archive);
}

std::string FormatSettings(const BMessage& archive, const std::string& heading, const std::string& fileName)
{
	std::string out;
	for (std::string_view line : SplitLines(heading))
		out += "# " + std::string(line) + "\n";
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		std::string field = name;
		// The reader would take a leading # for a comment and end the name at a blank, so such
		// names are refused rather than written.
		bool readable = !field.empty() && field[0] != '#';
		for (char c : field)
			readable = readable && !IsSpace(c);
		if (!readable)
			FailBadInput(QuotedName(fileName) + ": cannot store the settings field " + Quoted(field)
				+ ": the name is empty, holds a space or starts with #");
		const char* word = WordForType(type);
		if (word == nullptr)
			FailBadInput(QuotedName(fileName) + ": cannot store the settings field " + Quoted(field)
				+ ": its type has no settings-file form");
		// One line a value: a field "size" holding 1 and 2 becomes "size int32 1" and "size int32
		// 2", which AddValue joins again.
		for (int32 index = 0; index < count; index++) {
			std::string value;
			if (!FormatValue(archive, name, type, index, &value))
				FailBadInput(QuotedName(fileName) + ": cannot read the settings field " + Quoted(field));
			out += field + " " + word + " " + value + "\n";
		}
	}
	return out;
}

// Takes no lock itself; a command that changes settings holds a SettingsLock from its read to the
// commit here.
void WriteSettingsFile(const BMessage& archive, const std::string& path, const std::string& heading)
{
	// Formatted first, so that a field with no text form fails before any folder or file is made.
	const std::string text = FormatSettings(archive, heading, path);

	namespace fs = std::filesystem;
	std::string resolved;
	// Has to come before create_directories, which would itself follow links in the path.
	if (std::optional<std::string> why = FollowLinksSafely(path, &resolved))
		FailBadInput(QuotedName(path) + ": " + *why);
	fs::path folder = fs::path(path).parent_path();
	// A bare file name has an empty parent, which create_directories would not accept.
	if (folder.empty())
		folder = ".";
	std::error_code ec;
	fs::create_directories(folder, ec);
	if (ec)
		FailBadInput(QuotedName(path) + ": cannot create the folder " + QuotedName(folder.string()) + ": " + ec.message());

	StagedFile staged(path, QuotedName(path) + ": cannot write the settings file: ");
	FILE* file = staged.Open();
	if (std::fwrite(text.data(), 1, text.size(), file) != text.size())
		staged.Fail(std::string("cannot write file: ") + ErrnoText(errno));
	// Until this the new text is only staged; the commit puts it in place in one rename, so
	// readers see the old file or the new one whole.
	staged.Commit();
}

}  // namespace saverhost
