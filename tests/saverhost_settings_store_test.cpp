// SPDX-License-Identifier: MIT
#include "FailureOf.h"
#include "settings/SettingsStore.h"

#include "SaverhostProcess.h"
#include "SettingsArchive.h"

#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>
#include <string>

using saverhost::FormatSettings;
using saverhost::ParseSettings;
using saverhost::ReadSettingsFile;
using saverhost::WriteSettingsFile;

using qktest::NamesIn;

// Each found value is asserted before it is compared, since a failed look-up would leave the local
// variable unset or holding the value of the look-up before.
TEST(SettingsStore, ReadsEveryTypeWithEscapesAndSeveralValues)
{
	// The lines differ in what surrounds a value: CRLF or LF endings, tabs or spaces between the
	// parts, blanks after a number. None of that may reach the archive, while blanks and a #
	// inside quotes must. A second line with the same name adds a value to that field.
	const std::string text =
		"# saverhost settings\r\n"
		"   # an indented comment\n"
		"\n"
		"  \t \n"
		"amplitude int32 24\n"
		"amplitude\tint32\t-2147483648   \n"
		"big int64 -9223372036854775808\n"
		"ratio float 0.1\n"
		"precise double 2.718281828459045\n"
		"on bool true\r\n"
		"off bool false\n"
		"title string \"say \\\"hi\\\" \\\\ back\\nslash\"\n"
		"title string \"\"\n"
		"spaced string \"  a  b # c  \"\n"
		"last int32 7";  // no final newline
	BMessage archive;
	ParseSettings(text, "f.settings", &archive);

	int32 i32;
	ASSERT_EQ(archive.FindInt32("amplitude", 0, &i32), B_OK);
	EXPECT_EQ(i32, 24);
	ASSERT_EQ(archive.FindInt32("amplitude", 1, &i32), B_OK);
	EXPECT_EQ(i32, INT32_MIN);
	// Two lines name amplitude, so indexes 0 and 1 exist and index 2 must fail rather than repeat
	// the last value.
	EXPECT_NE(archive.FindInt32("amplitude", 2, &i32), B_OK);
	int64 i64;
	ASSERT_EQ(archive.FindInt64("big", &i64), B_OK);
	EXPECT_EQ(i64, INT64_MIN);
	float f;
	ASSERT_EQ(archive.FindFloat("ratio", &f), B_OK);
	// No tolerance: the decimal text has to round to the same float as the literal.
	EXPECT_EQ(f, 0.1f);
	double d;
	ASSERT_EQ(archive.FindDouble("precise", &d), B_OK);
	EXPECT_EQ(d, 2.718281828459045);
	bool b;
	ASSERT_EQ(archive.FindBool("on", &b), B_OK);
	EXPECT_TRUE(b);
	ASSERT_EQ(archive.FindBool("off", &b), B_OK);
	EXPECT_FALSE(b);
	const char* s;
	ASSERT_EQ(archive.FindString("title", 0, &s), B_OK);
	EXPECT_STREQ(s, "say \"hi\" \\ back\nslash");
	ASSERT_EQ(archive.FindString("title", 1, &s), B_OK);
	EXPECT_STREQ(s, "");
	ASSERT_EQ(archive.FindString("spaced", &s), B_OK);
	EXPECT_STREQ(s, "  a  b # c  ");
	ASSERT_EQ(archive.FindInt32("last", &i32), B_OK);
	EXPECT_EQ(i32, 7);

	// Fields keep the order of their first line.
	char* name;
	ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, 0, &name, NULL), B_OK);
	EXPECT_STREQ(name, "amplitude");
	// The index counts names, not lines. The second amplitude and the second title share an index
	// with their first, so the order is amplitude 0, big 1, ratio 2, precise 3, on 4, off 5, title
	// 6, spaced 7, last 8.
	ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, 8, &name, NULL), B_OK);
	EXPECT_STREQ(name, "last");
}

TEST(SettingsStore, CommentsAndBlankLinesOnlyGiveAnEmptyArchive)
{
	BMessage archive;
	// The last line has no blank after its #. It must be taken for a comment and not for a field
	// called "#amplitude".
	ParseSettings("# nothing\n\n   \n#amplitude int32 3\n", "f", &archive);
	EXPECT_TRUE(archive.IsEmpty());
}

