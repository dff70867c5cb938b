// Times whole processes in one paired run: every round runs each tool once,
// in an order rotated from round to round, each after an untimed reset
// command that gives it the same start, so that a busy machine slows all
// of them alike. Prints one line a tool: its name, the median and the 95th
// percentile of its wall times in milliseconds.
//   paired ROUNDS -- RESET... -- NAME COMMAND... [-- NAME COMMAND...]
// Programs are started directly (no shell), standard output and error to
// /dev/null; exit codes are not judged (deskslim ends with 1 by design).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Tool {
    const char* name;
    std::vector<char*> argv; // null-terminated
    std::vector<double> ms;
};

double NowMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs argv to its end; false when it could not be started.
bool Run(std::vector<char*>& argv) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    return failed == 0 && waitpid(pid, &status, 0) == pid;
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    auto at = static_cast<size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
    return values[std::min(at, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[2], "--") != 0) {
        fprintf(stderr,
                "usage: paired ROUNDS -- RESET... -- NAME COMMAND... [-- NAME COMMAND...]\n");
        return 2;
    }
    int rounds = atoi(argv[1]);
    std::vector<std::vector<char*>> groups;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) {
            groups.emplace_back();
        } else {
            if (groups.empty()) {
                groups.emplace_back();
            }
            groups.back().push_back(argv[i]);
        }
    }
    if (rounds < 1 || groups.size() < 2) {
        fprintf(stderr, "paired: a reset and at least one tool are needed\n");
        return 2;
    }
    std::vector<char*> reset = groups[0];
    reset.push_back(nullptr);
    std::vector<Tool> tools;
    for (size_t i = 1; i < groups.size(); i++) {
        if (groups[i].size() < 2) {
            fprintf(stderr, "paired: a tool needs a name and a command\n");
            return 2;
        }
        Tool tool{groups[i][0], {groups[i].begin() + 1, groups[i].end()}, {}};
        tool.argv.push_back(nullptr);
        tools.push_back(tool);
    }
    // One round first, untimed: caches warm, every program read once.
    for (int round = -1; round < rounds; round++) {
        for (size_t k = 0; k < tools.size(); k++) {
            Tool& tool = tools[(static_cast<size_t>(round + 1) + k) % tools.size()];
            if (!Run(reset)) {
                fprintf(stderr, "paired: %s could not be started\n", reset[0]);
                return 1;
            }
            double start = NowMs();
            if (!Run(tool.argv)) {
                fprintf(stderr, "paired: %s could not be started\n", tool.argv[0]);
                return 1;
            }
            if (round >= 0) {
                tool.ms.push_back(NowMs() - start);
            }
        }
    }
    for (const Tool& tool : tools) {
        printf("%s %.3f %.3f\n", tool.name, Percentile(tool.ms, 0.5), Percentile(tool.ms, 0.95));
    }
    return 0;
}
