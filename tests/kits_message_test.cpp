// SPDX-License-Identifier: MIT
// The message's fields: found by name however many there are, in the order
// their names first came, several values a name, after removals and copies.

#include <Message.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Field(int i)
{
	std::string name = "f";
	name += std::to_string(i);
	return name;
}

std::string NameAt(const BMessage& message, int32 index)
{
	char* name = NULL;
	return message.GetInfo(B_ANY_TYPE, index, &name, NULL) == B_OK ? name : "(none)";
}

TEST(Message, FieldsAreFoundByNameAfterRemovalsAndCopies)
{
	BMessage message;
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(message.AddInt32(Field(i).c_str(), i), B_OK);
	ASSERT_EQ(message.AddInt32("f7", 700), B_OK);
	EXPECT_EQ(message.AddString("f7", "text"), B_BAD_TYPE);

	// Removing a field moves those after it; each is still found by name.
	ASSERT_EQ(message.RemoveName("f3"), B_OK);
	EXPECT_EQ(message.RemoveName("f3"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 99);
	EXPECT_EQ(NameAt(message, 3), "f4");
	EXPECT_EQ(NameAt(message, 98), "f99");
	EXPECT_EQ(NameAt(message, 99), "(none)");
	int32 value = -1;
	for (int i : {0, 4, 7, 50, 99}) {
		EXPECT_EQ(message.FindInt32(Field(i).c_str(), &value), B_OK);
		EXPECT_EQ(value, i);
	}
	EXPECT_EQ(message.FindInt32("f3", &value), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindInt32("f7", 1, &value), B_OK);
	EXPECT_EQ(value, 700);

	// A name added again goes last; a copy finds what the original does.
	ASSERT_EQ(message.AddString("f3", "back"), B_OK);
	EXPECT_EQ(NameAt(message, 99), "f3");
	BMessage copy(message);
	message.MakeEmpty();
	EXPECT_EQ(message.FindInt32("f50", &value), B_NAME_NOT_FOUND);
	const char* text = NULL;
	EXPECT_EQ(copy.FindString("f3", &text), B_OK);
	EXPECT_STREQ(text, "back");
	EXPECT_EQ(copy.FindInt32("f50", &value), B_OK);
	EXPECT_EQ(value, 50);
	BMessage assigned;
	assigned = copy;
	EXPECT_EQ(assigned.FindInt32("f99", &value), B_OK);
	EXPECT_EQ(value, 99);
}

}  // namespace
