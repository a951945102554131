/*
 * Runs a program in a forked child with standard input from /dev/null and standard output and
 * error sent to files in its working directory, then polls it until it exits or its deadline
 * passes and returns its exit code and captured text. When a signal is asked for, it waits until
 * the child has a handler for it, sends it once after the given delay and times how long the child
 * then takes to end. The small helpers make a temporary directory and read or write whole files.
 */
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {
namespace {

// Whether the process has a handler for `signal` (the SigCgt mask in /proc).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  // A process that has already gone, with no status file, counts as not catching.
  return false;
}

}  // namespace

Result Run(const std::string& program, const std::string& directory,
           const std::map<std::string, std::string>& environment, int timeoutSeconds, SignalAt signal,
           const std::vector<std::string>& arguments) {
  std::string outPath = directory + "/.stdout", errPath = directory + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    // Only _exit is used in the child, so the parent's buffers and destructors are not run twice.
    // 126 means the directory could not be entered and 127 means execv failed; both come back as
    // exitCode.
    if (chdir(directory.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // This overrides names in the child's copy of the inherited environment, which execv passes
    // on, so the program sees the test's variables plus these.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Result result;
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  // The deadline counts from the fork and covers the whole run, including any wait for the signal.
  auto deadline = start + std::chrono::seconds(timeoutSeconds);
  bool catching = false;
  std::chrono::steady_clock::time_point signalled{};
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // secondsAfterSignal is set only if the signal was really sent; otherwise it keeps its
      // default of -1.
      if (signal.signal && signalled != std::chrono::steady_clock::time_point{})
        result.secondsAfterSignal =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
      break;
    }
    // The delay counts from the moment the program catches the signal: before
    // that, the process is still starting and the signal's default action applies.
    if (signal.signal && !catching && Catches(pid, signal.signal)) {
      catching = true;
      start = std::chrono::steady_clock::now();
    }
    // signalled is no longer the zero time point once set, so the signal is sent at most once.
    if (catching && signalled == std::chrono::steady_clock::time_point{} &&
        std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(signal.afterMs)) {
      kill(pid, signal.signal);
      signalled = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The blocking waitpid reaps the killed child. WIFEXITED is then false, so exitCode stays
      // -1.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.err = "timed out\n";
      break;
    }
    // With a signal, polling every 2 ms catches the handler's installation and the exit more
    // finely.
    std::this_thread::sleep_for(std::chrono::milliseconds(signal.signal ? 2 : 20));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  // This appends, so a timeout's message comes before whatever the program wrote.
  result.err += ReadFile(errPath);
  return result;
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/pim-e2e-XXXXXX";
  // mkdtemp replaces the six X's in place and creates the directory. Failure returns an empty
  // string.
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  // A missing file gives an empty string.
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace e2e
