// Where this build's sources and outputs lie, for the tests that read
// fixtures or run the built tools: the clone's folder and its build folder,
// without a trailing slash. They are compiled into one small generated
// source of the build (burner_test_paths, cmake/Burner.cmake) rather than
// into the tests, so that a test source compiles alike in every clone and a
// clone in another folder finds it in the compiler cache.

#pragma once

const char* BurnerSourceDir();
const char* BurnerBinaryDir();
