#pragma once
// What the readers' tests share: big-endian fixture building, loading a file or bytes with one
// reader class, the message a load raises, and fixtures made by ImageMagick and Pillow in the
// test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_view.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/support/oracle.h"

namespace vermaline::test {

// Big-endian byte building for hand-made fixtures.
struct BeBytes {
    std::vector<uint8_t> data;
    BeBytes& u8(unsigned v) { data.push_back(uint8_t(v)); return *this; }
    BeBytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    BeBytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    BeBytes& raw(const std::vector<uint8_t>& v) { data.insert(data.end(), v.begin(), v.end()); return *this; }
    BeBytes& text(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); return *this; }
    BeBytes& zeros(size_t n) { data.resize(data.size() + n, 0); return *this; }
};

inline TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

template <class T>
std::unique_ptr<T> LoadBytes(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream = StreamOf(bytes);
    auto graphic = std::make_unique<T>();
    graphic->LoadFromStream(stream);
    return graphic;
}

template <class T>
std::unique_ptr<T> LoadFile(const std::string& path) {
    return LoadBytes<T>(ReadFile(path));
}

// The message of the exception the action raises; empty when it raises none.
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Runs ImageMagick's convert with the arguments, writing dir/name; returns the path.
inline std::string Magick(const std::string& dir, const std::string& arguments, const std::string& name) {
    const std::string path = dir + "/" + name;
    EXPECT_EQ(Run("convert " + arguments + " '" + path + "' 2>/dev/null"), 0) << arguments << " " << name;
    return path;
}

// Runs a Python program with Pillow (argv[1] is the output path); returns the path.
inline std::string PillowWrite(const std::string& dir, const std::string& program, const std::string& name) {
    const std::string path = dir + "/" + name;
    const std::string script = dir + "/" + name + ".py";
    WriteFile(script, std::vector<uint8_t>(program.begin(), program.end()));
    EXPECT_EQ(Run("/usr/bin/python3 '" + script + "' '" + path + "'"), 0) << name;
    return path;
}

// Expects the bitmap to hold the reference pixels, colours within tolerance (and alpha too when
// withAlpha).
inline void ExpectPixels(const TBitmap& bitmap, const std::optional<RgbaImage>& reference, int tolerance,
                         bool withAlpha, const std::string& what) {
    ASSERT_TRUE(reference.has_value()) << "the peer cannot decode " << what;
    const RgbaImage ours = ToRgba(bitmap);
    ASSERT_EQ(ours.width, reference->width) << what;
    ASSERT_EQ(ours.height, reference->height) << what;
    EXPECT_LE(MaxDifference(ours, *reference, withAlpha), tolerance) << what;
}

} // namespace vermaline::test
