#pragma once

#include <string>
#include <vector>

// Damaged catalogues for the tests. A damaged file is kept either as it is
// (NAME.mdb) or, much smaller, as a patch over a fixture (NAME.patch):
//
//   base demo.mdb          the fixture it starts from
//   size 8192              optional: cut (or zero-extend) to this size
//   0x1830 0a0b0c...       bytes written at an offset (hex), one line each
//   # ...                  a comment
namespace damaged {

// The files of tests/data/damaged (both kinds), by name.
std::vector<std::string> regressionFiles();
// The bytes of a damaged file, a patch applied; empty on a bad patch (the
// test fails then).
std::string load(const std::string &fileName);
// The same for a file of another folder of tests/data: "shapes/NAME.patch".
std::string loadData(const std::string &relativePath);
// The bytes of a fixture (the test fails when there is none).
std::string fixture(const std::string &fileName);

}   // namespace damaged
