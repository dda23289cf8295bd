// SPDX-License-Identifier: MIT
#ifndef QK_TEST_FAILURE_OF_H
#define QK_TEST_FAILURE_OF_H

#include "core/Failure.h"

#include <string>

namespace qktest {

// What a call that should fail says: the message of the Failure it throws,
// or "" when it throws none.
template <typename Call>
std::string FailureOf(Call call)
{
	try {
		call();
	} catch (const saverhost::Failure& failure) {
		return failure.what();
	}
	return "";
}

}  // namespace qktest

#endif
