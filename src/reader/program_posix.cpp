// The reader program's POSIX part (see program.h).

#include "reader/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tolvex::jet {

int takeStandardOutput()
{
    std::fflush(stdout);
    // The copy takes the lowest free descriptor from 3 up and is closed on exec.
    const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If /dev/null cannot be opened, descriptor 1 keeps pointing at the real output.
    if (null >= 0) {
        ::dup2(null, 1);
        ::close(null);
    }
    return out;
}

}   // namespace tolvex::jet

int main(int argc, char **argv)
{
    return tolvex::jet::runReader(std::vector<std::string>(argv, argv + argc));
}
