// Runs a built program in a directory with a chosen environment and collects its
// standard output, standard error and exit code.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Result {
  int exitCode = -1;  // -1: did not end normally
  std::string out, err;
  double secondsAfterSignal = -1;  // with a signal: how long the program took to end after it
};

// Sends `signal` to the program `afterMs` milliseconds after its start.
struct SignalAt {
  int signal = 0;
  int afterMs = 0;
};

Result Run(const std::string& program, const std::string& directory,
           const std::map<std::string, std::string>& environment, int timeoutSeconds = 120,
           SignalAt signal = {}, const std::vector<std::string>& arguments = {});

std::string MakeTempDir();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace e2e