// The text is a whole settings file; the error is the complete message, with file name and line
// number, not a part to search for.
struct MalformedCase {
	const char* text;
	const char* error;
};

TEST(SettingsStore, AMalformedLineNamesFileLineAndReason)
{
	const MalformedCase cases[] = {
		{"amplitude int32\n", "s.settings:1: expected NAME TYPE VALUE"},
		{"amplitude\n", "s.settings:1: expected NAME TYPE VALUE"},
		{"# fine\n\namplitude int32 99999999999\n", "s.settings:3: 99999999999 is out of range for int32"},
		{"a int32 2147483648\n", "s.settings:1: 2147483648 is out of range for int32"},
		{"a int32 -2147483649\n", "s.settings:1: -2147483649 is out of range for int32"},
		{"a int64 9223372036854775808\n", "s.settings:1: 9223372036854775808 is out of range for int64"},
		{"a float 1e39\n", "s.settings:1: 1e39 is out of range for float"},
		{"a double 1e999\n", "s.settings:1: 1e999 is out of range for double"},
		{"a int32 12abc\n", "s.settings:1: \"12abc\" is not an int32"},
		{"a int32 1.5\n", "s.settings:1: \"1.5\" is not an int32"},
		{"a int32 1 2\n", "s.settings:1: \"1 2\" is not an int32"},
		{"a int32 0x10\n", "s.settings:1: \"0x10\" is not an int32"},
		{"a double two\n", "s.settings:1: \"two\" is not a double"},
		{"a bool yes\n", "s.settings:1: a bool is true or false, not \"yes\""},
		{"a bool TRUE\n", "s.settings:1: a bool is true or false, not \"TRUE\""},
		{"a string abc\n", "s.settings:1: a string value must be in double quotes"},
		{"a string \"abc\n", "s.settings:1: unterminated string"},
		{"a string \"abc\\\"\n", "s.settings:1: unterminated string"},
		{"a string \"a\\tb\"\n", "s.settings:1: unknown escape \\t in a string (\\\", \\\\ or \\n)"},
		{"a string \"a\" b\n", "s.settings:1: text after the closing quote"},
		{"a uint8 1\n", "s.settings:1: unknown type \"uint8\" (int32, int64, float, double, bool or string)"},
		{"a int32 1\na string \"x\"\n", "s.settings:2: \"a\" already holds int32 values, not string"},
		{"ok int32 1\r\nbad int32 x\r\n", "s.settings:2: \"x\" is not an int32"},
		// A name that could not be written back as it was read.
		{"na\vme int32 1\n", "s.settings:1: the name \"na\\vme\" holds a control character"},
		{"a\x1b[2Jb int32 1\n", "s.settings:1: the name \"a\\033[2Jb\" holds a control character"},
	};
	for (const MalformedCase& c : cases) {
		BMessage archive;
		EXPECT_EQ(qktest::FailureOf([&]() { ParseSettings(c.text, "s.settings", &archive); }), c.error) << c.text;
		// A failure on a later line must not leave the earlier fields behind: with "ok int32 1"
		// before the bad line, the archive is still empty.
		EXPECT_TRUE(archive.IsEmpty()) << c.text;
	}

	BMessage archive;
	// The length is given because a string made from the literal alone would end at the NUL. The
	// 15 bytes are the 11 up to and including x, the NUL, y, the closing quote and the newline.
	EXPECT_EQ(qktest::FailureOf([&]() { ParseSettings(std::string("a string \"x\0y\"\n", 15), "s", &archive); }),
		"s:1: the line holds a NUL byte");

	// A huge bad value is quoted by a short prefix only.
	const std::string huge(1 << 20, '7');
	// The million digits stand in turn as a malformed number, a number out of range, a bad bool, a
	// type, and a name used with two types, so each message that quotes its input has to shorten
	// it.
	for (const std::string& line : {"a int32 x" + huge, "a int32 " + huge, "a bool " + huge,
		     "a " + huge + " 1", huge + " int32 1\n" + huge + " string \"s\""}) {
		const std::string error = qktest::FailureOf([&]() { ParseSettings(line + "\n", "s", &archive); });
		EXPECT_NE(error, "");
		EXPECT_LT(error.size(), 160u) << error.substr(0, 200);
		EXPECT_NE(error.find("7777..."), std::string::npos) << error.substr(0, 200);
	}
}

