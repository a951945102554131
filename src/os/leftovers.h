// Files that a killed write left behind, which nothing else would ever remove: the
// next write of the same file clears them (safe file writes, the recorder's part
// files). Each caller names its own leftovers; what may go is the same for all.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace os {

// Removes the files in `dir` ("" is the working directory) whose name `isLeftover`
// accepts and that can be nothing but a leftover: a plain file (not a link) of this
// user, not written for a minute, so that a write in progress is never touched (also
// a modification time in the future keeps a file). errno is left as it was.
void RemoveLeftovers(const std::string& dir, const std::function<bool(std::string_view name)>& isLeftover);

// True when a process with this number runs (also one of another user).
bool ProcessRuns(long pid);

}  // namespace os
