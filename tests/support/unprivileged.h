#pragma once

// Root reads any file, so under root a check on an unreadable file proves
// nothing. Call this first in such a test: under root it runs the current
// test again in a copy of this program as the user nobody, reports that run's
// outcome as this test's, and returns true (the caller then returns). Under
// any other user it returns false and the test goes on as it is. On Windows
// it skips the test and returns true.
//
// The copy needs the test program, the test data and any program the test
// starts to be readable by other users.
bool rerunAsUnprivilegedUser();
