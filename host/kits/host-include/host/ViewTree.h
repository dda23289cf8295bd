// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_VIEW_TREE_H
#define KITS_HOST_VIEW_TREE_H

#include <View.h>

#include <vector>

namespace kits {

// Every view of type T below the view (not the view itself), depth first, in
// the order the children were added: the order a user tabs through them.
template <typename T>
void CollectDescendants(BView* view, std::vector<T*>* into)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (T* found = dynamic_cast<T*>(child))
			into->push_back(found);
		CollectDescendants(child, into);
	}
}

// The first view of type T below the view in that order; NULL when none is.
template <typename T>
T* FindDescendant(BView* view)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (T* found = dynamic_cast<T*>(child))
			return found;
		if (T* found = FindDescendant<T>(child))
			return found;
	}
	return NULL;
}

}  // namespace kits

#endif
