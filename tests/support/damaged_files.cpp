/*
 * Rebuilds the bytes of damaged catalogues for tests: a plain .mdb file is read as it is, while a
 * .patch file is read line by line into a buffer. In a patch, a base line replaces the buffer with
 * a fixture, a size line cuts or zero-fills it, and each offset line overwrites bytes already in
 * it. A base line must therefore come before any write, since writes past the buffer's end are
 * refused. Any bad line fails the running test and yields an empty result. regressionFiles lists
 * the damaged folder by name.
 */
#include "support/damaged_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace damaged {

namespace {

fs::path folder()
{
    return fs::path(TOLVEX_TEST_DATA) / "damaged";
}

// "0x1830" or "6192": the whole word must be the number.
bool parseNumber(const std::string &word, long long &value)
{
    // std::from_chars takes no "0x" prefix itself, so it is stripped here and base 16 chosen
    // instead: "0x1830" parses as 6192.
    int base = 10;
    std::string_view digits(word);
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole word must be used, so "12ab" or a bare "0x" is refused. A leading minus is
    // accepted here and left to the callers to reject.
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
}

bool parseHex(const std::string &word, std::string &bytes)
{
    // Each byte takes exactly two hex digits, so an odd length cannot be valid. Bytes are appended
    // to `bytes`, which the caller passes empty.
    if (word.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < word.size(); i += 2) {
        unsigned byte = 0;
        const auto [end, error] = std::from_chars(word.data() + i, word.data() + i + 2, byte, 16);
        if (error != std::errc() || end != word.data() + i + 2)
            return false;
        bytes += char(byte);
    }
    return true;
}

}   // namespace

std::vector<std::string> regressionFiles()
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing folder into an empty list instead of an exception.
    for (const auto &entry : fs::directory_iterator(folder(), error)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".mdb" || extension == ".patch"))
            names.push_back(entry.path().filename().string());
    }
    // Sorted so the tests built from this list come in the same order on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fixture(const std::string &fileName)
{
    const std::string path = fixtures::path(fileName);
    if (path.empty()) {
        ADD_FAILURE() << "no fixture " << fileName;
        return {};
    }
    return fixtures::readFile(path);
}

std::string load(const std::string &fileName)
{
    return loadData((fs::path("damaged") / fileName).string());
}

std::string loadData(const std::string &relativePath)
{
    const std::string fileName = fs::path(relativePath).filename().string();
    const std::string text = fixtures::readFile((fs::path(TOLVEX_TEST_DATA) / relativePath).string());
    if (!fileName.ends_with(".patch"))
        return text;

    std::string bytes;
    std::istringstream lines(text);
    // A line holds one or two words; reading a third into `extra` is what makes a line with more
    // words fail.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second, extra;
        words >> first;
        if (first.empty() || first.starts_with('#'))
            continue;
        words >> second >> extra;
        bool ok = !second.empty() && extra.empty();
        long long number = 0;
        if (ok && first == "base") {
            bytes = fixture(second);
            // A fixture that is missing or empty counts as a bad line.
            ok = !bytes.empty();
        } else if (ok && first == "size") {
            ok = parseNumber(second, number) && number >= 0;
            if (ok)
                bytes.resize(std::size_t(number), '\0');
        } else if (ok) {
            std::string data;
            ok = parseNumber(first, number) && parseHex(second, data) && number >= 0
                 && std::size_t(number) + data.size() <= bytes.size();
            if (ok)
                bytes.replace(std::size_t(number), data.size(), data);
        }
        if (!ok) {
            ADD_FAILURE() << fileName << ": bad line: " << line;
            return {};
        }
    }
    return bytes;
}

}   // namespace damaged
