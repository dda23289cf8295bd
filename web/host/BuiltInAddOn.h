// SPDX-License-Identifier: MIT
#ifndef QK_WEB_BUILT_IN_ADD_ON_H
#define QK_WEB_BUILT_IN_ADD_ON_H

namespace web {

// Where the add-on linked into the page is found: load_add_on takes this
// path, and the file there stands for the add-on's file.
extern const char kAddOnPath[];

// Registers the add-on with the kits, with its factory, its version and the
// resources its own source defines, and puts its file in place. Once.
bool RegisterBuiltInAddOn();

}  // namespace web

#endif
