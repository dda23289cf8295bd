// SPDX-License-Identifier: MIT
#ifndef KITS_STORAGE_NODE_ACCESS_H
#define KITS_STORAGE_NODE_ACCESS_H

#include <Node.h>

namespace kits {

// What the storage kit's own code needs of a node: its descriptor, or -1
// when it holds nothing.
class NodeAccess {
public:
	static int Fd(const BNode* node) { return node->fFd; }
};

}  // namespace kits

#endif
