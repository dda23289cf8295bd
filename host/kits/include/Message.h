// SPDX-License-Identifier: MIT
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <string>
#include <unordered_map>
#include <vector>

class BHandler;

// Typed fields in the order they were added; a name may hold several
// values, all of the type of the first one added under it.
class BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage& operator=(const BMessage& other);
	virtual ~BMessage();

	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;

	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* value);
	status_t AddPointer(const char* name, const void* value);
	status_t AddRect(const char* name, BRect value);
	status_t AddPoint(const char* name, BPoint value);

	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindString(const char* name, const char** value) const;
	status_t FindString(const char* name, int32 index, const char** value) const;
	status_t FindPointer(const char* name, void** value) const;
	status_t FindPointer(const char* name, int32 index, void** value) const;
	status_t FindRect(const char* name, BRect* value) const;
	status_t FindRect(const char* name, int32 index, BRect* value) const;
	status_t FindPoint(const char* name, BPoint* value) const;
	status_t FindPoint(const char* name, int32 index, BPoint* value) const;

	// Iteration over fields, in the order their names first appeared.
	int32 CountNames(type_code type) const;
	status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool IsEmpty() const;

	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Set by the sender; the looper delivers the message to this handler.
	BHandler* Target() const;
	void SetTarget(BHandler* target);

private:
	struct Field {
		std::string name;
		type_code type;
		std::vector<std::vector<uint8>> values;
	};

	const Field* _Find(const char* name) const;
	status_t _FindValue(const char* name, type_code type, int32 index, void* out,
		size_t size) const;

	void _Reindex();

	std::vector<Field> fFields;
	// Where each name's field is in fFields: archives read from a file can
	// hold many names, and every Add looks its name up.
	std::unordered_map<std::string, size_t> fIndex;
	BHandler* fTarget;
};

#endif
