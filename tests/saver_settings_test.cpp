// SPDX-License-Identifier: MIT
#include "QK_Quaver.h"
#include "SettingsArchive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how QK_SS reads its three int32 settings from a BMessage archive and writes them back:
// defaults for missing or foreign fields, clamping to a range, appending on save. Where only the
// reading matters, a test builds an archive and compares what Restored returns as Values; the
// others also call SaveState or the factory and look into the message. No saver is started here
// and no add-on is loaded, so the image ids passed in are plain numbers.
struct Values {
	int32 amplitude;
	int32 frequency;
	int32 pause;
};

// Works on a copy, so the caller's message is never handed to the saver and can be a temporary
// such as BMessage().
Values Restored(const BMessage& archive)
{
	BMessage copy(archive);
	QK_SS saver(&copy, 1);
	return {saver.amplitude, saver.frequency, saver.pause};
}

}  // namespace

TEST(SaverSettings, EmptyArchiveGivesDefaults)
{
	Values v = Restored(BMessage());
	EXPECT_EQ(v.amplitude, 24);
	EXPECT_EQ(v.frequency, 8);
	EXPECT_EQ(v.pause, 5);
}

// Amplitude and frequency run from 1 to 30, pause from 1 to 20. The cases sit at and just past the
// ends (pause 20 stays, 21 becomes 20), and the int32 extremes would expose clamping that wraps
// round.
TEST(SaverSettings, StoredValuesAreClampedToTheirRanges)
{
	struct Case {
		const char* key;
		int32 stored;
		int32 expected;
	} cases[] = {
		{"amplitude", 0, 1}, {"amplitude", -7, 1}, {"amplitude", 31, 30}, {"amplitude", 1000, 30},
		{"amplitude", 17, 17}, {"frequency", 0, 1}, {"frequency", -7, 1}, {"frequency", 31, 30},
		{"frequency", 1000, 30}, {"frequency", 1, 1}, {"pause", 0, 1}, {"pause", 21, 20},
		{"pause", 20, 20}, {"pause", INT32_MIN, 1}, {"amplitude", INT32_MAX, 30},
	};
	for (const Case& c : cases) {
		BMessage archive;
		archive.AddInt32(c.key, c.stored);
		// The one stored setting is clamped; the other two take their defaults.
		Values expected = {24, 8, 5};
		// A std::string makes == compare characters, not pointers. The conditional below yields
		// the field itself, so {"pause", 21, 20} turns {24, 8, 5} into {24, 8, 20}.
		const std::string key = c.key;
		(key == "amplitude" ? expected.amplitude : key == "frequency" ? expected.frequency
																	   : expected.pause) = c.expected;
		Values got = Restored(archive);
		EXPECT_EQ(got.amplitude, expected.amplitude) << c.key << " " << c.stored;
		EXPECT_EQ(got.frequency, expected.frequency) << c.key << " " << c.stored;
		EXPECT_EQ(got.pause, expected.pause) << c.key << " " << c.stored;
	}
}

TEST(SaverSettings, ForeignTypeUnderAKeyGivesItsDefaultOnly)
{
	BMessage withFloat;
	withFloat.AddInt32("amplitude", 12);
	withFloat.AddInt32("frequency", 20);
	// 3.0 lies within pause's range, so getting 5 and not 3 proves that the value was not
	// converted.
	withFloat.AddFloat("pause", 3.0f);
	Values v = Restored(withFloat);
	EXPECT_EQ(v.amplitude, 12);
	EXPECT_EQ(v.frequency, 20);
	EXPECT_EQ(v.pause, 5);

	BMessage withString;
	withString.AddString("pause", "3");
	withString.AddInt64("amplitude", 3);
	v = Restored(withString);
	EXPECT_EQ(v.pause, 5);
	EXPECT_EQ(v.amplitude, 24);
}

TEST(SaverSettings, SaveStateRoundTripsThroughTheFactory)
{
	BMessage original = qktest::Archive(3, 30, 20);
	QK_SS first(&original, 1);

	BMessage saved(0x1234);
	ASSERT_EQ(first.SaveState(&saved), B_OK);
	EXPECT_EQ(saved.what, 0x1234u) << "SaveState leaves the message's code alone";
	BScreenSaver* second = instantiate_screen_saver(&saved, 2);
	QK_SS* restored = static_cast<QK_SS*>(second);
	EXPECT_EQ(restored->amplitude, 3);
	EXPECT_EQ(restored->frequency, 30);
	EXPECT_EQ(restored->pause, 20);
	// The image id comes from the factory's second argument; the first saver had 1.
	EXPECT_EQ(restored->imageId, 2);
	delete second;
}

TEST(SaverSettings, SaveStateAppendsAndTheFirstValueWins)
{
	// Each key ends up with two values, amplitude 10 then 20, and restoring reads the one at index
	// 0.
	BMessage archive = qktest::Archive(10, 11, 12);
	BMessage other = qktest::Archive(20, 21, 13);
	QK_SS saver(&other, 1);
	ASSERT_EQ(saver.SaveState(&archive), B_OK);

	for (const char* key : {"amplitude", "frequency", "pause"}) {
		int32 count = 0;
		type_code type = 0;
		ASSERT_EQ(archive.GetInfo(key, &type, &count), B_OK);
		EXPECT_EQ(count, 2) << key;
		EXPECT_EQ(type, static_cast<type_code>(B_INT32_TYPE));
	}
	Values v = Restored(archive);
	EXPECT_EQ(v.amplitude, 10);
	EXPECT_EQ(v.frequency, 11);
	EXPECT_EQ(v.pause, 12);
}

TEST(SaverSettings, SaveStateReportsAFailedAdd)
{
	// "pause" already holds a string, so the int32 cannot join it.
	BMessage archive;
	archive.AddString("pause", "long");
	BMessage empty;
	QK_SS saver(&empty, 1);
	EXPECT_EQ(saver.SaveState(&archive), B_ERROR);
	int32 value = 0;
	// A failed save is not undone: the other two settings are in the message all the same.
	EXPECT_EQ(archive.FindInt32("amplitude", &value), B_OK);
	EXPECT_EQ(value, 24);
	EXPECT_EQ(archive.FindInt32("frequency", &value), B_OK);
}

// A host may stop a saver that never started, more than once: nothing is
// freed twice, and the settings stay as the factory made them.
TEST(SaverSettings, AStopBeforeAnyStartIsHarmless)
{
	BMessage archive = qktest::Archive(3, 4, 5);
	BScreenSaver* saver = instantiate_screen_saver(&archive, 7);
	ASSERT_NE(saver, nullptr);
	saver->StopSaver();
	saver->StopSaver();
	// Through the base class the fields are out of reach, so they are read by way of a save and a
	// restore.
	BMessage saved;
	ASSERT_EQ(saver->SaveState(&saved), B_OK);
	Values v = Restored(saved);
	EXPECT_EQ(v.amplitude, 3);
	EXPECT_EQ(v.frequency, 4);
	EXPECT_EQ(v.pause, 5);
	delete saver;
}
