#pragma once
// A watcher of the records a read passes through, for tools that show how a
// stream is built (nesting, offsets, skipped and unresolved records). A
// serializer without one pays a few stores per record.

#include <cstdint>
#include <string_view>

namespace norvo::stream {
class Stream;
}

namespace norvo::core {

class Serializable;

enum class RecordOutcome : std::uint8_t {
    FAILED,      // an exception left the record
    NULL_OBJECT, // "OCNT" with id -1 and no data
    READ,        // the body was read up to the record's end
    REALIGNED,   // the body stopped elsewhere; the position was forced to the end
    SKIPPED,     // no factory for the type name; the body was skipped
    RESOLVED,    // "OREF" to an object read before
    UNRESOLVED,  // "OREF" to no object
};

// What the reader learnt of one record; fields it did not get to read keep
// their has-flag false.
struct RecordInfo {
    std::int64_t mOffset = 0; // of the tag
    char mTag[4] = {0, 0, 0, 0};
    bool mHasTag = false;
    bool mHasId = false;
    bool mHasSerialUID = false;
    bool mHasDataLength = false;
    std::int32_t mId = 0;
    std::int32_t mSerialUID = 0;
    std::int32_t mDataLength = 0;
    // The record's end once it is known to lie inside the stream, else -1.
    std::int64_t mEnd = -1;
    // Where the reading stopped before any realignment.
    std::int64_t mPosition = 0;
    RecordOutcome mOutcome = RecordOutcome::FAILED;
    // The object read or referred to, when there is one.
    const Serializable* mObject = nullptr;
};

class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // A record starts at offset; records read inside its body follow before
    // it is left.
    virtual void recordEntered(std::int64_t offset) = 0;
    // The type name of the record entered last (valid during the call only).
    virtual void typeNameRead(std::string_view name) = 0;
    // The record is done, also when an exception is leaving it.
    virtual void recordLeft(const RecordInfo& info) noexcept = 0;
};

// Reports one record to the serializer's observer, if it has one: entered on
// construction, left on finish() or, for an exception, on destruction.
// Inline, so a read without an observer pays only the stores.
class RecordWatch {
public:
    RecordWatch(RecordObserver* observer, const stream::Stream& stream) : mObserver(observer) {
        if (mObserver != nullptr) {
            entered(stream);
        }
    }
    ~RecordWatch() {
        if (mObserver != nullptr && !mFinished) {
            failed();
        }
    }
    RecordWatch(const RecordWatch&) = delete;
    RecordWatch& operator=(const RecordWatch&) = delete;

    RecordInfo& info() { return mInfo; }
    void typeName(std::string_view name) {
        if (mObserver != nullptr) {
            mObserver->typeNameRead(name);
        }
    }
    void finish(RecordOutcome outcome, const Serializable* object, std::int64_t position) {
        mFinished = true;
        if (mObserver != nullptr) {
            left(outcome, object, position);
        }
    }

private:
    void entered(const stream::Stream& stream);
    void failed() noexcept;
    void left(RecordOutcome outcome, const Serializable* object, std::int64_t position);

    RecordObserver* mObserver;
    RecordInfo mInfo;
    bool mFinished = false;
};

} // namespace norvo::core
