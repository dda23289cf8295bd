// SPDX-License-Identifier: MIT
#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>
#include <SupportDefs.h>

namespace kits { class NodeAccess; }

// An open file-system node (a file, a folder, ...), the base of BFile. A
// node opened by path is held open until Unset or destruction, so it stays
// the same node if its path is later removed or replaced.
class BNode {
public:
	BNode();
	explicit BNode(const char* path);
	virtual ~BNode();

	status_t InitCheck() const;
	status_t SetTo(const char* path);
	void Unset();

protected:
	// Opens path with the given open(2) flags in place of what is held;
	// directories are refused unless allowed.
	status_t _Open(const char* path, int flags, bool allowDirectory);

private:
	friend class kits::NodeAccess;

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	int fFd;
	status_t fCStatus;
};

#endif
