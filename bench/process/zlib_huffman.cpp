// The yardstick for the codec's commands: a whole file through zlib's
// Huffman-only deflate, or back through inflate, as one process that reads its
// input and writes its output the plain way.
//
// usage: zlib-huffman deflate|inflate SRC DST

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends to whatever bytes already holds, in 64 KiB reads, until fread returns 0. A read error
// gives false; end of file does not.
bool ReadAll(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Anything other than exactly a mode, a source and a destination gets the usage text and exit
  // code 2.
  if (argc != 4 || (std::strcmp(argv[1], "deflate") != 0 && std::strcmp(argv[1], "inflate") != 0)) {
    std::fputs("usage: zlib-huffman deflate|inflate SRC DST\n", stderr);
    return 2;
  }
  const bool deflating = std::strcmp(argv[1], "deflate") == 0;
  std::vector<unsigned char> in;
  if (!ReadAll(argv[2], in)) {
    std::perror(argv[2]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  z_stream s{};
  // Deflate uses the same Huffman-only settings as the in-process benchmark, so the two measure
  // the same work.
  int rc = deflating ? deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) : inflateInit(&s);
  if (rc != Z_OK) return 1;
  s.next_in = in.data();
  // The whole file is handed to zlib at once, and the output is drained through a 256 KiB chunk.
  s.avail_in = static_cast<uInt>(in.size());
  std::vector<unsigned char> chunk(1 << 18);
  do {
    s.next_out = chunk.data();
    s.avail_out = static_cast<uInt>(chunk.size());
    // Deflate is called with Z_FINISH on every pass and keeps producing output until Z_STREAM_END;
    // inflate runs until it reaches the stream end by itself.
    rc = deflating ? deflate(&s, Z_FINISH) : inflate(&s, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      std::fputs("zlib-huffman: zlib failed\n", stderr);
      return 1;
    }
    const std::size_t have = chunk.size() - s.avail_out;
    if (std::fwrite(chunk.data(), 1, have, out) != have) {
      std::perror(argv[3]);
      return 1;
    }
    // Z_BUF_ERROR with no input left and nothing written means zlib cannot move forward, so the
    // loop stops instead of spinning.
    if (rc == Z_BUF_ERROR && s.avail_in == 0 && have == 0) break;
  } while (rc != Z_STREAM_END);
  deflating ? deflateEnd(&s) : inflateEnd(&s);
  return std::fclose(out) == 0 ? 0 : 1;
}
