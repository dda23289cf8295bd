// SPDX-License-Identifier: MIT
#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <Mime.h>
#include <Node.h>
#include <SupportDefs.h>

class BBitmap;

// What the file manager knows of a node: its file type and its icons. Both
// come from the file's own resources (host/Resources.h): the type from
// "BEOS:TYPE", the icons from "QK:icon:32" (32x32) and
// "QK:icon:16" (16x16), B_CMAP8 bytes row by row. The node is not
// owned and must outlive the node info's use of it.
class BNodeInfo {
public:
	BNodeInfo();
	explicit BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	// The file's type into a buffer of B_MIME_TYPE_LENGTH bytes.
	status_t GetType(char* type) const;

	// The file's own icon. The bitmap must be B_CMAP8 and exactly the
	// icon's size (B_BAD_VALUE otherwise); it is left as it was on failure.
	status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

	// The icon the file manager shows: the file's own icon if it has one,
	// otherwise the icon the kits keep for its type (32x32 only). No icon
	// gives B_ENTRY_NOT_FOUND.
	status_t GetTrackerIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

private:
	BNodeInfo(const BNodeInfo&) = delete;
	BNodeInfo& operator=(const BNodeInfo&) = delete;

	BNode* fNode;
	status_t fCStatus;
};

#endif