TEST(SettingsStore, ALeadingByteOrderMarkIsSkipped)
{
	BMessage archive;
	// The literal is split after the mark because a hex escape takes in as many hex digits as
	// follow, and the a of amplitude is one. If the mark were kept, it would become part of the
	// first name and the look-up of amplitude would fail.
	ParseSettings("\xEF\xBB\xBF" "amplitude int32 3\npause int32 4\n", "f", &archive);
	int32 value = 0;
	EXPECT_EQ(archive.FindInt32("amplitude", &value), B_OK);
	EXPECT_EQ(value, 3);
	EXPECT_EQ(archive.CountNames(B_ANY_TYPE), 2);
}

TEST(SettingsStore, ManyNamesReadInOrderWithTheirValues)
{
	// Tens of thousands of names: each look-up of the archive must not
	// walk all those before it (the benchmark times it).
	const int kNames = 80000;
	std::string text;
	for (int i = 0; i < kNames; i++)
		text += "name" + std::to_string(i) + " int32 " + std::to_string(i) + "\n";
	// A second value for an early name, after all the others: it must join field 7 and not become
	// name number 80001.
	text += "name7 int32 -7\n";
	BMessage archive;
	ParseSettings(text, "f", &archive);
	ASSERT_EQ(archive.CountNames(B_ANY_TYPE), kNames);
	// The first name, the one with two values, one from the middle and the last.
	for (int i : {0, 7, 41234, kNames - 1}) {
		char* name;
		int32 count = 0, value = -1;
		ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, NULL, &count), B_OK);
		EXPECT_EQ(std::string(name), "name" + std::to_string(i));
		EXPECT_EQ(count, i == 7 ? 2 : 1);
		EXPECT_EQ(archive.FindInt32(name, &value), B_OK);
		EXPECT_EQ(value, i);
	}
	int32 second = 0;
	EXPECT_EQ(archive.FindInt32("name7", 1, &second), B_OK);
	EXPECT_EQ(second, -7);
	std::string written;
	written = FormatSettings(archive, "", "f");
	// Sizes are compared, not texts: the archive holds -7 with the first value of name7 and not
	// where its line stood, so the order may differ while the lines add up to the same length.
	// This also shows that an empty heading adds no line.
	EXPECT_EQ(written.size(), text.size());
}

TEST(SettingsStore, AMissingFileIsAnEmptyArchiveAndAFolderIsAnError)
{
	qktest::ScratchFolder folder;
	BMessage archive;
	// A value from before the read, to show that a missing file empties the archive instead of
	// leaving it as it was.
	archive.AddInt32("stale", 1);
	ReadSettingsFile(folder / "none.settings", &archive);
	EXPECT_TRUE(archive.IsEmpty());

	std::string error = qktest::FailureOf([&]() { ReadSettingsFile(folder.Path(), &archive); });
	EXPECT_NE(error, "");
	// Searching backwards from position 0 can match at the start alone, so this tests for a
	// prefix. What follows it is the system's reason, which is not compared.
	EXPECT_EQ(error.rfind(folder.Path() + ": cannot read the settings file: ", 0), 0u) << error;

	qktest::WriteAll(folder / "bad.settings", "amplitude int32 3\npause int32 x\n");
	error = qktest::FailureOf([&]() { ReadSettingsFile(folder / "bad.settings", &archive); });
	EXPECT_NE(error, "");
	// The / binds tighter than the +, so the path is joined first and the line number added to it.
	// A malformed line is reported without the "cannot read" words used for a file that does not
	// open.
	EXPECT_EQ(error, folder / "bad.settings" + ":2: \"x\" is not an int32");
}

TEST(SettingsStore, WritesTheDocumentedFormat)
{
	BMessage archive = qktest::Archive(24, 8, 5);
	const std::string text = FormatSettings(archive, "saverhost settings for QK_Quaver", "f");
	EXPECT_EQ(text,
		"# saverhost settings for QK_Quaver\n"
		"amplitude int32 24\n"
		"frequency int32 8\n"
		"pause int32 5\n");
}

