/*
 * Reads, writes and joins styled strings, whose binary form is a 16-bit run count, ten bytes per
 * run, then the text.
 */
#include "exchange/base/PLXTypes.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"

void PLXString::Read(PLXDataSource& source, std::uint32_t length) {
    runs.clear();
    if (length < 2) {
        text = source.GetString(length);
        return;
    }
    std::uint16_t count = source.GetUINT16();
    // Three runs need at least 32 bytes. Plain text "Hello" read as a count gives thousands of
    // runs, far more than its 5 bytes can hold.
    if (std::uint64_t(length) < 10 * std::uint64_t(count) + 2) {
        // Too short for its runs: plain text after all, beginning with the two bytes as they stand.
        unsigned char b[2] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8)};
        // A swapping source has exchanged the two bytes in the count, so they are put back in
        // stream order.
        if (source.swap) std::swap(b[0], b[1]);
        text.assign(reinterpret_cast<const char*>(b), 2);
        text += source.GetString(length - 2);
        return;
    }
    ReadRuns(source, count);
    text = source.GetString(length - 10 * std::uint64_t(count) - 2);
}

void PLXString::ReadRuns(PLXDataSource& source, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        runs.push_back(source.GetStyleRun());
}

void PLXString::Write(PLXDataSink& sink) const {
    // Checked before the first put, so a refused string leaves the sink untouched.
    if (runs.size() > 0xFFFF) throw PLXWriteError("Too many style runs to write");
    sink.PutUINT16(static_cast<std::uint16_t>(runs.size()));
    sink.PutStyleRuns(*this);
    sink.PutBytes(text);
}

void PLXString::Append(const PLXString& other) {
    // Taken before the text grows: after 5 bytes of text, a run starting at 3 moves to 8.
    std::size_t shift = text.size();
    text += other.text;
    for (PLXStyleRun run : other.runs) {
        run.start = static_cast<std::uint16_t>(run.start + shift);
        runs.push_back(run);
    }
}
