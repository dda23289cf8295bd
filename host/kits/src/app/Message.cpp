// SPDX-License-Identifier: MIT
#include <Message.h>

#include <cstring>

// Holds a message as a code plus named fields, each with one type and a list of byte values. The
// typed Add and Find methods come down to AddData() and FindData(), which deal in raw bytes.
// Fields sit in fFields in the order they were added, and fIndex maps a name to its position
// there, so the two must change together. Pointers that FindData(), FindString() and GetInfo()
// hand out lead into the message's own storage.
BMessage::BMessage() : what(0), fTarget(NULL) {}

BMessage::BMessage(uint32 code) : what(code), fTarget(NULL) {}

BMessage::BMessage(const BMessage& other) = default;

BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage::~BMessage() {}

// The result points into fFields, so it is good only until a field is added or removed.
const BMessage::Field* BMessage::_Find(const char* name) const
{
	if (name == NULL)
		return NULL;
	auto it = fIndex.find(name);
	return it != fIndex.end() ? &fFields[it->second] : NULL;
}

// Needed after an erase, which moves the later fields down: with three fields, removing position 1
// turns position 2 into 1, and the old index would miss it.
void BMessage::_Reindex()
{
	fIndex.clear();
	for (size_t i = 0; i < fFields.size(); i++)
		fIndex.emplace(fFields[i].name, i);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool, int32)
{
	// B_ANY_TYPE is the wildcard of the lookups, so no field may be stored under it. Zero bytes is
	// a valid value.
	if (name == NULL || data == NULL || numBytes < 0 || type == B_ANY_TYPE)
		return B_BAD_VALUE;
	Field* field = const_cast<Field*>(_Find(name));
	// A name keeps the type of its first value; more values of that type are appended to the same
	// field.
	if (field != NULL && field->type != type)
		return B_BAD_TYPE;
	if (field == NULL) {
		fFields.push_back(Field{name, type, {}});
		field = &fFields.back();
		fIndex.emplace(field->name, fFields.size() - 1);
	}
	const uint8* bytes = static_cast<const uint8*>(data);
	field->values.emplace_back(bytes, bytes + numBytes);
	return B_OK;
}

// Nothing is copied: the pointer is valid until the message is changed or destroyed. Either output
// may be NULL, which HasData() uses to test for a value.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	const Field* field = _Find(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	const std::vector<uint8>& value = field->values[index];
	if (data != NULL)
		*data = value.data();
	if (numBytes != NULL)
		*numBytes = static_cast<ssize_t>(value.size());
	return B_OK;
}

status_t BMessage::_FindValue(const char* name, type_code type, int32 index, void* out,
	size_t size) const
{
	const void* data;
	ssize_t length;
	status_t status = FindData(name, type, index, &data, &length);
	if (status != B_OK)
		return status;
	// A value added through AddData() can have any length, so the size is checked before copying.
	// Two bytes stored as B_INT32_TYPE give B_BAD_TYPE here, not a partly filled int32.
	if (static_cast<size_t>(length) != size)
		return B_BAD_TYPE;
	if (out != NULL)
		std::memcpy(out, data, size);
	return B_OK;
}

// Each use defines one Add and two Find methods; the Find without an index reads value 0. A NULL
// output is fine, as sizeof does not evaluate its operand and _FindValue() then skips the copy.
#define KITS_MESSAGE_TYPE(Name, Type, Code)                                        \
	status_t BMessage::Add##Name(const char* name, Type value)                    \
	{                                                                                  \
		return AddData(name, Code, &value, sizeof(value));                         \
	}                                                                                  \
	status_t BMessage::Find##Name(const char* name, Type* value) const            \
	{                                                                                  \
		return _FindValue(name, Code, 0, value, sizeof(*value));                   \
	}                                                                                  \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const \
	{                                                                                  \
		return _FindValue(name, Code, index, value, sizeof(*value));               \
	}

KITS_MESSAGE_TYPE(Bool, bool, B_BOOL_TYPE)
KITS_MESSAGE_TYPE(Int8, int8, B_INT8_TYPE)
KITS_MESSAGE_TYPE(Int16, int16, B_INT16_TYPE)
KITS_MESSAGE_TYPE(Int32, int32, B_INT32_TYPE)
KITS_MESSAGE_TYPE(Int64, int64, B_INT64_TYPE)
KITS_MESSAGE_TYPE(Float, float, B_FLOAT_TYPE)
KITS_MESSAGE_TYPE(Double, double, B_DOUBLE_TYPE)
KITS_MESSAGE_TYPE(Rect, BRect, B_RECT_TYPE)
KITS_MESSAGE_TYPE(Point, BPoint, B_POINT_TYPE)

#undef KITS_MESSAGE_TYPE

status_t BMessage::AddPointer(const char* name, const void* value)
{
	return AddData(name, B_POINTER_TYPE, &value, sizeof(value));
}

status_t BMessage::FindPointer(const char* name, void** value) const
{
	return FindPointer(name, 0, value);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** value) const
{
	return _FindValue(name, B_POINTER_TYPE, index, value, sizeof(*value));
}

status_t BMessage::AddString(const char* name, const char* value)
{
	if (value == NULL)
		return B_BAD_VALUE;
	// Stored with its terminating zero, so Find hands out a C string.
	return AddData(name, B_STRING_TYPE, value, static_cast<ssize_t>(std::strlen(value) + 1));
}

status_t BMessage::FindString(const char* name, const char** value) const
{
	return FindString(name, 0, value);
}

// The string stays in the message; a caller that needs it longer must copy it. On failure *value
// is left as it was.
status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, NULL);
	if (status == B_OK && value != NULL)
		*value = static_cast<const char*>(data);
	return status;
}

// Counts fields, not values: one name with five values adds one. GetInfo() accepts the indexes
// below this count for the same type.
int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

status_t BMessage::GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	const Field* found = NULL;
	if (type == B_ANY_TYPE) {
		// Every field counts: the index is its position.
		if (static_cast<size_t>(index) < fFields.size())
			found = &fFields[index];
	} else {
		for (const Field& field : fFields) {
			// The index drops only on fields of the right type. For index 1 over string, int32,
			// int32 and type B_INT32_TYPE, the first int32 lowers it to 0 and the second is found.
			if (field.type == type && index-- == 0) {
				found = &field;
				break;
			}
		}
	}
	if (found == NULL)
		return B_BAD_INDEX;
	if (nameFound != NULL)
		*nameFound = const_cast<char*>(found->name.c_str());
	if (typeFound != NULL)
		*typeFound = found->type;
	if (countFound != NULL)
		*countFound = static_cast<int32>(found->values.size());
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	const Field* field = _Find(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (typeFound != NULL)
		*typeFound = field->type;
	if (countFound != NULL)
		*countFound = static_cast<int32>(field->values.size());
	return B_OK;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	return FindData(name, type, index, NULL, NULL) == B_OK;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

status_t BMessage::RemoveName(const char* name)
{
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if (name != NULL && it->name == name) {
			// The erase invalidates the iterator, so the loop must not go on after it.
			fFields.erase(it);
			_Reindex();
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

// Drops the fields only; what and the target stay.
status_t BMessage::MakeEmpty()
{
	fFields.clear();
	fIndex.clear();
	return B_OK;
}

BHandler* BMessage::Target() const
{
	return fTarget;
}

void BMessage::SetTarget(BHandler* target)
{
	fTarget = target;
}