TEST(SettingsStore, WhatIsWrittenReadsBackTheSame)
{
	BMessage archive;
	archive.AddInt32("amplitude", -3);
	archive.AddInt32("amplitude", INT32_MAX);
	archive.AddInt64("big", INT64_MIN);
	archive.AddFloat("tenth", 0.1f);
	// The literal rounds to the smallest float above zero. C library conversions may flag such a
	// result as a range error, and the reader must not refuse it as it refuses 1e39.
	archive.AddFloat("tiny", 1e-45f);
	archive.AddDouble("third", 1.0 / 3.0);
	archive.AddBool("on", true);
	// The newline has to be written as an escape, as it would end the line. The tab has to be
	// written as itself, since the reader knows no \t escape.
	archive.AddString("quote", "a \"b\" \\c\nd\te #f");
	archive.AddString("quote", "");

	qktest::ScratchFolder folder;
	// Neither folder exists yet, so the write has to make both.
	const std::string path = folder / "deeper/still/QK_Quaver.settings";
	WriteSettingsFile(archive, path, "heading");

	BMessage back;
	ReadSettingsFile(path, &back);
	std::string original, reread;
	original = FormatSettings(archive, "", "f");
	reread = FormatSettings(back, "", "f");
	// Equal texts alone would not show a loss that happens the same way in both formats, such as
	// too few digits; the checks below compare with the original values.
	EXPECT_EQ(reread, original);
	float f;
	ASSERT_EQ(back.FindFloat("tiny", &f), B_OK);
	EXPECT_EQ(f, 1e-45f);
	double d;
	ASSERT_EQ(back.FindDouble("third", &d), B_OK);
	EXPECT_EQ(d, 1.0 / 3.0);
	const char* s;
	ASSERT_EQ(back.FindString("quote", 0, &s), B_OK);
	EXPECT_STREQ(s, "a \"b\" \\c\nd\te #f");
	// The settings file stands alone in its folder: no temporary file stays after a successful
	// write.
	EXPECT_EQ(NamesIn(folder / "deeper/still"), std::vector<std::string>{"QK_Quaver.settings"});
}

TEST(SettingsStore, AFieldTheFileCannotHoldFailsAndKeepsTheOldFile)
{
	qktest::ScratchFolder folder;
	const std::string path = folder / "s.settings";
	qktest::WriteAll(path, "amplitude int32 3\n");

	BMessage rect;
	// A rectangle has none of the six types that the format knows, and the message has to name the
	// field.
	rect.AddRect("frame", BRect(0, 0, 1, 1));
	std::string error = qktest::FailureOf([&]() { WriteSettingsFile(rect, path, ""); });
	EXPECT_NE(error, "");
	EXPECT_NE(error.find("\"frame\""), std::string::npos) << error;

	BMessage spaced;
	// Read back, the line would have "two" as its name and "words" as its type.
	spaced.AddInt32("two words", 1);
	error = qktest::FailureOf([&]() { WriteSettingsFile(spaced, path, ""); });
	EXPECT_NE(error, "");
	BMessage comment;
	// Read back, the line would be a comment and the value would vanish without an error.
	comment.AddInt32("#hidden", 1);
	error = qktest::FailureOf([&]() { WriteSettingsFile(comment, path, ""); });
	EXPECT_NE(error, "");

	// Checked once after the three refusals: none of them may have touched the old file or left a
	// temporary one.
	EXPECT_EQ(qktest::ReadAll(path), "amplitude int32 3\n");
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"s.settings"});
}

TEST(SettingsStore, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
	qktest::ScratchFolder folder;
	const std::string path = folder / "s.settings";
	const std::string old = "amplitude int32 3\nfrequency int32 4\n";
	qktest::WriteAll(path, old);

	BMessage archive;
	// The shortest of these lines is 18 bytes, so the 16-byte limit is passed within the first
	// line; all 2000 come to 40890 bytes.
	for (int i = 0; i < 2000; i++)
		archive.AddInt32("amplitude", i);

	// A disk that fills up halfway through the write: files may not grow
	// past 16 bytes.
	std::string error;
	{
		// The limit lives in its own block, so that it covers the write and not the checks after
		// it. The old file, at 36 bytes, was written before it began.
		qktest::FileSizeLimit limit(16);
		error = qktest::FailureOf([&]() { WriteSettingsFile(archive, path, ""); });
	}

	EXPECT_EQ(error.rfind(path + ": cannot write the settings file: ", 0), 0u) << error;
	EXPECT_EQ(qktest::ReadAll(path), old);
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"s.settings"});
}

