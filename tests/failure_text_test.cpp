/*
 * Runs library exceptions and the program's own messages through is_library_failure() and
 * failure_text(), to show which texts are replaced by plain words and which reach the user
 * unchanged.
 */
#include "core/failure_text.h"

#include <ios>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(FailureText, PutsTheLibrarysOwnFailuresIntoWords) {
    struct Case {
        // Held by pointer and passed on by reference, so the exception keeps its real type; a copy
        // as std::exception would lose it.
        std::shared_ptr<std::exception> failure;
        bool from_the_library;
        std::string text;
    };
    // std::ios_base::failure is itself a std::system_error, yet the two need different answers
    // here, so the more derived type has to be recognised first.
    const Case cases[] = {
        {std::make_shared<std::bad_alloc>(), true, "not enough memory"},
        {std::make_shared<std::length_error>("basic_string::_M_create"), true,
         "too large to hold in memory"},
        {std::make_shared<std::ios_base::failure>("basic_ios::clear",
                                                  std::make_error_code(std::io_errc::stream)),
         true, "input or output failed (iostream error)"},
        {std::make_shared<std::out_of_range>("vector::_M_range_check"), true,
         "an unexpected internal error"},
        {std::make_shared<std::bad_optional_access>(), true, "an unexpected internal error"},
        {std::make_shared<std::runtime_error>("cannot open a.pdf: not a PDF file"), false,
         "cannot open a.pdf: not a PDF file"},
        {std::make_shared<std::system_error>(std::make_error_code(std::errc::no_such_file_or_directory)),
         false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_library_failure(*c.failure), c.from_the_library) << c.failure->what();
        EXPECT_EQ(failure_text(*c.failure), c.text) << c.failure->what();
    }
}

}  // namespace
}  // namespace quillmere
