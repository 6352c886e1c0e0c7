#pragma once

namespace quillmere::testing {

// The folders and programs of this clone and its build that the tests read
// and start. They are defined in one file the build generates, so that a
// clone in another folder compiles only that file again and takes every
// other object from the compiler cache. A program this build does not make
// is an empty name.
extern const char* const kExamplesDir;
// Valid PDFs of other producers, kept beside the clone, not in it.
extern const char* const kValidPdfsDir;
extern const char* const kCliPath;
extern const char* const kPageReaderPath;
extern const char* const kPictureReaderPath;
extern const char* const kWindowRunPath;
extern const char* const kFakeReaderPath;

}  // namespace quillmere::testing