TEST(SettingsStore, ARenameOntoAFolderOrAFolderUnderAFileFails)
{
	qktest::ScratchFolder folder;
	BMessage archive;
	archive.AddInt32("amplitude", 5);

	std::filesystem::create_directory(folder / "taken");
	// With a file inside, the folder cannot be replaced as an empty one might be, and its content
	// shows whether it was touched.
	qktest::WriteAll(folder / "taken/inside", "kept");
	std::string error = qktest::FailureOf([&]() { WriteSettingsFile(archive, folder / "taken", ""); });
	EXPECT_NE(error, "");
	EXPECT_EQ(qktest::ReadAll(folder / "taken/inside"), "kept");
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"taken"});

	qktest::WriteAll(folder / "file", "kept");
	// The parent is a regular file, so no folder can be made there. The message must still begin
	// with the path that was asked for.
	error = qktest::FailureOf([&]() { WriteSettingsFile(archive, folder / "file/s.settings", ""); });
	EXPECT_NE(error, "");
	EXPECT_EQ(error.rfind(folder / "file/s.settings: ", 0), 0u) << error;
	EXPECT_EQ(qktest::ReadAll(folder / "file"), "kept");
}

// Ends the test program if a step blocks: a read that waits on a FIFO
// would otherwise never return.
class Deadline {
public:
	// SIGALRM ends the process by default, and alarm(0) cancels it. A process has one alarm, so a
	// second Deadline inside the life of a first would replace it.
	explicit Deadline(unsigned seconds) { alarm(seconds); }
	~Deadline() { alarm(0); }
};

TEST(SettingsStore, ASymlinkIsWrittenThroughAndKept)
{
	qktest::ScratchFolder folder;
	std::filesystem::create_directory(folder / "dotfiles");
	qktest::WriteAll(folder / "dotfiles/quaver", "amplitude int32 3\n");
	// This target is relative to the folder of the link, not to the working directory. The next
	// link has an absolute target that does not exist yet, and the write must create it.
	std::filesystem::create_symlink("dotfiles/quaver", folder / "s.settings");
	std::filesystem::create_symlink(folder / "dotfiles/later", folder / "dangling.settings");

	BMessage archive;
	archive.AddInt32("amplitude", 9);
	for (const char* link : {"s.settings", "dangling.settings"}) {
		SCOPED_TRACE(link);
		WriteSettingsFile(archive, folder / link, "");
		// Renaming a temporary file onto the link's own path would replace the link with a plain
		// file, so the writer has to work on the target.
		EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
		BMessage read;
		ReadSettingsFile(folder / link, &read);
		int32 value = 0;
		EXPECT_EQ(read.FindInt32("amplitude", &value), B_OK);
		EXPECT_EQ(value, 9);
	}
	// The file behind the dangling link was made here, and no temporary file stayed beside either
	// target.
	EXPECT_EQ(NamesIn(folder / "dotfiles"), (std::vector<std::string>{"later", "quaver"}));
	EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"dangling.settings", "dotfiles", "s.settings"}));
}

