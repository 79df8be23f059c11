#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

std::string quoted(const std::string &word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}   // namespace
#endif

bool rerunAsUnprivilegedUser()
{
#ifdef _WIN32
    // Windows guards files with access lists, not the permission bits these
    // tests take away (and under Wine a file's bits do not reach the program).
    [] { GTEST_SKIP() << "the permission bits of a file are not how Windows denies reading it"; }();
    return true;
#else
    if (::geteuid() != 0)
        return false;

    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) {
        ADD_FAILURE() << "cannot find this program: " << error.message();
        return true;
    }
    // A build tree that nobody cannot reach (a checkout under /root, say)
    // leaves nothing to run the copy from: a skip that says so, not a failure
    // of the program under test.
    const std::string probe = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- sh -c "
                              + quoted("test -x " + quoted(self) + " && test -r " + quoted(TOLVEX_TEST_DATA))
                              + " 2>/dev/null";
    if (std::system(probe.c_str()) != 0) {
        [] {
            GTEST_SKIP() << "the user nobody cannot reach this program or the test data, so the check cannot "
                            "run unprivileged here (make the build tree readable by others)";
        }();
        return true;
    }
    // No report file of its own: the copy would overwrite this run's.
    const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- env -u GTEST_OUTPUT "
                                + quoted(self) + " " + quoted("--gtest_filter=" + name) + " 2>&1";
    std::string output;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return true;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);

    std::cout << "  as nobody: " << command << '\n' << output;
    const bool ran = output.find("[       OK ] " + name) != std::string::npos;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && ran)
        << "the run as nobody did not pass (the test program, the test data and the programs it starts must be "
           "readable by other users)";
    return true;
#endif
}
