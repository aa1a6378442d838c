// Running the updater's tools: one tool and its arguments as an argument vector, never parsed by
// a shell, and the command line that the log shows for it, made from the same words.
#pragma once

#include <vlibc/proc.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace updt {

class Command {
  public:
    // tool is the program's path; the vector {tool, args...} is ended here.
    Command(const char *tool, std::initializer_list<std::string_view> args);

    // The words joined by blanks: the shell line a log message shows.
    const std::string &Text() const { return text_; }

    // Runs the tool with the fork options (PROC_FORK_*) and waits: its exit status 0..255 (255
    // when it could not be run), or -1 when it could not be started or died by a signal.
    [[nodiscard]] int Run(unsigned forkOptions = PROC_FORK_STD_NO_CHDIR) const;

    // Run with standard output on outFd, as the shell's "> file" and ">> file" (the caller
    // opened it for writing or appending); standard input and errors on "/dev/null", the
    // working directory kept. The same results as Run.
    [[nodiscard]] int RunTo(int outFd) const;

    // Run, reported as UPDTExecute reports a shell line: a failure logs its line with Text().
    // 0 or -1.
    [[nodiscard]] int Execute(unsigned forkOptions = PROC_FORK_STD_NO_CHDIR) const;

  private:
    int RunWith(unsigned forkOptions, int outFd) const;

    std::vector<std::string> words_;
    std::string text_;
};

// result: what running `shown` gave (0 success, else an exit status or -1). Logs UPDTExecute's
// "failed to execute cmd=[shown], ret = result" line when it is not 0; gives 0 or -1 as
// UPDTExecute does.
int ExecuteResult(const char *shown, int result);

// Runs a shell line as system() does ("/bin/sh -c line", the caller's streams, environment and
// directory): the raw wait status, 127 as the exit status when the shell could not be run, -1
// when no shell was started or waited for. Only for lines of fixed text.
[[nodiscard]] int ShellStatus(const char *line);

// Opens a work file in a world-writable directory for writing, replacing what was there: the old
// entry is removed and a fresh file created without following links, so a planted link or file
// never receives the output. The descriptor (close-on-exec), or -1 with errno set.
int OpenFreshFile(const char *path);

} // namespace updt
