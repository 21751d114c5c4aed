#include "platform/BackEndStore.h"

#include "platform/FileIO.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"
#include "platform/TextLineReader.h"

BackEndStore::BackEndStore() = default;
BackEndStore::BackEndStore(std::string text) : data_(std::move(text)) {}
BackEndStore::~BackEndStore() = default;

ErrCode BackEndStore::BeginRead() {
    reader_ = std::make_unique<HVWMemIO>();
    reader_->BeginRead(data_);
    return 0;
}

HVWStorageRecord* BackEndStore::GetReadStream() { return reader_ ? reader_->GetStorage() : nullptr; }

void BackEndStore::EndRead() { reader_.reset(); }

ErrCode BackEndStore::Reset(const std::string& text) {
    data_ = text;
    return 0;
}

ErrCode BackEndStore::DetectLineEnding(std::uint32_t& code) {
    if (BeginRead() != 0 || !GetReadStream()) return 0;
    HVWStorageRecord& in = *GetReadStream();
    const std::int64_t size = GetSize();
    code = kLineEndingWindows;
    for (std::int64_t i = 0; i < size; ++i) {
        unsigned char byte = 0;
        if (ErrCode err = ReadRaw(in, &byte, 1)) {
            EndRead();
            return err;
        }
        if (byte == '\r') {
            if (i == size - 1) {
                code = kLineEndingMac;
            } else {
                unsigned char next = 0;
                if (ErrCode err = ReadRaw(in, &next, 1)) {
                    EndRead();
                    return err;
                }
                code = next == '\n' ? kLineEndingWindows : kLineEndingMac;
            }
            break;
        }
        if (byte == '\n') {
            code = kLineEndingUnix;
            break;
        }
    }
    EndRead();
    return 0;
}

bool BackEndStore::IsWindowsLineEnding() {
    std::uint32_t code = kLineEndingUnix;
    return DetectLineEnding(code) == 0 && code == kLineEndingWindows;
}

ErrCode BackEndStore::ConvertToCRLF() {
    if (IsWindowsLineEnding()) return 0;
    if (ErrCode err = BeginRead()) return err;
    HVWStorageRecord* in = GetReadStream();
    if (!in) {
        EndRead();
        return ErrInvalidData();
    }
    LineReader reader(*in);
    const std::string newLine = NewLineString();
    std::string output;
    std::int64_t remaining = 0;
    // The end test needs the remaining byte count; a stream that cannot tell fails and the text stays.
    if (ErrCode err = in->GetRemaining(remaining)) {
        EndRead();
        return err;
    }
    while (remaining > 0) {
        char buffer[kTextLineBufferSize];
        char* lineEnd = buffer;
        const ErrCode err = reader.ReadLine(std::span<char, kTextLineBufferSize>(buffer), lineEnd);
        if (err != 0 && !IsErrEndOfData(err)) {
            EndRead();
            return err;
        }
        output.append(buffer, static_cast<std::size_t>(lineEnd - buffer));
        output += newLine;
        if (ErrCode e = in->GetRemaining(remaining)) {
            EndRead();
            return e;
        }
        if (IsErrEndOfData(err)) break;
    }
    EndRead();
    return Reset(output);
}
