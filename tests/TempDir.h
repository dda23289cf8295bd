/*
 * Gives a test a scratch folder that lives as long as the object: the constructor creates it,
 * Write and File work on names inside it, and the destructor deletes the whole tree.
 */
#ifndef QK_TESTS_TEMP_DIR_H
#define QK_TESTS_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempDir {
public:
	TempDir()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "qk-test-XXXXXX").string();
		std::vector<char> name(pattern.begin(), pattern.end());
		// mkdtemp fills in the X's in place, so it needs a writable, terminated buffer.
		name.push_back('\0');
		if (mkdtemp(name.data()) != nullptr)
			fPath = name.data();
	}
	~TempDir()
	{
		// The error_code overload reports failure without throwing, which a destructor must not
		// do.
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	// A copy would delete the same folder twice.
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::filesystem::path& Path() const { return fPath; }
	std::string File(const std::string& name) const { return (fPath / name).string(); }

	std::string Write(const std::string& name, const std::string& bytes) const
	{
		std::string path = File(name);
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}
	std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
	{
		return Write(name, std::string(bytes.begin(), bytes.end()));
	}

private:
	std::filesystem::path fPath;
};

#endif
