// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SILENT_X_SERVER_H
#define QK_TESTS_SILENT_X_SERVER_H

// A display that stops answering: a relay on a display number of its own
// that passes every connection through to a real server until Silence(),
// and from then on keeps every connection open and passes nothing either
// way, so that a client waits for an answer that never comes. The real
// server stays responsive to everyone else (the test's own connection).

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qktest {

class SilentXServer {
public:
	// Relays to the server of display `real` (":N", a local server).
	explicit SilentXServer(const std::string& real)
	{
		const std::string target = "/tmp/.X11-unix/X" + real.substr(1);
		for (int number = 3100 + getpid() % 500; number < 3900 && fListener < 0; number++) {
			// Reserved the way X servers reserve a number, so that no server
			// started meanwhile takes it.
			const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
			const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
			if (fd < 0)
				continue;
			const std::string pid = std::to_string(getpid());
			const std::string padded = std::string(10 - std::min<size_t>(10, pid.size()), ' ') + pid + "\n";
			(void)!write(fd, padded.data(), padded.size());
			close(fd);
			const int listener = Listen(number);
			if (listener < 0) {
				unlink(lock.c_str());
				continue;
			}
			fListener = listener;
			fLock = lock;
			fName = ":" + std::to_string(number);
		}
		if (fListener < 0)
			return;
		fTarget = target;
		fThread = std::thread([this]() { Relay(); });
	}

	~SilentXServer()
	{
		fQuit = true;
		if (fThread.joinable())
			fThread.join();
		for (const Pair& pair : fPairs) {
			close(pair.client);
			if (pair.server >= 0)
				close(pair.server);
		}
		if (fListener >= 0)
			close(fListener);
		if (!fLock.empty())
			unlink(fLock.c_str());
	}

	SilentXServer(const SilentXServer&) = delete;
	SilentXServer& operator=(const SilentXServer&) = delete;

	bool Ok() const { return fListener >= 0; }
	// The display name clients connect to.
	const std::string& Name() const { return fName; }

	// From now on nothing passes, either way, on any connection.
	void Silence() { fSilent = true; }

private:
	struct Pair {
		int client;
		int server;
		bool closed = false;
	};

	// A listening socket where Xlib looks first on Linux: the abstract
	// name, which leaves nothing to clean up on disk.
	static int Listen(int number)
	{
		const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (fd < 0)
			return -1;
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
		std::memcpy(address.sun_path + 1, name.data(), name.size());
		const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
		if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
			close(fd);
			return -1;
		}
		return fd;
	}

	int ConnectToServer() const
	{
		const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		std::memcpy(address.sun_path, fTarget.c_str(), std::min(fTarget.size(), sizeof(address.sun_path) - 1));
		if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
			close(fd);
			return -1;
		}
		return fd;
	}

	// Copies what one side has for the other; false when that side closed.
	static bool Pass(int from, int to)
	{
		char buffer[65536];
		const ssize_t got = read(from, buffer, sizeof(buffer));
		if (got <= 0)
			return got < 0 && (errno == EINTR || errno == EAGAIN);
		for (ssize_t sent = 0; sent < got;) {
			const ssize_t n = write(to, buffer + sent, size_t(got - sent));
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				return false;
			sent += n;
		}
		return true;
	}

	void Relay()
	{
		while (!fQuit) {
			std::vector<pollfd> fds = {{fListener, POLLIN, 0}};
			const size_t polled = fSilent ? 0 : fPairs.size();
			for (size_t i = 0; i < polled; i++) {
				// A closed pair is left out: -1 is never polled.
				const bool live = !fPairs[i].closed && fPairs[i].server >= 0;
				fds.push_back({live ? fPairs[i].client : -1, POLLIN, 0});
				fds.push_back({live ? fPairs[i].server : -1, POLLIN, 0});
			}
			if (poll(fds.data(), fds.size(), 20) <= 0)
				continue;
			if (fds[0].revents & POLLIN) {
				const int client = accept4(fListener, NULL, NULL, SOCK_CLOEXEC);
				if (client >= 0)
					fPairs.push_back({client, fSilent ? -1 : ConnectToServer()});
			}
			if (fSilent)
				continue;
			for (size_t i = 0; i < polled; i++) {
				Pair& pair = fPairs[i];
				const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
				if (pair.closed || pair.server < 0 || (fromClient | fromServer) == 0)
					continue;
				bool open = true;
				if (open && (fromClient & (POLLIN | POLLHUP | POLLERR)))
					open = Pass(pair.client, pair.server);
				if (open && (fromServer & (POLLIN | POLLHUP | POLLERR)))
					open = Pass(pair.server, pair.client);
				if (!open) {
					// One side went: the other sees it go too.
					shutdown(pair.client, SHUT_RDWR);
					shutdown(pair.server, SHUT_RDWR);
					pair.closed = true;
				}
			}
		}
	}

	int fListener = -1;
	std::string fLock;
	std::string fName;
	std::string fTarget;
	std::vector<Pair> fPairs;  // only the relay's thread changes it
	std::atomic<bool> fSilent{false};
	std::atomic<bool> fQuit{false};
	std::thread fThread;
};

}  // namespace qktest

#endif
