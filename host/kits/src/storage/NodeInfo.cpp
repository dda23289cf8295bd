// SPDX-License-Identifier: MIT
#include <NodeInfo.h>

#include <Bitmap.h>
#include <TypeConstants.h>
#include <host/Resources.h>
#include <host/TypeIcons.h>

#include "NodeAccess.h"

#include <cstring>
#include <vector>

namespace {

// Reads a node's MIME type and icons from the resources in its file. SetTo borrows the node
// without owning it, so the node must outlive its use here; the descriptor is fetched through
// NodeAccess on each read and so follows the node when it is reopened. GetTrackerIcon tries the
// stored icon first, then a built-in one chosen by the stored type.
const char kTypeName[] = "BEOS:TYPE";

struct IconResource {
	type_code type;
	const char* name;
};

IconResource IconResourceFor(icon_size which)
{
	return which == B_MINI_ICON ? IconResource{'MICN', "QK:icon:16"}
								: IconResource{'ICON', "QK:icon:32"};
}

bool IsKnownSize(icon_size which)
{
	return which == B_MINI_ICON || which == B_LARGE_ICON;
}

// Whether the bitmap can take an icon of the given size as it is stored.
bool FitsIcon(const BBitmap* icon, icon_size which)
{
	return icon != NULL && icon->Bits() != NULL && IsKnownSize(which)
		&& icon->ColorSpace() == B_CMAP8 && icon->Bounds().IntegerWidth() + 1 == which
		&& icon->Bounds().IntegerHeight() + 1 == which;
}

// The source rows are packed, while the bitmap's may be padded: row 1 of a large icon starts at
// byte 32 in bits but at BytesPerRow() in the bitmap. Sizes are not checked here, so FitsIcon must
// have passed.
void CopyIcon(const uint8* bits, icon_size which, BBitmap* icon)
{
	uint8* row = static_cast<uint8*>(icon->Bits());
	for (int32 y = 0; y < which; y++, row += icon->BytesPerRow())
		std::memcpy(row, bits + y * which, which);
}

}  // namespace

BNodeInfo::BNodeInfo() : fNode(NULL), fCStatus(B_NO_INIT) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(NULL), fCStatus(B_NO_INIT)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() {}

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = NULL;
	if (node == NULL || node->InitCheck() != B_OK)
		return fCStatus = B_BAD_VALUE;
	fNode = node;
	return fCStatus = B_OK;
}

status_t BNodeInfo::InitCheck() const
{
	return fCStatus;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (type == NULL)
		return B_BAD_VALUE;
	std::vector<uint8> data;
	status_t status = kits::ReadResource(kits::NodeAccess::Fd(fNode), B_MIME_STRING_TYPE,
		kTypeName, data);
	if (status != B_OK)
		return status == B_NAME_NOT_FOUND ? B_ENTRY_NOT_FOUND : status;
	// The string is stored with its NUL; accept it without one too.
	while (!data.empty() && data.back() == 0)
		data.pop_back();
	// The length must leave room for the NUL added below, so the caller's buffer needs
	// B_MIME_TYPE_LENGTH bytes.
	if (data.empty() || data.size() >= B_MIME_TYPE_LENGTH
		|| std::memchr(data.data(), '\0', data.size()) != NULL)
		return B_BAD_DATA;
	std::memcpy(type, data.data(), data.size());
	type[data.size()] = '\0';
	return B_OK;
}

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size which) const
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (!FitsIcon(icon, which))
		return B_BAD_VALUE;
	IconResource resource = IconResourceFor(which);
	std::vector<uint8> data;
	status_t status = kits::ReadResource(kits::NodeAccess::Fd(fNode), resource.type,
		resource.name, data);
	if (status != B_OK)
		return status == B_NAME_NOT_FOUND ? B_ENTRY_NOT_FOUND : status;
	// One byte per pixel, so a large icon takes exactly 32 * 32 = 1024 bytes; CopyIcon would read
	// past a shorter block.
	if (data.size() != static_cast<size_t>(which) * which)
		return B_BAD_DATA;
	CopyIcon(data.data(), which, icon);
	return B_OK;
}

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (!FitsIcon(icon, which))
		return B_BAD_VALUE;
	if (GetIcon(icon, which) == B_OK)
		return B_OK;
	char type[B_MIME_TYPE_LENGTH];
	// The built-in icons are large only, so a mini request without a stored icon ends here.
	if (which != B_LARGE_ICON || GetType(type) != B_OK)
		return B_ENTRY_NOT_FOUND;
	const uint8* bits = kits::LargeTypeIcon(type);
	if (bits == NULL)
		return B_ENTRY_NOT_FOUND;
	CopyIcon(bits, which, icon);
	return B_OK;
}
