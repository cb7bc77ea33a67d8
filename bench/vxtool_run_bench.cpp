// Processor time of whole vxtool runs, start-up included: what a script that converts many
// short files pays for each. Each command runs many times as a child process on the bundled
// sample; a run's time is its user plus system time from wait4. Prints the median and the
// fastest run of each command beside those of /bin/true, the system's own cost of starting
// a program.
//
// usage: vxtool_run_bench [--runs N] [--vxtool PATH]   (defaults: 300 runs, this build's vxtool)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// Runs `args` with its output to `log`; returns its processor time, or a negative value when
// it cannot be started or does not exit with 0.
double RunOnce(const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1.0;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct Command {
  const char* name;
  std::vector<std::string> args;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 300;
  std::string tool = VX_VXTOOL;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--vxtool" && i + 1 < argc) {
      tool = argv[++i];
    } else {
      std::fprintf(stderr, "usage: vxtool_run_bench [--runs N] [--vxtool PATH]\n");
      return 2;
    }
  }
  if (runs < 1) runs = 1;

  char pattern[] = "/tmp/vxtool_run_bench.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("vxtool_run_bench: mkdtemp");
    return 1;
  }
  const std::string work = pattern;
  const std::string sample = VX_SOURCE_DIR "/samples/vm-intro.wav";
  const std::string stream = work + "/sample.vxs";
  const std::string log = work + "/log.txt";
  if (RunOnce({tool, "encode", "--fixed", "-o", stream, sample}, log) < 0) {
    std::fprintf(stderr, "vxtool_run_bench: cannot encode %s with %s\n", sample.c_str(),
                 tool.c_str());
    return 1;
  }

  const std::vector<Command> commands = {
      {"/bin/true", {"/bin/true"}},
      {"vxtool info", {tool, "info", stream}},
      {"vxtool decode", {tool, "decode", stream, work + "/decoded.wav"}},
      {"vxtool encode --fixed", {tool, "encode", "--fixed", "--overwrite", "-o", stream, sample}},
  };
  std::printf("%s, %d runs of each on %s (5.7 s of speech)\n", tool.c_str(), runs, sample.c_str());
  if (tool == VX_VXTOOL) std::printf("(this tree's %s build)\n", VX_BUILD_TYPE);
  std::printf("%-24s %12s %12s\n", "processor ms per run", "median", "fastest");
  int failures = 0;
  for (const Command& command : commands) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
      const double t = RunOnce(command.args, log);
      if (t < 0) break;
      times.push_back(t);
    }
    if (times.size() != static_cast<size_t>(runs)) {
      std::fprintf(stderr, "vxtool_run_bench: %s failed\n", command.name);
      ++failures;
      continue;
    }
    std::sort(times.begin(), times.end());
    std::printf("%-24s %12.3f %12.3f\n", command.name, 1e3 * times[times.size() / 2],
                1e3 * times.front());
  }
  std::filesystem::remove_all(work);
  return failures == 0 ? 0 : 1;
}
