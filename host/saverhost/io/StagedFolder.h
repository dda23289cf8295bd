// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_STAGED_FOLDER_H
#define SAVERHOST_STAGED_FOLDER_H

#include <functional>
#include <string>
#include <vector>

namespace saverhost {

// A folder of files (a run's frames) written in a folder of their own and
// put in place only once complete, so that a run a signal ends, or one whose
// write fails midway (a full disk), leaves the old folder as it was, or no
// folder where there was none.
//
// Where the target is not there, the files go into a hidden
// ".NAME.tmp-PID-XXXXXX" beside it, renamed to the target at the end (the
// folders above it are made, and removed again if the run fails). Where it
// is a folder already, they go into such a hidden folder inside it (on its
// file system, whatever is mounted where), and at the end each is renamed
// over its namesake and the hidden folder removed; the other files of the
// folder stay as they are. A killed run's hidden folder goes with the next
// staged write into that folder, as a staged file's does.
class StagedFolder {
public:
	// Makes the hidden folder; a Failure (bad input), "PATH/: reason", when
	// it cannot be made.
	explicit StagedFolder(std::string path);
	// Without Commit: removes the hidden folder with everything in it, and
	// the folders made for it.
	~StagedFolder();
	StagedFolder(const StagedFolder&) = delete;
	StagedFolder& operator=(const StagedFolder&) = delete;

	// Where the files are written until the commit.
	const std::string& Path() const { return fStage; }

	// Puts the files in place. Into a folder that was there, the files of
	// an earlier run for which `replaced` holds and that this one did not
	// write again are removed, so that the folder holds this run's files and
	// the user's own. A Failure (bad input) when a stop signal came first
	// (nothing moves) or a rename fails.
	void Commit(const std::function<bool(const std::string&)>& replaced);

private:
	void Remove();

	std::string fTarget;
	std::string fStage;
	bool fInside = false;               // the target was a folder already
	std::vector<std::string> fMade;     // folders made above the target, outermost first
};

}  // namespace saverhost

#endif
