#pragma once
// What the reader tests share: loading bytes or a file into a reader class, and running the
// fixture builder (build_fixture.py beside this file) for the formats no program here writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/stream.h"
#include "tests/support/oracle.h"

namespace vermaline::test {

template <class T>
std::unique_ptr<T> LoadBytes(const std::vector<uint8_t>& bytes) {
    auto image = std::make_unique<T>();
    TBytesStream stream(bytes.data(), bytes.size());
    image->LoadFromStream(stream);
    return image;
}

template <class T>
std::unique_ptr<T> LoadPath(const std::string& path) {
    return LoadBytes<T>(ReadFile(path));
}

// Runs build_fixture.py with the arguments (paths quoted by the caller); fails the test when it
// does not succeed.
inline void BuildFixture(const std::string& arguments) {
    const std::string command = std::string("/usr/bin/python3 ") + VERMALINE_SOURCE_DIR +
                                "/tests/readers/build_fixture.py " + arguments;
    ASSERT_EQ(Run(command), 0) << command;
}

} // namespace vermaline::test
