// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_TEST_RULES_H
#define QK_TESTS_TEST_RULES_H

// Two rules that keep the suite honest about what it ran.
//
// A test that needs a part this machine may lack (a program, a browser, the
// built page) skips with what is missing and how to get it; with
// QK_TESTS_NEED_EVERY_PART set (CI sets it) the same test fails instead, so
// that no such test goes unrun there unnoticed.
//
// A test that starts a real display (an X server, a compositor) lies in a
// suite whose name begins with "Display" (after an instantiation's prefix,
// as in Windows/DisplayGoneMidRun): tests/CMakeLists.txt gives exactly those
// the label "display" and its timeout. Whatever starts a display calls
// ExpectDisplaySuite, so that a test of any other name fails rather than
// escaping the label.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qktest {

inline bool EveryPartNeeded()
{
	const char* value = std::getenv("QK_TESTS_NEED_EVERY_PART");
	return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

inline bool InDisplaySuite()
{
	const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
	if (suite == nullptr)
		return false;
	std::string name = suite->name();
	name = name.substr(name.find('/') == std::string::npos ? 0 : name.find('/') + 1);
	return name.rfind("Display", 0) == 0;
}

// what: "an X server", "a compositor", ...
inline void ExpectDisplaySuite(const std::string& what)
{
	if (!InDisplaySuite())
		ADD_FAILURE() << "this test starts " << what << " but its suite's name does not begin with \"Display\": "
					  << "rename the suite so that the test gets the display label and its timeout";
}

}  // namespace qktest

// Skips the test, saying why, when `missing` (an expression giving what is
// missing, or "") is not empty; a failure instead under
// QK_TESTS_NEED_EVERY_PART.
#define QK_NEED(missing)                                                                      \
	do {                                                                                      \
		const std::string qkMissing = (missing);                                              \
		if (!qkMissing.empty()) {                                                             \
			if (::qktest::EveryPartNeeded())                                                  \
				GTEST_FAIL() << qkMissing << " (QK_TESTS_NEED_EVERY_PART is set)";            \
			else                                                                              \
				GTEST_SKIP() << qkMissing;                                                    \
		}                                                                                     \
	} while (false)

#endif
