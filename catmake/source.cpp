// catmake/source.cpp: reading, plain or compressed.
#include "catmake/source.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "authoring/file_open.h"

namespace catmake {

namespace {
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view ProgramName = "catmake";  // names it in the failure phrases

constexpr std::string_view PastRoomStart = "goes past the ";

// The phrase for a file that goes past what the run has room for.
std::string PastRoom() {
    return std::string(PastRoomStart) + std::to_string(ReadCapacity >> 20) +
           " MiB that catmake reads in one run, the source and its includes together";
}

bool ReadPlain(const std::string& path, std::string& bytes, std::string& failure,
               std::size_t room) {
    int openFailure = 0;
    std::uint64_t size = 0;  // read to its end however long: a file may grow
    const int fd = authoring::OpenRegularFile(path, openFailure, size);
    if (fd < 0) {
        failure = authoring::FailurePhrase(openFailure, ProgramName);
        return false;
    }
    char block[64 * 1024];
    for (;;) {
        const ssize_t count = read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count < 0) failure = authoring::FailurePhrase(errno, ProgramName);
            close(fd);
            return count == 0;
        }
        bytes.append(block, static_cast<std::size_t>(count));
        if (bytes.size() > room) {
            failure = PastRoom();
            close(fd);
            return false;
        }
    }
}

// Whether the bytes begin a gzip member: its two magic bytes.
bool BeginsMember(const Bytef* next, uInt count) {
    return count >= 2 && next[0] == 0x1F && next[1] == 0x8B;
}

// gzip data, several members one after the other too, as gzip writes them. Bytes after the
// last member that begin no other are ignored, as gzip ignores them: zeros, a tape's or a
// disk's padding, without a word, any other bytes counted in ignored.
bool Inflate(const std::string& compressed, std::string& bytes, std::size_t& ignored,
             std::string& failure, std::size_t room) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        failure = "cannot be read (zlib does not start)";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    char block[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK || (status == Z_STREAM_END && stream.avail_in > 0)) {
        if (status == Z_STREAM_END) {
            if (!BeginsMember(stream.next_in, stream.avail_in)) {
                const std::string_view rest(reinterpret_cast<const char*>(stream.next_in),
                                            stream.avail_in);
                if (rest.find_first_not_of('\0') != std::string_view::npos) ignored = rest.size();
                break;
            }
            inflateReset(&stream);
        }
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.append(block, sizeof block - stream.avail_out);
        if (bytes.size() > room) break;  // said below, as the data is read no further
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the data ended early
    }
    inflateEnd(&stream);
    if (bytes.size() > room) {
        failure = PastRoom();
        return false;
    }
    if (status != Z_STREAM_END) failure = "is not valid gzip data";
    return status == Z_STREAM_END;
}

void FindLines(SourceFile& file) {
    const std::string_view text = file.text;
    file.lineStarts.assign(1, 0);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        if (text[at] == '\r' || text[at] == '\n') file.lineStarts.push_back(at + 1);
    }
}
}  // namespace

std::string_view SourceFile::Line(int k) const {
    if (k < 1 || static_cast<std::size_t>(k) > lineStarts.size()) return {};
    // A line holds no CR or LF: it ends where the next begins, less its line end.
    const std::size_t start = lineStarts[static_cast<std::size_t>(k - 1)];
    std::size_t end = static_cast<std::size_t>(k) < lineStarts.size()
                          ? lineStarts[static_cast<std::size_t>(k)]
                          : text.size();
    if (end > start && text[end - 1] == '\n') --end;
    if (end > start && text[end - 1] == '\r') --end;
    return std::string_view(text).substr(start, end - start);
}

bool ReadSource(const std::string& path, SourceFile& file, std::string& failure, std::size_t room) {
    file = SourceFile{};
    file.path = path;
    std::string bytes;
    if (!ReadPlain(path, bytes, failure, room)) return false;
    if (path.ends_with(".gz")) {
        std::string inflated;
        if (!Inflate(bytes, inflated, file.ignoredBytes, failure, room)) return false;
        bytes.swap(inflated);
    }
    if (std::string_view(bytes).starts_with(ByteOrderMark)) bytes.erase(0, ByteOrderMark.size());
    file.text = std::move(bytes);
    FindLines(file);
    return true;
}

bool IsPastRoom(std::string_view failure) { return failure.starts_with(PastRoomStart); }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string JoinPath(const std::string& folder, std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    return folder + std::string(path);
}

bool IsMarkdownName(std::string_view name) {
    if (name.ends_with(".gz")) name.remove_suffix(3);
    return name.ends_with(".md") || name.ends_with(".markdown");
}

}  // namespace catmake
