/*
 * Implements the byte streams declared in stream.h. TStream's helpers build exact reads and
 * writes, size and copying on the three virtual calls, and each subclass supplies those calls.
 * TFileStream wraps a C stdio file with a large buffer and turns system refusals into exceptions
 * naming the shown file. TMemoryStream keeps its bytes in a vector that grows on write, and
 * TBytesStream reads bytes owned elsewhere and refuses every write. Read and Write may return
 * short counts; ReadBuffer and WriteBuffer turn a shortfall into an exception.
 */
#include "platform/system/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "base/exceptions.h"
#include "platform/system/file_errors.h"

namespace vermaline {

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count <= 0) return;
    // A short read, end of stream included, becomes EReadError; a zero or negative count reads
    // nothing and never throws.
    if (Read(buffer, count) != count) throw EReadError(messages::kStreamRead);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count <= 0) return;
    if (Write(buffer, count) != count) throw EWriteError(messages::kStreamWrite);
}

// Saves the position, seeks to the end to learn its offset, then returns to the saved position, so
// callers see no move.
int64_t TStream::Size() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // Count 0 copies the whole source from its start. Chunks cap memory at 1 MiB: a 3 MiB source
    // goes over in three reads and writes of 1,048,576 bytes. A count larger than the source holds
    // raises EReadError partway, after the earlier chunks were written.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode, const std::string& shownName)
    : fileName_(fileName), shownName_(shownName.empty() ? fileName : shownName) {
    // Only fmCreate errors carry the system's cause and the shown name; open errors name the real
    // file name.
    switch (mode) {
    case TFileMode::fmOpenRead:
        file_ = std::fopen(fileName.c_str(), "rb");
        if (!file_) throw EFOpenError(Format(messages::kFileOpen, fileName.c_str()));
        break;
    case TFileMode::fmOpenReadWrite:
        file_ = std::fopen(fileName.c_str(), "r+b");
        writing_ = true;
        if (!file_) throw EFOpenError(Format(messages::kFileOpen, fileName.c_str()));
        break;
    case TFileMode::fmCreate:
        // "w+b" empties an existing file of that name.
        file_ = std::fopen(fileName.c_str(), "w+b");
        writing_ = true;
        if (!file_) throw EFCreateError(FileErrorMessage(errno, shownName_, messages::kFileCreate));
        break;
    }
    // Writers and readers move rows of a few kilobytes at a time; a buffer larger than the C
    // library's default turns them into far fewer system calls.
    constexpr size_t kBufferBytes = size_t(128) << 10;
    buffer_ = std::make_unique<char[]>(kBufferBytes);
    // setvbuf must come before any I/O on file_. The destructor body closes file_ before buffer_
    // is freed, so the final flush still has its buffer.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Cleared so that the cause reported reflects this write alone. Only a stream error throws
    // here; any other short write returns the short count for WriteBuffer to reject.
    errno = 0;
    const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(count), file_);
    if (written < static_cast<size_t>(count) && std::ferror(file_))
        throw EWriteError(FileErrorMessage(errno, shownName_, messages::kFileWrite));
    return static_cast<int64_t>(written);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // Position() calls Seek(0, soCurrent), which is answered by ftello alone, without an fseeko
    // call.
    if (!(origin == TSeekOrigin::soCurrent && offset == 0)) {
        if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) throw EReadError(messages::kStreamRead);
    }
    return static_cast<int64_t>(ftello(file_));
}

int64_t TFileStream::Size() {
    // A file opened for reading only is asked its size: seeking to the end and back would throw
    // away the read buffer, and readers ask before most reads.
    struct stat status {};
    if (!writing_ && fstat(fileno(file_), &status) == 0) return static_cast<int64_t>(status.st_size);
    // Streams open for writing measure by seeking, which also counts bytes still held in the stdio
    // buffer; errors of these calls are not checked.
    const int64_t position = static_cast<int64_t>(ftello(file_));
    fseeko(file_, 0, SEEK_END);
    const int64_t size = static_cast<int64_t>(ftello(file_));
    fseeko(file_, static_cast<off_t>(position), SEEK_SET);
    return size;
}

void TFileStream::Flush() {
    if (writing_ && std::fflush(file_) != 0) throw EWriteError(FileErrorMessage(errno, shownName_, messages::kFileWrite));
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    // A Seek may leave the position beyond the end; reads there return 0.
    if (count <= 0 || position_ >= size) return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Writing beyond the end zero-fills the gap: with size 4 and position 10, writing 2 bytes
    // gives size 12 with bytes 4 to 9 zero.
    const int64_t end = position_ + count;
    if (end > Size()) data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : Size();
    // Clamped at zero but not at the size; later writes fill the gap.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
    // Shrinking below the position pulls the position back to the new end.
    position_ = std::min(position_, Size());
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Always reads the whole source from its start, whatever its current position.
    source.SetPosition(0);
    data_.resize(static_cast<size_t>(source.Size()));
    source.ReadBuffer(data_.data(), Size());
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) const {
    target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, TFileMode::fmCreate);
    SaveToStream(file);
    // Flushed here so write errors raise EWriteError instead of being lost when the destructor
    // closes the file.
    file.Flush();
}

// ---- TBytesStream

int64_t TBytesStream::Read(void* buffer, int64_t count) {
    // data_ is not owned and must outlive this stream.
    if (count <= 0 || position_ >= size_) return 0;
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

// Always throws: the view is read-only.
int64_t TBytesStream::Write(const void*, int64_t) { throw EWriteError(messages::kStreamWrite); }

int64_t TBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

} // namespace vermaline
