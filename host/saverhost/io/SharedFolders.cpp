// SPDX-License-Identifier: MIT
#include "io/SharedFolders.h"

#include "core/Quoting.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace saverhost {

namespace {

// Links followed before a path counts as a loop, as the system does.
const int kMaxLinks = 40;

std::string FolderOf(const std::string& path)
{
	const std::string::size_type slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name)
{
	if (folder.empty())
		return name;
	return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder above a path that holds no link: ".." taken by its letters.
std::string Above(const std::string& path)
{
	if (path.empty())
		return "..";
	if (path == "/")
		return "/";
	const std::string::size_type slash = path.rfind('/');
	const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
	if (last == "..")
		return path + "/..";
	if (slash == std::string::npos)
		return "";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// The parts of a path, last first, so that the next is taken from the back.
void PushParts(const std::string& path, std::vector<std::string>* parts)
{
	std::vector<std::string> ordered;
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		ordered.push_back(path.substr(start, end - start));
		start = end + 1;
	}
	parts->insert(parts->end(), ordered.rbegin(), ordered.rend());
}

std::string UserName(uid_t uid)
{
	const passwd* user = getpwuid(uid);
	if (user != nullptr && user->pw_name != nullptr)
		return QuotedName(user->pw_name);
	return "uid " + std::to_string(uid);
}

// Whether an entry of owner in folder lies where another user may have put
// it: the folder is sticky and anyone may write to it, and neither this user
// nor the folder's owner owns the entry.
bool PlantedByAnother(const std::string& folder, uid_t owner)
{
	struct stat info;
	if (stat(folder.c_str(), &info) != 0)
		return false;
	const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
	return shared && owner != geteuid() && owner != info.st_uid;
}

std::string Shared(const std::string& folder)
{
	return QuotedName(folder) + ", a folder anyone may write to";
}

}  // namespace

std::optional<std::string> FollowLinksSafely(const std::string& path, std::string* resolved)
{
	std::vector<std::string> parts;
	PushParts(path, &parts);
	std::string at = !path.empty() && path[0] == '/' ? "/" : "";
	int links = 0;
	while (!parts.empty()) {
		const std::string part = parts.back();
		parts.pop_back();
		if (part.empty() || part == ".")
			continue;
		if (part == "..") {
			at = Above(at);
			continue;
		}
		const std::string next = Joined(at, part);
		struct stat info;
		if (lstat(next.c_str(), &info) != 0) {
			// The rest is not there yet: the write names it as it is.
			at = next;
			while (!parts.empty()) {
				at = Joined(at, parts.back());
				parts.pop_back();
			}
			break;
		}
		if (!S_ISLNK(info.st_mode)) {
			at = next;
			continue;
		}
		const std::string folder = at.empty() ? "." : at;
		if (PlantedByAnother(folder, info.st_uid)) {
			// The path itself, or a link on its way.
			const std::string which = links == 0 && parts.empty() ? "" : QuotedName(next) + " is ";
			return which + "a link of another user (" + UserName(info.st_uid) + ") in " + Shared(folder)
				+ "; it is not followed";
		}
		if (++links > kMaxLinks)
			return std::string("cannot follow the link: ") + std::strerror(ELOOP);
		std::vector<char> buffer(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
		const ssize_t length = readlink(next.c_str(), buffer.data(), buffer.size());
		if (length < 0 || size_t(length) >= buffer.size())
			return std::string("cannot follow the link: ") + std::strerror(length < 0 ? errno : ENAMETOOLONG);
		const std::string target(buffer.data(), size_t(length));
		if (target.empty())
			return std::string("cannot follow the link: ") + std::strerror(ENOENT);
		if (target[0] == '/')
			at.assign(1, '/');
		PushParts(target, &parts);
	}
	*resolved = at.empty() ? "." : at;
	return std::nullopt;
}

std::optional<std::string> ReplaceRefusal(const std::string& path, const struct stat& existing)
{
	const std::string folder = FolderOf(path);
	if (!PlantedByAnother(folder, existing.st_uid))
		return std::nullopt;
	return std::string(S_ISLNK(existing.st_mode) ? "a link" : "a file") + " of another user ("
		+ UserName(existing.st_uid) + ") in " + Shared(folder) + "; it is not replaced";
}

}  // namespace saverhost
