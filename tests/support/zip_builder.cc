/*
 * Builds ZIP archives for tests in two ways. WriteZip goes through libzip and writes a file to
 * disk, failing the running test on any error. RawZip lays out every header itself, so a member
 * can declare a size and CRC-32 that its data does not have. It writes each local header and its
 * data into one buffer while collecting the matching central directory entry, with that header's
 * offset, in a second buffer, then appends the directory and the end record. DeflatedZeros makes a
 * raw deflate stream of many zeros by compressing at most two 1 MiB chunks and repeating the
 * second one's output.
 */
#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <string>
#include <system_error>
#include <utility>

namespace testing_support {

// The ASSERT and FAIL macros here return from WriteZip only, so the calling test goes on unless it
// checks for a fatal failure.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
  std::error_code ec;
  // With an error_code, directories that already exist are not an error.
  std::filesystem::create_directories(path.parent_path(), ec);
  ASSERT_FALSE(ec) << "cannot create " << path.parent_path();
  int error = 0;
  // ZIP_TRUNCATE replaces any archive already at `path` rather than adding to it.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "zip_open " << path << ": " << error;
  for (const ZipMember& member : members) {
    // The final 0 tells libzip not to free the bytes; it reads them when zip_close writes the
    // archive, so `members` must stay alive until then, which holding the reference through this
    // call ensures.
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    // A failed source becomes index -1, so both kinds of failure take the same path below.
    zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, member.name.c_str(), source, 0);
    if (index < 0) {
      std::string reason = zip_strerror(archive);
      // A source that zip_file_add refused still belongs to the caller, so it is freed here, and
      // the archive is discarded so no partial file is written.
      zip_source_free(source);
      zip_discard(archive);
      FAIL() << "cannot add " << member.name << ": " << reason;
    }
    // Compression is chosen per entry by the index that zip_file_add returned.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  // The file is only written here; when zip_close fails the archive stays open and must be
  // discarded.
  if (zip_close(archive) != 0) {
    // The message is copied before zip_discard frees the archive that owns it.
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    FAIL() << "cannot write " << path << ": " << reason;
  }
}

namespace {

// Little-endian: 0x1234 is written as the bytes 0x34, then 0x12.
void put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// Low half first, so 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// The fields that the local header and the central directory share, from
// "version needed" to the name's length.
void put_common(std::string& out, const RawZipMember& member) {
  put16(out, 20);                         // version needed to extract
  put16(out, 0);                          // flags
  put16(out, member.deflated ? 8 : 0);    // method
  put32(out, 0);                          // time and date
  put32(out, member.crc);
  // The compressed size is the true length of `data`, so a reader can still find the next header;
  // only the uncompressed size after it may lie.
  put32(out, static_cast<uint32_t>(member.data.size()));
  put32(out, member.declared_size);
  put16(out, static_cast<uint32_t>(member.name.size()));
}

// What one deflate call with `flush` makes of `input`.
std::string deflate_step(z_stream& stream, std::string_view input, int flush) {
  // Room for one byte per 64 of input plus 1 KiB, e.g. 17408 bytes for 1 MiB; deflate is called
  // once, so everything it makes must fit here.
  std::string out(input.size() / 64 + 1024, '\0');
  // zlib's next_in is not const; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, flush);
  // Keeps only the bytes deflate wrote.
  out.resize(out.size() - stream.avail_out);
  return out;
}

}  // namespace

// Seeded with 0, crc32_z gives the plain CRC-32, and its size_t length takes views of any size.
uint32_t Crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

RawZipMember StoredMember(std::string name, std::string content) {
  uint32_t size = static_cast<uint32_t>(content.size());
  uint32_t crc = Crc32(content);
  // Fields in order: name, data, deflated = false, declared size, CRC.
  return {std::move(name), std::move(content), false, size, crc};
}

std::string RawZip(const std::vector<RawZipMember>& members) {
  std::string archive;
  std::string directory;
  for (const RawZipMember& member : members) {
    // Where this member's local header starts; the directory entry points back here. Offsets and
    // sizes are 32 bits, since no ZIP64 records are written.
    uint32_t offset = static_cast<uint32_t>(archive.size());
    // Local header: signature, shared fields, no extra field, then the name and the data.
    put32(archive, 0x04034b50);
    put_common(archive, member);
    put16(archive, 0);  // extra field length
    archive += member.name;
    archive += member.data;

    // Central directory entry for the same member, collected apart and appended after all the
    // data.
    put32(directory, 0x02014b50);
    put16(directory, 20);  // version made by
    put_common(directory, member);
    put16(directory, 0);  // extra field length
    put16(directory, 0);  // comment length
    put16(directory, 0);  // disk number
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += member.name;
  }
  // The directory starts right after the last member's data.
  uint32_t directory_offset = static_cast<uint32_t>(archive.size());
  archive += directory;
  // End record: both disk numbers zero, entries on this disk and in total, then the directory's
  // size and offset.
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(members.size()));
  put16(archive, static_cast<uint32_t>(members.size()));
  put32(archive, static_cast<uint32_t>(directory.size()));
  put32(archive, directory_offset);
  put16(archive, 0);  // comment length
  return archive;
}

// Deflate starts afresh after a full flush, so every MiB of zeros after the
// first compresses to the same bytes, which are repeated.
std::string DeflatedZeros(uint64_t bytes) {
  // 1 MiB per chunk.
  constexpr uint64_t kChunk = 1 << 20;
  const std::string zeros(kChunk, '\0');
  z_stream stream{};
  // Negative window bits give a raw deflate stream with no zlib header or trailer, as RawZipMember
  // data is stored.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  std::string repeated;
  uint64_t left = bytes;
  // Runs at most twice; the second chunk's output is kept in `repeated`. For 3 MiB + 5 bytes: two
  // chunks are compressed, the loop below appends `repeated` once, and the last 5 bytes are
  // finished.
  for (int first = 2; left >= kChunk && first > 0; --first, left -= kChunk) {
    repeated = deflate_step(stream, zeros, Z_FULL_FLUSH);
    out += repeated;
  }
  for (; left >= kChunk; left -= kChunk) out += repeated;
  // The rest, shorter than a chunk and possibly empty, is compressed with Z_FINISH, which ends the
  // final block.
  out += deflate_step(stream, std::string_view(zeros).substr(0, left), Z_FINISH);
  deflateEnd(&stream);
  return out;
}

}  // namespace testing_support
