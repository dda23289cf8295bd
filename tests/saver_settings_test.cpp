#include "QK_Quaver.h"
#include "Settings.h"

#include <gtest/gtest.h>

TEST(SaverSettings, EmptyArchiveGivesDefaults)
{
	BMessage archive;
	QK_SS saver(&archive, 1);
	EXPECT_EQ(saver.amplitude, 24);
	EXPECT_EQ(saver.frequency, 8);
	EXPECT_EQ(saver.pause, 5);
}
