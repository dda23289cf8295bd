// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_PROCESS_CPU_H
#define QK_TESTS_PROCESS_CPU_H

// The processor time a running process has used so far, from /proc.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace qktest {

inline double CpuSeconds(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
	// The fields after the name, which may hold anything but ends with ')'.
	const size_t close = text.rfind(')');
	if (close == std::string::npos)
		return 0;
	std::istringstream fields(text.substr(close + 2));
	std::string field;
	unsigned long long user = 0, system = 0;
	for (int number = 3; fields >> field; number++) {
		if (number == 14)
			user = std::stoull(field);
		if (number == 15) {
			system = std::stoull(field);
			break;
		}
	}
	return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace qktest

#endif
