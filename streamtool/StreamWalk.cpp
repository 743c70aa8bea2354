/*
 * Drives the real reader over a stream, one top-level record per round, while an observer turns
 * the reader's callbacks into a flat list of records. The observer keeps a stack of open records,
 * which yields the nesting depth and tells which record a name or an outcome belongs to. When a
 * read throws, the loop stores the message with the innermost failed record and seeks to the end
 * of the top-level one, or stops if that end is unusable. Objects, names and messages all end up
 * in the result.
 */
#include "streamtool/StreamWalk.h"

#include "core/Exception.h"
#include "object/Serializer.h"
#include "object/Stream.h"

#include <exception>
#include <new>

namespace norvo::streamtool {

namespace {

// Builds the record list from the reader's reports.
class WalkObserver : public core::RecordObserver {
public:
    explicit WalkObserver(WalkResult& result) : mResult(result) {}

    void recordEntered(std::int64_t offset) override {
        Record record;
        record.mInfo.mOffset = offset;
        // Taken before the push, so a top-level record gets 0 and a record inside it 1.
        record.mDepth = static_cast<std::int32_t>(mOpen.size());
        // Either both lists grow or neither: recordLeft must find its record.
        mOpen.push_back(mResult.mRecords.size());
        try {
            mResult.mRecords.push_back(record);
        } catch (...) {
            mOpen.pop_back();
            throw;
        }
    }

    void typeNameRead(std::string_view name) override {
        if (mOpen.empty()) {
            return;
        }
        // The set keeps one string per distinct name, and its elements stay at their addresses
        // while it grows, so records can point to them. Moving the result keeps these pointers
        // valid; a copy would still point into the source's set.
        auto it = mResult.mNames.find(name);
        if (it == mResult.mNames.end()) {
            it = mResult.mNames.emplace(name).first;
        }
        mResult.mRecords[mOpen.back()].mTypeName = &*it;
    }

    void recordLeft(const core::RecordInfo& info) noexcept override {
        if (mOpen.empty()) {
            return;
        }
        const std::size_t index = mOpen.back();
        mOpen.pop_back();
        Record& record = mResult.mRecords[index];
        // Replaces the whole info, including the offset noted on entry; depth and type name lie
        // outside it and survive.
        record.mInfo = info;
        if (info.mOutcome == core::RecordOutcome::RESOLVED && info.mObject != nullptr) {
            record.mReferencedType = info.mObject->getType().getName();
        }
        // The objects are owned elsewhere and may go before the records.
        record.mInfo.mObject = nullptr;
        // Inner records are left before outer ones, so the first FAILED seen is the innermost.
        // Later ones, its parents, do not overwrite it.
        if (info.mOutcome == core::RecordOutcome::FAILED && mFirstFailed < 0) {
            mFirstFailed = static_cast<std::int64_t>(index);
        }
    }

    // The innermost record of the failure now leaving the reader.
    std::int64_t takeFirstFailed() {
        const std::int64_t first = mFirstFailed;
        mFirstFailed = -1;
        return first;
    }

private:
    WalkResult& mResult;
    // Indices of the records entered and not yet left, outermost first.
    std::vector<std::size_t> mOpen;
    std::int64_t mFirstFailed = -1;
};

} // namespace

WalkResult walkStream(stream::Stream& stream, const ReadOptions& options) {
    WalkResult result;
    stream.mSwapBytes = options.mSwap;
    auto reader = core::Serializer::withRegisteredFactories(options.mFormat);
    WalkObserver observer(result);
    reader->setRecordObserver(&observer);

    while (stream.available() > 0) {
        // The next record entered gets this index, which makes it the top-level one of this round.
        const std::size_t first = result.mRecords.size();
        std::string message;
        try {
            core::Serializable* read = core::readObject(*reader, core::kAnyType, nullptr, stream);
            // Every factory makes an Object; a plain record cannot be top-level.
            result.mTopLevel.push_back({first, ::core::SmartPtr<core::Object>(dynamic_cast<core::Object*>(read))});
            continue;
        } catch (const ::core::Exception& exception) {
            message = exception.getDescription();
        } catch (const std::bad_alloc&) {
            message = "out of memory";
        } catch (const std::exception& exception) {
            message = exception.what();
        }
        if (result.mRecords.size() == first) {
            // The observer could not even enter the record.
            result.mStoppedAt = stream.tell();
            break;
        }
        std::int64_t failed = observer.takeFirstFailed();
        if (failed < 0) {
            // No record was reported as failed, so the message goes to the top-level record.
            failed = static_cast<std::int64_t>(first);
        }
        const auto failedIndex = static_cast<std::size_t>(failed);
        // The size before the push is the index the new failure is about to get.
        result.mRecords[failedIndex].mFailure = static_cast<std::int32_t>(result.mFailures.size());
        result.mFailures.push_back({failedIndex, std::move(message)});
        result.mTopLevel.push_back({first, {}});

        const Record& top = result.mRecords[first];
        // An end at or before the start would make the loop read the same bytes forever, so it
        // counts as unknown and ends the walk.
        if (top.mInfo.mEnd <= top.mInfo.mOffset || !stream.seek(top.mInfo.mEnd, stream::Stream::ORIGIN_START)) {
            result.mStoppedAt = top.mInfo.mOffset;
            break;
        }
    }
    // Position plus remainder gives the end wherever the loop left the stream.
    result.mStreamEnd = stream.tell() + stream.available();
    // The observer is a local object, so the reader lets go of it before it is destroyed.
    reader->setRecordObserver(nullptr);
    return result;
}

} // namespace norvo::streamtool
