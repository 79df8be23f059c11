#pragma once

// libmdb's header. Built with glib (Linux), it includes glib.h inside
// extern "C", so glib has to come first in C++; built without glib
// (Windows), it brings its own replacement and glib must stay out.
#ifndef _WIN32
#include <glib.h>
#endif
#include <mdbtools.h>
