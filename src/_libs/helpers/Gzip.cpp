/*
 * Packs and unpacks gzip data held in memory, passing zlib's output through a 64 KiB stack buffer
 * into a growing QByteArray. Both directions hand zlib the input by pointer, without copying it.
 * Output reaches the caller only once zlib has reported the end of the stream.
 */
#include "Gzip.h"

#include <zlib.h>

namespace {
constexpr int kGzipWindowBits = 15 + 16; // 15-bit window, gzip header
constexpr int kChunk = 64 * 1024;
} // namespace

bool gzipInflate(const QByteArray& compressed, QByteArray* out, qint64 maxSize)
{
    out->clear();
    if (compressed.isEmpty())
        return false;

    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK)
        return false;

    QByteArray result;
    const auto* next = reinterpret_cast<const Bytef*>(compressed.constData());
    qint64 remaining = compressed.size();
    int ret = Z_OK;
    char buffer[kChunk];
    bool ok = true;

    while (remaining > 0 || ret != Z_STREAM_END) {
        if (zs.avail_in == 0 && remaining > 0) {
            // avail_in is a narrower unsigned type than the 64-bit size, so input is fed in slices
            // of at most 1 GiB.
            const uInt take = uInt(qMin<qint64>(remaining, 1 << 30));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = take;
            next += take;
            remaining -= take;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = kChunk;
        ret = inflate(&zs, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) {
            ok = false; // Z_DATA_ERROR, Z_BUF_ERROR on truncation, Z_MEM_ERROR
            break;
        }
        const qint64 produced = kChunk - zs.avail_out;
        // Tested before appending, so result never grows past maxSize; exactly maxSize bytes still
        // pass.
        if (result.size() + produced > maxSize) {
            ok = false;
            break;
        }
        result.append(buffer, int(produced));
        if (ret == Z_STREAM_END) {
            if (zs.avail_in == 0 && remaining == 0)
                break;
            // Concatenated members: start the next one.
            if (inflateReset(&zs) != Z_OK) {
                ok = false;
                break;
            }
            // inflateReset keeps next_in and avail_in, so the next pass starts right behind this
            // member; bytes there that are not a gzip header fail the whole call.
            ret = Z_OK;
        } else if (produced == 0 && zs.avail_in == 0 && remaining == 0) {
            ok = false; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&zs);
    if (!ok)
        return false;
    *out = result;
    return true;
}

QByteArray gzipDeflate(const QByteArray& data, int level)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray result;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    char buffer[kChunk];
    int ret;
    // Z_OK under Z_FINISH means the buffer filled up first: 150000 bytes of output take three
    // passes, of 65536, 65536 and 18928 bytes.
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = kChunk;
        ret = deflate(&zs, Z_FINISH);
        result.append(buffer, kChunk - int(zs.avail_out));
    } while (ret == Z_OK);
    deflateEnd(&zs);
    // Empty input still yields a gzip header and trailer, so an empty return value means failure.
    if (ret != Z_STREAM_END)
        return {};
    return result;
}
