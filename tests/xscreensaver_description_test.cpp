// The description xscreensaver's settings dialog reads: every control
// agrees with the add-on's own settings table.

#include "SaverhostProcess.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(XScreenSaverDescription, HasOneSliderPerSettingWithItsRangeAndDefault)
{
	std::string xml = qktest::ReadAll(QK_SOURCE_DIR "/host/xscreensaver/qk-quaver.xml");
	const std::regex slider(
		"<number id=\"(\\w+)\" type=\"slider\" arg=\"--set (\\w+)=%\"[^>]*"
		"low=\"(-?\\d+)\" high=\"(-?\\d+)\" default=\"(-?\\d+)\"/>");
	size_t found = 0;
	for (std::sregex_iterator m(xml.begin(), xml.end(), slider), end; m != end; ++m, ++found) {
		const std::smatch& match = *m;
		SCOPED_TRACE(match.str(1));
		EXPECT_EQ(match.str(1), match.str(2));
		ASSERT_LT(found, size_t(QK_SETTING_COUNT));
		const QK_Setting& setting = kQKSettings[found];
		EXPECT_EQ(match.str(1), setting.key);
		EXPECT_EQ(std::stoi(match.str(3)), setting.minimum);
		EXPECT_EQ(std::stoi(match.str(4)), setting.maximum);
		EXPECT_EQ(std::stoi(match.str(5)), setting.fallback);
	}
	EXPECT_EQ(found, size_t(QK_SETTING_COUNT));
	EXPECT_NE(xml.find("<command arg=\"-root\"/>"), std::string::npos);
}

}  // namespace
