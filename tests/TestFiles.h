// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_TEST_FILES_H
#define QK_TESTS_TEST_FILES_H

// A scratch folder for a test, removed with everything in it when the test
// ends, and whole files read and written in one call.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace qktest {

class ScratchFolder {
public:
	ScratchFolder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "qk-test-XXXXXX").string();
		if (mkdtemp(pattern.data()) != NULL)
			fPath = pattern;
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }
	const std::string& Path() const { return fPath; }

	// Writes a file of these bytes in the folder; returns its path.
	std::string Write(const std::string& name, const std::string& bytes) const
	{
		std::string path = *this / name;
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}
	std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
	{
		return Write(name, std::string(bytes.begin(), bytes.end()));
	}

	// Every name in the folder, temporary files included.
	std::set<std::string> Names() const
	{
		std::set<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(fPath))
			names.insert(entry.path().filename().string());
		return names;
	}

private:
	std::string fPath;
};

inline std::string ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace qktest

#endif