TEST(SettingsStore, AnythingButARegularFileIsRefusedAndLeftAlone)
{
	qktest::ScratchFolder folder;
	// Opening a FIFO to read waits for a writer, and none comes here, so the kind of file must be
	// known before a blocking open.
	ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
	std::filesystem::create_directory(folder / "folder");
	std::filesystem::create_symlink("/dev/null", folder / "device");
	std::filesystem::create_symlink("fifo", folder / "to-fifo");
	struct Case {
		const char* name;
		const char* kind;
		std::filesystem::file_type type;
	};
	const Case cases[] = {
		{"fifo", "a FIFO", std::filesystem::file_type::fifo},
		{"to-fifo", "a FIFO", std::filesystem::file_type::fifo},
		{"folder", "a folder", std::filesystem::file_type::directory},
		{"device", "a device", std::filesystem::file_type::character},
	};
	// It lasts to the end of the test, so the three saverhost runs below fall under the same 30
	// seconds.
	Deadline deadline(30);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = folder / c.name;
		BMessage archive;
		std::string error = qktest::FailureOf([&]() { ReadSettingsFile(path, &archive); });
		EXPECT_NE(error, "");
		EXPECT_EQ(error, path + ": cannot read the settings file: it is " + c.kind + ", not a regular file");
		archive.AddInt32("amplitude", 9);
		error = qktest::FailureOf([&]() { WriteSettingsFile(archive, path, ""); });
		EXPECT_NE(error, "");
		EXPECT_EQ(error.rfind(path + ": cannot write the settings file: ", 0), 0u) << error;
		// status() follows links, so to-fifo and device give the type of what they point to. A
		// write that renamed a new file into place would show up here as a regular file.
		EXPECT_EQ(std::filesystem::status(path).type(), c.type);
	}
	EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"device", "fifo", "folder", "to-fifo"}));
	EXPECT_TRUE(std::filesystem::is_empty(folder / "folder"));

	// saverhost itself: one line, status 2, for each command.
	for (const char* command : {"run", "preview", "config"}) {
		SCOPED_TRACE(command);
		// Run gets out.gif and the others out.png: preview also ends with status 2 for an output
		// that is not a PNG, which would hide the refusal tested here. The search for "a FIFO"
		// below confirms the reason.
		qktest::ProcessResult result = qktest::RunSaverhost({command, QK_ADDON_PATH, "--settings",
			"fifo", "--out", std::string("out") + (command[0] == 'r' ? ".gif" : ".png")}, folder.Path());
		EXPECT_EQ(result.status, 2);
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find("a FIFO"), std::string::npos) << result.err;
	}
}

TEST(SettingsStore, AVeryLongFileNameIsWritten)
{
	qktest::ScratchFolder folder;
	// The longest name the file system takes, with a character of several
	// bytes where the temporary name is cut.
	std::string name = std::string(200, 'q') + "\u00e9\u00e9\u00e9";
	// 200 letters and three two-byte characters make 206 bytes; 40 more letters and the 9 bytes of
	// ".settings" bring it to 255. A temporary name made by adding to this one would be too long.
	name += std::string(255 - name.size() - 9, 'r') + ".settings";
	ASSERT_EQ(name.size(), 255u);
	BMessage archive;
	archive.AddInt32("amplitude", 9);
	WriteSettingsFile(archive, folder / name, "");
	EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{name});
}

TEST(SettingsStore, TheDefaultFileFollowsXdgConfigHome)
{
	const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
	const char* savedHome = std::getenv("HOME");
	// The values are copied because setenv may invalidate what getenv returned. From here on the
	// two pointers tell only whether a variable was set.
	std::string keepConfig = savedConfig ? savedConfig : "", keepHome = savedHome ? savedHome : "";
	setenv("HOME", "/home/someone", 1);
	setenv("XDG_CONFIG_HOME", "/etc/xdg-here", 1);
	EXPECT_EQ(saverhost::DefaultSettingsPath("QK_Quaver"), "/etc/xdg-here/saverhost/QK_Quaver.settings");
	// Empty, and relative (which the base directory rules say to ignore).
	for (const char* ignored : {"", "relative/config", "./config"}) {
		setenv("XDG_CONFIG_HOME", ignored, 1);
		EXPECT_EQ(saverhost::DefaultSettingsPath("QK_Quaver"), "/home/someone/.config/saverhost/QK_Quaver.settings")
			<< "XDG_CONFIG_HOME=" << ignored;
	}
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ(saverhost::DefaultSettingsPath("Other"), "/home/someone/.config/saverhost/Other.settings");

	// XDG_CONFIG_HOME is already unset at this point, so it needs no else branch, whereas HOME
	// does. The checks above are EXPECT and not ASSERT, so a failed one still reaches this
	// restoring step and later tests see the old environment.
	if (savedConfig)
		setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
	if (savedHome)
		setenv("HOME", keepHome.c_str(), 1);
	else
		unsetenv("HOME");
}
