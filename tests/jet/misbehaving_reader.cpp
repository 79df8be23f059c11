// misbehaving-reader [--output-file=HANDLE] FILE TABLE (Windows)
//
// Stands in for the reader program in the tests of the output file: replays
// the answer in the file $TOLVEX_REPLAY the way $TOLVEX_MISBEHAVE says.
//   whole          the answer in two pieces, each told
//   torn-notices   the same, each end offset written in two parts, apart
//   disk-full      half the answer told, then the rest through the standard
//                  output, after the notice that says so, in one write
//   crash          5,000 bytes told, then ended as by an access violation
//   overstates     5,000 bytes written, 10,000 told, a normal exit
//   hang           5,000 bytes told, then 30 seconds of silence
//   stdout         the whole answer to the standard output, none to the file

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

HANDLE g_file = INVALID_HANDLE_VALUE;
std::uint64_t g_end = 0;

bool writeOut(const void *bytes, DWORD size)
{
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size, &written, nullptr) && written == size;
}

void intoFile(const char *bytes, std::size_t size)
{
    OVERLAPPED at{};
    at.Offset = DWORD(g_end);
    DWORD written = 0;
    WriteFile(g_file, bytes, DWORD(size), &written, &at);
    g_end += written;
}

void tell(std::uint64_t end, bool torn = false)
{
    char notice[8];
    for (int i = 0; i < 8; ++i)
        notice[i] = char((end >> (8 * i)) & 0xff);
    if (!torn) {
        writeOut(notice, 8);
        return;
    }
    writeOut(notice, 3);
    Sleep(50);
    writeOut(notice + 3, 5);
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--output-file=", 14) == 0)
        g_file = reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(argv[1] + 14, nullptr, 10)));
    const char *mode = std::getenv("TOLVEX_MISBEHAVE");
    const char *replay = std::getenv("TOLVEX_REPLAY");
    if (mode == nullptr || replay == nullptr)
        return 2;
    std::ifstream in(replay, std::ios::binary);
    const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string m = mode;
    if (m == "stdout")
        return writeOut(answer.data(), DWORD(answer.size())) ? 0 : 1;
    if (g_file == INVALID_HANDLE_VALUE)
        return 2;
    if (m == "disk-full") {
        const std::size_t half = answer.size() / 2;
        intoFile(answer.data(), half);
        tell(g_end);
        std::string rest(8, char(0xff));
        rest.append(answer, half);
        return writeOut(rest.data(), DWORD(rest.size())) ? 0 : 1;
    }
    if (m == "whole" || m == "torn-notices") {
        const std::size_t half = answer.size() / 2;
        intoFile(answer.data(), half);
        tell(g_end, m == "torn-notices");
        intoFile(answer.data() + half, answer.size() - half);
        tell(g_end, m == "torn-notices");
        return 0;
    }
    intoFile(answer.data(), 5000);
    if (m == "overstates") {
        tell(10000);
        return 0;
    }
    tell(g_end);
    if (m == "crash")
        TerminateProcess(GetCurrentProcess(), 0xC0000005u);
    if (m == "hang")
        Sleep(30000);
    return 0;
}
